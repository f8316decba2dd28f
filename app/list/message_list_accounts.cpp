// Account rows, opening an account, switching accounts by index or by a swipe, and deleting
// an account.
#include "app/list/account_rows.h"
#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/resource_ids.h"
#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/store_text.h"
#include "platform/sys/systime.h"
#include "platform/win/shellui/msgbox.h"

namespace {

constexpr size_t ACCOUNT_QUESTION_CHARS = 512;
constexpr DWORD SELECT_ACCOUNT_PAUSE_MS = 100;

}  // namespace

BOOL CMessageList::LoadAccounts() {
  // Listing opens every store in turn, each replacing the open store and folder: never on
  // the list's own session, whose folder a load may be reading and the actions work on.
  CMAPIEX mapi;
  return mapi.Logon() && LoadAccountsWith(mapi);
}

BOOL CMessageList::LoadAccountsWith(CMAPIEX& mapi) {
  std::vector<MessageItem>& rows = GetInboxContext().accountRows;
  if (!mapi.Initialize() || !EnumerateAccounts(mapi, rows)) return FALSE;
  MessageItem closing;
  closing.strTitle = LoadStoreString(IDS_NEW_EMAIL_ACCOUNT);
  closing.strDetail = LoadStoreString(IDS_TAP_TO_SETUP_ACCOUNT);
  rows.push_back(closing);
  return TRUE;
}

void CMessageList::ShowAccounts() {
  // A load still reading a folder would go on publishing its message rows into the page.
  DropLoad();
  m_rows.SetRows(GetInboxContext().accountRows);
}

void CMessageList::SetAccountMode(BOOL bAccounts) {
  m_bAccountMode = bAccounts;
}

std::wstring CMessageList::AccountName(int nIndex) const {
  const std::vector<MessageItem>& accounts = GetInboxContext().accountRows;
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= accounts.size()) return std::wstring();
  return accounts[static_cast<size_t>(nIndex)].strName;
}

int CMessageList::AccountCount() const {
  return static_cast<int>(GetInboxContext().accountRows.size());
}

void CMessageList::FindCurrentAccount() {
  CInboxContext& context = GetInboxContext();
  for (size_t i = 0; i < context.accountRows.size(); ++i) {
    if (context.accountRows[i].strName == context.strAccountName)
      context.nAccountIndex = static_cast<LONG>(i);  // the last match wins
  }
  m_nAccountIndex = context.nAccountIndex;
}

BOOL CMessageList::OpenAccount() {
  CInboxContext& context = GetInboxContext();
  LONG nIndex = context.nAccountIndex;
  // Only a store's row names an account; the closing row has no name.
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= context.accountRows.size() ||
      context.accountRows[static_cast<size_t>(nIndex)].strName.empty())
    return FALSE;
  std::wstring strName = context.accountRows[static_cast<size_t>(nIndex)].strName;
  if (!m_mapi.OpenStore(strName.c_str())) return FALSE;
  m_nAccountIndex = nIndex;
  m_strAccountName = strName;
  context.strAccountName = strName;
  CMapiFolder* pRoot = m_mapi.OpenRootFolder(false);
  if (pRoot != nullptr) {
    if (pRoot->GetHierarchyTable() != nullptr) {
      ClearFolderTree(&context.folderTree);
      if (!BuildFolderTree(pRoot, &context.folderTree)) TellFolderDamage();
    }
    delete pRoot;
  }
  CMapiFolder* pInbox = m_mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  if (pInbox == nullptr) return FALSE;
  const CEntryID& inboxID = pInbox->GetEntryID();
  context.SetFolderEntryID(inboxID.Size(), inboxID.Bytes());
  m_strFolderName = pInbox->RefreshName();
  context.strFolderName = m_strFolderName;
  LocateFolderRow();
  return TRUE;
}

void CMessageList::LocateFolderRow() {
  CInboxContext& context = GetInboxContext();
  // The first shown row of that name; without one the index stays.
  ForEachVisibleFolder(&context.folderTree, [&](int nRow, const FolderRow& row) {
    if (row.pEntry->strName != m_strFolderName) return true;
    context.nFolderIndex = nRow;
    return false;
  });
}

BOOL CMessageList::SelectAccount(int nIndex) {
  CInboxContext& context = GetInboxContext();
  m_nAccountIndex = nIndex;
  context.nAccountIndex = nIndex;
  if (UnwatchStore()) {
    Reload(TRUE, FALSE);  // an index that names no store fails here and changes nothing
    WatchStore();
  }
  RepaintListArea();
  Sleep(SELECT_ACCOUNT_PAUSE_MS);
  return TRUE;
}

void CMessageList::NextAccount() {
  SwitchAccount(1);
}

void CMessageList::PreviousAccount() {
  SwitchAccount(0);
}

void CMessageList::SwitchAccount(int nDirection) {
  CInboxContext& context = GetInboxContext();
  int nRows = static_cast<int>(context.accountRows.size());
  // Without at least one store and the closing row the listing failed: nowhere to go.
  if (nRows < 2) return;
  m_nSlideDirection = nDirection;
  m_bSlideRequest = TRUE;
  COffscreenSurface* pOutgoing = nDirection == 1 ? m_pSlideSecond : m_pSlideFirst;
  if (pOutgoing != nullptr && pOutgoing->GetDC() != nullptr) PaintList(pOutgoing->GetDC());
  int nIndex = m_nAccountIndex + (nDirection == 1 ? 1 : -1);
  if (nDirection == 1)
    context.nAccountIndex = nIndex < nRows - 1 ? nIndex : 0;
  else
    context.nAccountIndex = nIndex >= 0 ? nIndex : nRows - 2;
  if (UnwatchStore()) {
    Reload(TRUE, FALSE);
    WatchStore();
  }
}

BOOL CMessageList::DeleteSelectedAccount() {
  MessageItem row;
  // Copied before the question: the rows may change while it is up.
  if (!CopySelectedRow(row)) return FALSE;
  std::wstring strText = LoadStoreString(IDS_DELETE_ACCOUNT_QUESTION);
  size_t nAt = strText.find(L"%s");
  if (nAt != std::wstring::npos) strText.replace(nAt, 2, row.strName);
  if (strText.size() >= ACCOUNT_QUESTION_CHARS) strText.resize(ACCOUNT_QUESTION_CHARS - 1);
  if (Ask(Parent(), strText, LoadStoreString(IDS_DELETE_ACCOUNT), MB_YESNO | MB_ICONEXCLAMATION) !=
      IDYES)
    return FALSE;
  BOOL bDeleted = FALSE;
  if (MAPIInitialize(nullptr) == S_OK) {
    IMAPISession* pSession = nullptr;
    if (MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_USE_DEFAULT,
                    &pSession) == S_OK &&
        pSession != nullptr) {
      bDeleted = row.cbEntryID() != 0 &&
                 SUCCEEDED(pSession->DeleteMsgStore(row.cbEntryID(), AsEntryID(row.lpEntryID())));
      pSession->Logoff(0, 0, 0);
    }
    ReleaseInterface(pSession);
    MAPIUninitialize();
  }
  RepaintWindow();
  return bDeleted;
}
