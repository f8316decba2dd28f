/*
 * Holds a session, a store, one folder and one entry for the length of a single task. The
 * constructor logs on and picks the store; OpenFolderByProperty must then succeed before
 * EmptyFolder, and OpenEntry before the property getters. Opening another folder or entry releases
 * the one held before, so pointers from the getters last only until then. OpenStoreEntry stands
 * apart: its result is not held here.
 */
#include "app/store/store_session.h"

#include "app/store/mapi_util.h"
#include "app/store/store_select.h"
#include "platform/sys/systime.h"

CStoreSession::CStoreSession(LPCWSTR szAccountName) {
  if (MAPILogonEx(0, nullptr, nullptr, 0, &m_pSession) != S_OK) {
    ReleaseInterface(m_pSession);
    return;
  }
  // The answer is not kept: without a match m_pMsgStore stays null, while OpenEntry still works,
  // as it goes through the session.
  SelectMsgStore(m_pSession, szAccountName, m_pMsgStore);
}

CStoreSession::~CStoreSession() {
  ReleaseInterface(m_pEntry);
  ReleaseInterface(m_pFolder);
  ReleaseInterface(m_pMsgStore);
  // Entry, folder and store are released while the session is still logged on; the session pointer
  // goes last because Logoff is called through it.
  if (m_pSession != nullptr) m_pSession->Logoff(0, 0, 0);
  ReleaseInterface(m_pSession);
}

const CEntryID& CStoreSession::OpenFolderByProperty(ULONG ulPropTag) {
  ReleaseInterface(m_pFolder);
  m_folderEntryID.Clear();
  CMapiBuffer props;
  // A missing property comes back as an error value, which is no identifier.
  if (FAILED(ReadSingleProp(m_pMsgStore, ulPropTag, props))) return m_folderEntryID;
  const SBinary& bin = props.Get()[0].Value.bin;
  // Stored before the open, so the identifier is answered even when the folder cannot be opened;
  // GetFolder tells whether it was. The returned reference is to the member, which the next call
  // changes.
  m_folderEntryID.Assign(bin.cb, bin.lpb);
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  HRESULT hr = m_pMsgStore->OpenEntry(m_folderEntryID.Size(), AsEntryID(m_folderEntryID.Bytes()),
                                      nullptr, MAPI_MODIFY, &ulObjType, &pUnknown);
  if (SUCCEEDED(hr) && pUnknown != nullptr) {
    if (ulObjType == MAPI_FOLDER)
      m_pFolder = static_cast<IMAPIFolder*>(pUnknown);
    else
      pUnknown->Release();
  }
  return m_folderEntryID;
}

HRESULT CStoreSession::EmptyFolder() {
  if (m_pFolder == nullptr) return E_FAIL;
  return m_pFolder->EmptyFolder(0, nullptr, 0);
}

HRESULT CStoreSession::OpenEntry(ULONG cbEntryID, const BYTE* lpEntryID) {
  ReleaseInterface(m_pEntry);
  // Cleared first so that a failed open leaves no old identifier beside a null entry. lpEntryID
  // must therefore not point into GetEntryID().
  m_entryID.Clear();
  if (m_pSession == nullptr) return E_FAIL;
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  HRESULT hr = m_pSession->OpenEntry(cbEntryID, AsEntryID(lpEntryID), nullptr, MAPI_BEST_ACCESS,
                                     &ulObjType, &pUnknown);
  if (FAILED(hr)) return hr;
  // A success code without an object becomes a failure, so success means that m_pEntry is set.
  if (pUnknown == nullptr) return E_FAIL;
  m_pEntry = static_cast<IMAPIProp*>(pUnknown);
  m_entryID.Assign(cbEntryID, lpEntryID);
  return hr;
}

IMAPIProp* CStoreSession::OpenStoreEntry(ULONG cbEntryID, const BYTE* lpEntryID, ULONG* pulObjType,
                                         ULONG ulFlags) {
  if (m_pMsgStore == nullptr) return nullptr;
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  if (FAILED(m_pMsgStore->OpenEntry(cbEntryID, AsEntryID(lpEntryID), nullptr, ulFlags, &ulObjType,
                                    &pUnknown)) ||
      pUnknown == nullptr)
    return nullptr;
  // Written on success only; callers that accept one kind of object must check it, as the cast
  // below does not.
  if (pulObjType != nullptr) *pulObjType = ulObjType;
  return static_cast<IMAPIProp*>(pUnknown);
}

bool CStoreSession::GetTimeProperty(ULONG ulPropTag, SYSTEMTIME& stLocal) {
  CMapiBuffer props;
  if (FAILED(ReadSingleProp(m_pEntry, ulPropTag, props))) return false;
  FILETIME ftLocal = {};
  return FileTimeToLocalFileTime(&props.Get()[0].Value.ft, &ftLocal) &&
         FileTimeToSystemTime(&ftLocal, &stLocal);
}

bool CStoreSession::GetStringProperty(ULONG ulPropTag, std::wstring& strText) {
  return ReadPropText(m_pEntry, ulPropTag, strText);
}
