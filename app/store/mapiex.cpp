/*
 * Takes one MAPI session from start to teardown: Initialize comes first, then Logon, then one of
 * the two store openers, and the remaining calls work on the session and store these leave behind.
 * The object owns one reference to each, so a pointer borrowed through GetStore must not be used
 * after another store has been opened. Logout clears whatever it lets go, which lets the
 * destructor run it again after an explicit call.
 */
#include "app/store/mapiex.h"

#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/store_select.h"
#include "platform/sys/com.h"
#include "platform/sys/debug.h"

CMAPIEX::~CMAPIEX() {
  OutputDebugStringW(L"CMAPIEX Destructor");
  Logout();
}

bool CMAPIEX::Initialize() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  return MAPIInitialize(nullptr) == S_OK;
}

// Call this after Logout: held interfaces must be released while MAPI and COM are still up, and
// the destructor does not call it. MAPI goes down before the COM it was started on.
void CMAPIEX::Uninitialize() {
  MAPIUninitialize();
  CoUninitialize();
}

bool CMAPIEX::Logon() {
  IMAPISession* pSession = nullptr;
  HRESULT hr = MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_USE_DEFAULT,
                           &pSession);
  if (hr != S_OK) {
    if (pSession != nullptr) pSession->Release();
    // A failed logon leaves no session, also when an earlier one was held.
    ReleaseInterface(m_pSession);
    return false;
  }
  ReleaseInterface(m_pSession);
  m_pSession = pSession;
  return true;
}

void CMAPIEX::Logout() {
  OutputDebugStringW(L"CMAPIEX Logout");
  if (m_ulStoreConnection != 0 && m_pAdvisedStore != nullptr)
    m_pAdvisedStore->Unadvise(m_ulStoreConnection);
  // Runs whatever Unadvise answered, so teardown leaves neither a number nor a store reference
  // behind.
  ForgetStoreConnection();
  if (m_ulSessionConnection != 0) {
    if (m_pSession != nullptr) m_pSession->Unadvise(m_ulSessionConnection);
    m_ulSessionConnection = 0;
  }
  if (m_pFolder != nullptr) {
    m_pFolder->Close();
    delete m_pFolder;
    m_pFolder = nullptr;
  }
  ReleaseInterface(m_pMsgStore);
  ReleaseInterface(m_pSession);
}

void CMAPIEX::ReplaceStore(IMsgStore* pMsgStore) {
  ReleaseInterface(m_pMsgStore);
  m_pMsgStore = pMsgStore;
}

bool CMAPIEX::OpenStore(LPCWSTR szAccountName) {
  if (m_pSession == nullptr) return false;
  return SelectMsgStore(m_pSession, szAccountName, m_pMsgStore);
}

bool CMAPIEX::OpenStoreByEntryID(ULONG cbEntryID, const BYTE* lpEntryID,
                                 std::wstring& strDisplayName) {
  // Released before anything can fail, so no store is held when the open fails. OpenStore, in
  // contrast, keeps the old store when no name matches.
  ReleaseInterface(m_pMsgStore);
  if (m_pSession == nullptr) return false;
  IMsgStore* pMsgStore = nullptr;
  if (FAILED(
          m_pSession->OpenMsgStore(0, cbEntryID, AsEntryID(lpEntryID), nullptr, 0, &pMsgStore)) ||
      pMsgStore == nullptr)
    return false;
  ReplaceStore(pMsgStore);
  CMapiBuffer props;
  // If just the name cannot be read, the answer is false but the new store stays open.
  if (FAILED(ReadSingleProp(m_pMsgStore, PR_DISPLAY_NAME_W, props))) return false;
  strDisplayName = PropText(props.Get()[0]);
  return true;
}

ULONG CMAPIEX::GetStoreSupportMask() {
  CMapiBuffer props;
  if (m_pMsgStore == nullptr || FAILED(ReadSingleProp(m_pMsgStore, PR_STORE_SUPPORT_MASK, props)))
    return 0;
  return props.Get()[0].Value.ul;
}

ULONG CMAPIEX::CompareEntryIDs(ULONG cbEntryID1, const BYTE* lpEntryID1, ULONG cbEntryID2,
                               const BYTE* lpEntryID2) {
  if (m_pSession == nullptr) return 0;
  ULONG ulResult = 0;
  if (FAILED(m_pSession->CompareEntryIDs(cbEntryID1, AsEntryID(lpEntryID1), cbEntryID2,
                                         AsEntryID(lpEntryID2), 0, &ulResult)))
    return 0;
  return ulResult;
}
