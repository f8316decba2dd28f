// What the main window's message commands end in: open, compose, reply, forward, mark, move
// and the two delete-all walks. Store changes reach the rows through the notifications.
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

// Deletes each message with a one-entry list; a failure does not stop the walk.
void DeleteEach(IMAPIFolder* pFolder, std::vector<MessageItem>& rows) {
  if (pFolder == nullptr) return;
  for (MessageItem& row : rows) {
    SBinary entry = AsBinary(row.cbEntryID(), row.lpEntryID());
    ENTRYLIST list = {1, &entry};
    pFolder->DeleteMessages(&list, 0, nullptr, 0);
  }
}

}  // namespace

void CMessageList::OpenMessage(int nRow) {
  MessageItem row;
  if (!GetRow(nRow, row)) return;
  SBinary entry = AsBinary(row.cbEntryID(), row.lpEntryID());
  MailDisplayMessage(entry.lpb, entry.cb);
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  if (pFolder == nullptr) return;
  LONG nUnread = pFolder->GetUnreadCount();
  std::lock_guard<std::mutex> guard(m_lock);
  m_nUnreadCount = nUnread;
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
  if (message.Open(&m_mapi, row.cbEntryID(), row.lpEntryID()) && message.SetRead(bRead != FALSE)) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Found again by identifier: a load may have published new rows meanwhile.
      int nIndex = FindRowByEntryID(m_rows, row.cbEntryID(), row.lpEntryID());
      if (nIndex >= 0) {
        DWORD& dwFlags = m_rows[static_cast<size_t>(nIndex)].dwFlags;
        dwFlags = bRead ? (dwFlags | MSGFLAG_READ_BIT) : (dwFlags & ~MSGFLAG_READ_BIT);
      }
    }
    RepaintListArea();
  }
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  if (pFolder != nullptr) {
    LONG nUnread = pFolder->GetUnreadCount();
    std::lock_guard<std::mutex> guard(m_lock);
    m_nUnreadCount = nUnread;
  }
  return 0;
}

int CMessageList::MoveSelected(int nFolderRow) {
  MessageItem row;
  if (!CopySelectedRow(row)) return 0;
  CMapiMessage message;
  if (!message.Open(&m_mapi, row.cbEntryID(), row.lpEntryID())) return 0;
  CStoreSession session(m_strAccountName.c_str());
  // The row may come from another process and name no shown folder: then nothing moves.
  FOLDERENTRY* pEntry = FindVisibleFolder(&GetInboxContext().folderTree, nFolderRow);
  if (pEntry == nullptr || pEntry->entryID.IsEmpty()) return 0;
  CEntryID destination = pEntry->entryID;
  if (destination.Equals(CurrentFolderID())) return 0;
  CMapiFolder* pCurrent = m_mapi.GetCurrentFolder();
  if (pCurrent == nullptr || pCurrent->GetFolder() == nullptr) return 0;
  ULONG ulObjType = 0;
  IMAPIProp* pDestination =
      session.OpenStoreEntry(destination.Size(), destination.Bytes(), &ulObjType, MAPI_MODIFY);
  if (pDestination == nullptr) return 0;
  if (ulObjType == MAPI_FOLDER) {
    SBinary entry = AsBinary(row.cbEntryID(), row.lpEntryID());
    ENTRYLIST list = {1, &entry};
    pCurrent->GetFolder()->CopyMessages(&list, nullptr, pDestination, 0, nullptr, MESSAGE_MOVE);
  }
  pDestination->Release();
  return 0;
}

int CMessageList::DeleteAll() {
  if (Ask(Parent(), LoadStoreString(IDS_DELETE_ALL_ITEMS), m_strFolderName,
          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return 0;
  std::vector<MessageItem> rows;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    rows = m_rows;
  }
  CMapiFolder* pCurrent = m_mapi.GetCurrentFolder();
  DeleteEach(pCurrent != nullptr ? pCurrent->GetFolder() : nullptr, rows);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_rows.clear();
  }
  // The deleted-events find no rows left to remove, so the counts are taken and reported
  // here: the strip shows them and the soft keys follow the item count.
  Count();
  SetList(TRUE);
  m_bDeleteMode = FALSE;
  RepaintListArea();
  Post(UM_COUNTS_CHANGED);
  Post(UM_ITEMS_CHANGED);
  return 0;
}

int CMessageList::DeleteAllRead() {
  if (Ask(Parent(), LoadStoreString(IDS_DELETE_ALL_READ_ITEMS), m_strFolderName,
          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return 0;
  std::vector<MessageItem> rows;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const MessageItem& row : m_rows)
      if (row.IsRead()) rows.push_back(row);
  }
  CMapiFolder* pCurrent = m_mapi.GetCurrentFolder();
  DeleteEach(pCurrent != nullptr ? pCurrent->GetFolder() : nullptr, rows);
  SetList(TRUE);
  RepaintListArea();
  return 0;
}
