// What the main window's message commands end in: open, compose, reply, forward, mark, move
// and the two delete-all walks. Store changes reach the rows through the notifications.
#include "app/list/action_folder.h"
#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/resource_ids.h"
#include "app/resources/ui_messages.h"
#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/store_session.h"
#include "app/store/store_text.h"
#include "platform/mail/mail.h"
#include "platform/win/shellui/msgbox.h"

namespace {

enum ComposeKind { COMPOSE_NEW, COMPOSE_REPLY, COMPOSE_FORWARD };

void Compose(const std::wstring& strAccount, ComposeKind kind, const MessageItem* pRow) {
  MAILCOMPOSEFIELDS fields = {};
  fields.cbSize = MAILCOMPOSEFIELDS_PHONE_SIZE;
  fields.dwFlags = MCF_ACCOUNT_IS_NAME;
  fields.pszAccount = strAccount.c_str();
  fields.pszMsgClass = strAccount == L"SMS" ? L"IPM.SMStext" : L"IPM.Note";
  if (kind == COMPOSE_REPLY && pRow != nullptr) fields.pszTo = pRow->strAddress.c_str();
  if (kind == COMPOSE_FORWARD && pRow != nullptr) fields.pszBody = pRow->strSubject.c_str();
  MailComposeMessage(&fields);
}

}  // namespace

void CMessageList::OpenMessage(int nRow) {
  MessageItem row;
  if (!GetRow(nRow, row)) return;
  SBinary entry = AsBinary(row.cbEntryID(), row.lpEntryID());
  MailDisplayMessage(entry.lpb, entry.cb);
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  if (pFolder == nullptr) return;
  m_rows.SetUnreadCount(static_cast<int>(pFolder->GetUnreadCount()));
}

int CMessageList::ComposeNew() {
  Compose(m_strAccountName, COMPOSE_NEW, nullptr);
  return 1;
}

int CMessageList::ReplyToSelected() {
  MessageItem row;
  if (CopySelectedRow(row)) Compose(m_strAccountName, COMPOSE_REPLY, &row);
  return 0;
}

int CMessageList::ForwardSelected() {
  MessageItem row;
  if (CopySelectedRow(row)) Compose(m_strAccountName, COMPOSE_FORWARD, &row);
  return 0;
}

int CMessageList::MarkSelected(BOOL bRead) {
  MessageItem row;
  if (!CopySelectedRow(row)) return 0;
  // Best access is write access wherever the store allows writing.
  CMapiMessage message;
  const bool bOpened = message.Open(&m_mapi, row.cbEntryID(), row.lpEntryID());
  const bool bMarked = bOpened && message.SetRead(bRead != FALSE);
  // A message that opens but keeps its flag was refused by the store; one that no longer
  // opens has gone, and there is nothing to mark.
  if (bOpened && !bMarked) TellRefusedChange(MAPI_E_DISK_ERROR, m_strFolderName);
  if (bMarked) {
    // Found again by identifier: a load may have published new rows meanwhile.
    m_rows.MarkRead(row.entryID, bRead != FALSE);
    RepaintListArea();
  }
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  if (pFolder != nullptr) {
    m_rows.SetUnreadCount(static_cast<int>(pFolder->GetUnreadCount()));
  }
  return 0;
}

void CMessageList::PrepareMove() {
  m_move = SelectedMove();
}

CMessageList::MoveRequest CMessageList::SelectedMove() const {
  MoveRequest move;
  MessageItem row;
  if (!CopySelectedRow(row)) return move;
  move.messageID.Assign(row.cbEntryID(), row.lpEntryID());
  move.folderID = CurrentFolderID();
  move.strAccountName = m_strAccountName;
  return move;
}

int CMessageList::MoveSelected(int nFolderRow) {
  // The row chosen when Move... was, or else the selected one now.
  MoveRequest move = m_move.messageID.IsEmpty() ? SelectedMove() : std::move(m_move);
  m_move = MoveRequest();
  // The folder rows are those of the account shown now.
  if (move.messageID.IsEmpty() || move.strAccountName != m_strAccountName) return 0;
  // The row may come from another process and name no shown folder: then nothing moves.
  FOLDERENTRY* pEntry = FindVisibleFolder(&GetInboxContext().folderTree, nFolderRow);
  if (pEntry == nullptr || pEntry->entryID.IsEmpty()) return 0;
  const CEntryID destination = pEntry->entryID;
  if (destination.Equals(move.folderID)) return 0;
  CStoreSession session(move.strAccountName.c_str());
  CActionFolder folder(session, move.folderID);
  ULONG ulObjType = 0;
  IMAPIProp* pDestination =
      session.OpenStoreEntry(destination.Size(), destination.Bytes(), &ulObjType, MAPI_MODIFY);
  if (pDestination == nullptr) return 0;
  if (ulObjType == MAPI_FOLDER)
    TellRefusedChange(folder.MoveTo(move.messageID, pDestination), m_strFolderName);
  pDestination->Release();
  return 0;
}

int CMessageList::DeleteAll() {
  DeleteEveryMessage(false);
  return 0;
}

int CMessageList::DeleteAllRead() {
  DeleteEveryMessage(true);
  return 0;
}

void CMessageList::DeleteEveryMessage(bool bReadOnly) {
  // The folder asked about, copied before the question: a reload while it is up (a message
  // arriving, a start request) replaces the list's own folder.
  const CEntryID folderID = CurrentFolderID();
  const std::wstring strAccountName = m_strAccountName;
  const std::wstring strFolderName = m_strFolderName;
  const UINT uQuestion = bReadOnly ? IDS_DELETE_ALL_READ_ITEMS : IDS_DELETE_ALL_ITEMS;
  if (Ask(Parent(), LoadStoreString(uQuestion), strFolderName, MB_YESNO | MB_ICONEXCLAMATION) !=
      IDYES)
    return;
  // The rows are those the list has read so far; the folder's own contents are what the user
  // agreed to delete. A load still reading the folder would end at the first message it can
  // no longer open and bring back the rows it read before: it ends first.
  const bool bShown = !folderID.IsEmpty() && folderID.Equals(CurrentFolderID());
  const bool bWasLoading = bShown && !IsIdle();
  // A load that does not stop in time is read again once it has ended.
  if (bWasLoading && !StopLoad()) AskReload(0);
  HRESULT hr = S_OK;
  {
    CStoreSession session(strAccountName.c_str());
    CActionFolder folder(session, folderID);
    std::vector<CEntryID> ids;
    if (folder.ReadMessageIDs(bReadOnly, ids)) hr = folder.DeleteForGood(ids);
  }
  if (!bReadOnly) m_bDeleteMode = FALSE;
  TellRefusedChange(hr, strFolderName);
  if (!bShown) return;
  if (bReadOnly || StoreRefusedChange(hr)) {
    // The stopped load had not read every message that stays.
    if (bWasLoading && IsIdle() && Reload(FALSE, FALSE)) return;
    SetList(TRUE);
    RepaintListArea();
    return;
  }
  m_rows.Clear();
  // The deleted-events find no rows left to remove, so the counts are taken and reported
  // here: the strip shows them and the soft keys follow the item count.
  Count();
  SetList(TRUE);
  RepaintListArea();
  Post(UM_COUNTS_CHANGED);
  Post(UM_ITEMS_CHANGED);
}
