/*
 * Holds one reference to a MAPI object along with its owner, type and identifier, and releases it
 * on close. The object arrives either through Open, by way of the owner's session, or through
 * TakeObject from a derived class. Property calls without an object fail or give the default.
 */
#include "app/store/mapi_object.h"

#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"

CMapiObject::~CMapiObject() {
  CloseObject();
}

bool CMapiObject::Open(CMAPIEX* pOwner, ULONG cbEntryID, const BYTE* lpEntryID) {
  // Virtual, so a derived class drops its own tables or fields before the new object arrives.
  Close();
  m_pOwner = pOwner;
  IMAPISession* pSession = pOwner != nullptr ? pOwner->GetSession() : nullptr;
  if (pSession == nullptr) return false;
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  HRESULT hr = pSession->OpenEntry(cbEntryID, AsEntryID(lpEntryID), nullptr, MAPI_BEST_ACCESS,
                                   &ulObjType, &pUnknown);
  if (FAILED(hr) || pUnknown == nullptr) return false;
  // Everything the session opens by identifier (stores, folders, messages) is a property
  // object.
  m_pObject = static_cast<IMAPIProp*>(pUnknown);
  m_ulObjType = ulObjType;
  // Recorded only after success; a failed open leaves the identifier cleared and IsOpen false,
  // though the owner stays set.
  m_entryID.Assign(cbEntryID, lpEntryID);
  return true;
}

void CMapiObject::Close() {
  CloseObject();
}

// Not virtual, so the destructor can call it after the derived part is gone. Running it twice is
// harmless because the pointer is null by then.
void CMapiObject::CloseObject() {
  m_entryID.Clear();
  ReleaseInterface(m_pObject);
  m_ulObjType = 0;
  m_pOwner = nullptr;
}

// Releases nothing and leaves the identifier alone, so the caller must close first, as
// CMapiFolder::Attach does.
void CMapiObject::TakeObject(CMAPIEX* pOwner, IMAPIProp* pObject, ULONG ulObjType) {
  m_pOwner = pOwner;
  m_pObject = pObject;
  m_ulObjType = ulObjType;
}

bool CMapiObject::Save(bool bClose) {
  if (m_pObject == nullptr) return false;
  if (m_pObject->SaveChanges(bClose ? 0 : KEEP_OPEN_READWRITE) != S_OK) return false;
  // Reached only after a successful save; on failure the object stays open with its changes.
  if (bClose) Close();
  return true;
}

bool CMapiObject::GetString(ULONG ulPropTag, std::wstring& strText) {
  return ReadPropText(m_pObject, ulPropTag, strText);
}

bool CMapiObject::SetLong(ULONG ulPropTag, LONG nValue) {
  if (m_pObject == nullptr) return false;
  SPropValue value = {};
  value.ulPropTag = ulPropTag;
  value.Value.l = nValue;
  return m_pObject->SetProps(1, &value, nullptr) == S_OK;
}

HRESULT CMapiObject::SetString(ULONG ulPropTag, const std::wstring& strText) {
  // The text goes into lpszW, so only a Unicode tag matches the value.
  if (m_pObject == nullptr || PROP_TYPE(ulPropTag) != PT_UNICODE) return E_INVALIDARG;
  std::wstring strValue = strText;  // the value array takes a writable text
  SPropValue value = {};
  value.ulPropTag = ulPropTag;
  value.Value.lpszW = &strValue[0];
  LPSPropProblemArray pProblems = nullptr;
  HRESULT hr = m_pObject->SetProps(1, &value, &pProblems);
  // A property the store would not take comes back as a problem of a successful call.
  if (SUCCEEDED(hr) && pProblems != nullptr && pProblems->cProblem > 0)
    hr = pProblems->aProblem[0].scode;
  MAPIFreeBuffer(pProblems);
  return hr;
}

LONG CMapiObject::GetLong(ULONG ulPropTag, LONG nDefault) {
  CMapiBuffer props;
  if (FAILED(ReadSingleProp(m_pObject, ulPropTag, props))) return nDefault;
  // Reads the 32-bit member whatever the tag's type, so the tag must be of a 32-bit type.
  return props.Get()[0].Value.l;
}
