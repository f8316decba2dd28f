// Keeping the list current from the store's notifications: rows mended or removed in place,
// reloads when a message arrives, the folder tree refreshed, the account rows rebuilt.
//
// The store service calls the sinks on the thread that registered them (the window's
// thread) through its queue. The handlers still change rows only under the list's lock and
// ask for the window steps (scroll geometry, selection, settle, repaint) by posting.
#include <algorithm>

#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/resource_ids.h"
#include "app/resources/ui_messages.h"
#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/store_text.h"

namespace {

const wchar_t kClassSimSms[] = L"IPM.SMStext.SIM";

const BYTE* Bytes(LPENTRYID lpEntryID) {
  return reinterpret_cast<const BYTE*>(lpEntryID);
}

}  // namespace

LONG CMessageList::StoreEventCallback(LPVOID lpvContext, ULONG cNotification,
                                      LPNOTIFICATION lpNotif) {
  return static_cast<CMessageList*>(lpvContext)->OnStoreEvent(cNotification, lpNotif);
}

LONG CMessageList::SessionEventCallback(LPVOID lpvContext, ULONG cNotification,
                                        LPNOTIFICATION lpNotif) {
  return static_cast<CMessageList*>(lpvContext)->OnSessionEvent(cNotification, lpNotif);
}

BOOL CMessageList::WatchStore() {
  m_bReloadOnChange = FALSE;
  ReadSpecialFolders();
  return m_mapi.AdviseStore(&CMessageList::StoreEventCallback, this, STORE_EVENT_MASK) ? TRUE
                                                                                       : FALSE;
}

BOOL CMessageList::UnwatchStore() {
  return m_mapi.UnadviseStore() ? TRUE : FALSE;
}

void CMessageList::ReadSpecialFolders() {
  m_inboxID.Clear();
  m_outboxID.Clear();
  IMsgStore* pStore = m_mapi.GetStore();
  CMapiBuffer props;
  if (ReadSingleProp(pStore, PR_STORE_INBOX_ENTRYID, props) == S_OK)
    m_inboxID.Assign(props.Get()[0].Value.bin.cb, props.Get()[0].Value.bin.lpb);
  if (ReadSingleProp(pStore, PR_STORE_OUTBOX_ENTRYID, props) == S_OK)
    m_outboxID.Assign(props.Get()[0].Value.bin.cb, props.Get()[0].Value.bin.lpb);
}

BOOL CMessageList::SameEntry(ULONG cb1, const BYTE* lpb1, const CEntryID& id2) {
  if (cb1 == 0 || lpb1 == nullptr || id2.IsEmpty()) return FALSE;
  return m_mapi.CompareEntryIDs(cb1, lpb1, id2.Size(), id2.Bytes()) != 0 ? TRUE : FALSE;
}

BOOL CMessageList::IsShownFolder(ULONG cbParent, LPENTRYID lpParent) {
  return SameEntry(cbParent, Bytes(lpParent), GetInboxContext().folderEntryID);
}

void CMessageList::Count() {
  // The load's table is a picture of the folder when it was read; the folder's own count
  // follows every change.
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  if (pFolder == nullptr) return;
  // (The table itself belongs to the load thread while a load runs.)
  LONG nItems = pFolder->GetLong(PR_CONTENT_COUNT, -1);
  LONG nUnread = pFolder->GetUnreadCount();
  std::lock_guard<std::mutex> guard(m_lock);
  if (nItems >= 0) m_nItemCount = nItems;
  m_nUnreadCount = nUnread;
}

LONG CMessageList::OnStoreEvent(ULONG cNotification, LPNOTIFICATION lpNotifications) {
  if (lpNotifications == nullptr) return 0;
  for (ULONG i = 0; i < cNotification; ++i) {
    const NOTIFICATION& notification = lpNotifications[i];
    const OBJECT_NOTIFICATION& obj = notification.info.obj;
    // While the rows are the account rows no message row is shown: the message page
    // reloads its folder when it comes back.
    bool bMessage = obj.ulObjType == MAPI_MESSAGE && !m_bAccountMode;
    bool bFolder = obj.ulObjType == MAPI_FOLDER;
    switch (notification.ulEventType) {
      case fnevObjectCreated:
        if (bMessage && !OnMessageCreated(obj)) return 0;
        if (bFolder) RefreshFolderTree();
        break;
      case fnevObjectDeleted:
        if (bMessage) OnMessageDeleted(obj);
        if (bFolder) RefreshFolderTree();
        break;
      case fnevObjectModified:
        if (bMessage) OnMessageModified(obj);
        break;
      case fnevObjectMoved:
        if (bMessage) OnMessageMoved(obj);
        break;
      case fnevObjectCopied:
        if (bMessage) OnMessageCopied(obj);
        break;
      default:
        break;
    }
  }
  return 0;
}

BOOL CMessageList::OnMessageCreated(const OBJECT_NOTIFICATION& obj) {
  const CInboxContext& context = GetInboxContext();
  const CEntryID* special[] = {&m_outboxID, &m_inboxID};
  for (const CEntryID* pSpecial : special) {
    if (!SameEntry(context.folderEntryID.Size(), context.folderEntryID.Bytes(), *pSpecial) ||
        !IsShownFolder(obj.cbParentID, obj.lpParentID))
      continue;
    // One reload for every arrival queued before it: a burst of deliveries would otherwise
    // reload the whole folder once per message.
    if (!m_bReloadPending) {
      m_bReloadPending = TRUE;
      m_nItemsBeforeReload = ItemCount();
      Post(UM_LIST_RELOAD);
    }
    break;
  }
  return TRUE;
}

void CMessageList::ReloadForArrivals() {
  if (!m_bReloadPending) return;
  if (m_bAccountMode) {  // the account page came up meanwhile
    m_bReloadPending = FALSE;
    return;
  }
  if (!Reload(FALSE, FALSE)) {
    // The running load did not stop in time; the arrivals still have to be shown.
    Post(UM_LIST_RELOAD);
    return;
  }
  m_bReloadPending = FALSE;
  if (m_nItemsBeforeReload == 0 && ItemCount() >= 1) Post(UM_ITEMS_CHANGED);
  Count();
  Post(UM_COUNTS_CHANGED);
}

void CMessageList::OnMessageDeleted(const OBJECT_NOTIFICATION& obj) {
  if (!IsShownFolder(obj.cbParentID, obj.lpParentID)) return;
  int nIndex = -1;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    nIndex = FindRowByEntryID(m_rows, obj.cbEntryID, Bytes(obj.lpEntryID));
    if (nIndex < 0) return;
    m_rows.erase(m_rows.begin() + nIndex);
  }
  Post(UM_LIST_ROWS_CHANGED, static_cast<WPARAM>(nIndex), LIST_STEP_SELECT);
  Count();
  Post(UM_COUNTS_CHANGED);
  if (ItemCount() == 0) Post(UM_ITEMS_CHANGED);
}

void CMessageList::OnMessageModified(const OBJECT_NOTIFICATION& obj) {
  if (m_bReloadOnChange) {
    m_bReloadOnChange = FALSE;
    if (!Reload(FALSE, FALSE)) return;
    int nItems = ItemCount();
    if (nItems == 0 || nItems == 1) Post(UM_ITEMS_CHANGED);
    Count();
    Post(UM_COUNTS_CHANGED);
    return;
  }
  if (!IsShownFolder(obj.cbParentID, obj.lpParentID)) return;
  if (!MendRow(obj.cbEntryID, obj.lpEntryID)) return;
  RepaintListArea();
  Count();
  Post(UM_COUNTS_CHANGED);
}

void CMessageList::OnMessageMoved(const OBJECT_NOTIFICATION& obj) {
  const CInboxContext& context = GetInboxContext();
  BOOL bSameParent = obj.cbParentID == obj.cbOldParentID && obj.cbParentID != 0 &&
                     SameEntry(obj.cbParentID, Bytes(obj.lpParentID),
                               CEntryID(obj.cbOldParentID, Bytes(obj.lpOldParentID)));
  if (bSameParent) {
    if (SameEntry(context.folderEntryID.Size(), context.folderEntryID.Bytes(), m_outboxID) &&
        IsShownFolder(obj.cbParentID, obj.lpParentID) && MendRow(obj.cbEntryID, obj.lpEntryID)) {
      RepaintListArea();
      Count();
      Post(UM_COUNTS_CHANGED);
    }
    return;
  }
  if (IsShownFolder(obj.cbParentID, obj.lpParentID)) {
    if (!Reload(FALSE, FALSE)) return;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_nItemCount = 1;
    }
    Post(UM_ITEMS_CHANGED);
    Count();
    Post(UM_COUNTS_CHANGED);
  }
  if (!IsShownFolder(obj.cbOldParentID, obj.lpOldParentID)) return;
  // The row has the message's old identifier (a move gives it a new one in some stores).
  ULONG cbOld = obj.cbOldID != 0 ? obj.cbOldID : obj.cbEntryID;
  LPENTRYID lpOld = obj.cbOldID != 0 ? obj.lpOldID : obj.lpEntryID;
  MessageItem removed;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    int nIndex = FindRowByEntryID(m_rows, cbOld, Bytes(lpOld));
    if (nIndex < 0) return;
    removed = m_rows[static_cast<size_t>(nIndex)];
    m_rows.erase(m_rows.begin() + nIndex);
  }
  // A SIM message that leaves the folder gives its slot back.
  if (removed.strClass == kClassSimSms) DeleteFromSim(removed.nSimIndex);
  Post(UM_LIST_ROWS_CHANGED, static_cast<WPARAM>(-1), 0);
  Count();
  Post(UM_COUNTS_CHANGED);
  if (ItemCount() == 0) Post(UM_ITEMS_CHANGED);
}

void CMessageList::OnMessageCopied(const OBJECT_NOTIFICATION& obj) {
  const CInboxContext& context = GetInboxContext();
  if (!SameEntry(context.folderEntryID.Size(), context.folderEntryID.Bytes(), m_inboxID) ||
      !IsShownFolder(obj.cbParentID, obj.lpParentID))
    return;
  std::lock_guard<std::mutex> guard(m_lock);
  if (FindRowByEntryID(m_rows, obj.cbEntryID, Bytes(obj.lpEntryID)) < 0) m_bReloadOnChange = TRUE;
}

BOOL CMessageList::MendRow(ULONG cbEntryID, LPENTRYID lpEntryID) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (FindRowByEntryID(m_rows, cbEntryID, Bytes(lpEntryID)) < 0) return FALSE;
  }
  // Read outside the lock; the row is looked up again, as rows may have moved meanwhile.
  CMapiMessage message;
  if (!message.Open(&m_mapi, cbEntryID, Bytes(lpEntryID))) return FALSE;
  MessageItem fresh;
  FillRow(message, LoadStoreString(IDS_NO_RECIPIENT), LoadStoreString(IDS_NO_SUBJECT), fresh);
  fresh.dwFlags = static_cast<DWORD>(message.GetMessageFlags());
  std::lock_guard<std::mutex> guard(m_lock);
  int nIndex = FindRowByEntryID(m_rows, cbEntryID, Bytes(lpEntryID));
  if (nIndex < 0) return FALSE;
  MessageItem& row = m_rows[static_cast<size_t>(nIndex)];
  row.strName = fresh.strName;
  row.strSubject = fresh.strSubject;
  row.strTime = fresh.strTime;
  row.dwFlags = fresh.dwFlags;
  row.strAddress = fresh.strAddress;
  row.strClass = fresh.strClass;
  row.dwStatus = fresh.dwStatus;
  return TRUE;
}

void CMessageList::RefreshFolderTree() {
  CMapiFolder* pRoot = m_mapi.OpenRootFolder(false);
  if (pRoot == nullptr) return;
  if (pRoot->GetHierarchyTable() != nullptr) {
    CInboxContext& context = GetInboxContext();
    ClearFolderTree(&context.folderTree);
    BuildFolderTree(pRoot, &context.folderTree);
    HWND hManage = FindWindowW(nullptr, LoadStoreString(IDS_MANAGE_FOLDERS).c_str());
    if (hManage != nullptr) PostMessageW(hManage, UM_FOLDERS_CHANGED, 0, 0);
  }
  delete pRoot;
}

LONG CMessageList::OnSessionEvent(ULONG cNotification, LPNOTIFICATION lpNotifications) {
  if (lpNotifications == nullptr) return 0;
  for (ULONG i = 0; i < cNotification; ++i) OnStoreObjectEvent(lpNotifications[i]);
  return 0;
}

void CMessageList::OnStoreObjectEvent(const NOTIFICATION& notification) {
  const OBJECT_NOTIFICATION& obj = notification.info.obj;
  if (obj.ulObjType != MAPI_STORE) return;
  CInboxContext& context = GetInboxContext();
  switch (notification.ulEventType) {
    case fnevObjectCreated:
      m_bAccountsChanged = TRUE;
      break;
    case fnevObjectModified: {
      if (!m_bAccountsChanged) break;
      // A session of its own: the list's store and folder may be in use by a running load.
      CMAPIEX mapi;
      std::wstring strName;
      if (mapi.Logon() && mapi.OpenStoreByEntryID(obj.cbEntryID, Bytes(obj.lpEntryID), strName))
        m_strAccountName = strName;
      RebuildAccounts();
      break;
    }
    case fnevObjectDeleted: {
      int nIndex = FindRowByEntryID(context.accountRows, obj.cbEntryID, Bytes(obj.lpEntryID));
      if (nIndex < 0) break;
      context.accountRows.erase(context.accountRows.begin() + nIndex);
      // The message rows of the shown folder are not the account rows.
      if (!m_bAccountMode) break;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rows = context.accountRows;
      }
      Post(UM_LIST_ROWS_CHANGED, static_cast<WPARAM>(-1), LIST_STEP_SETTLE);
      break;
    }
    default:
      break;
  }
}

void CMessageList::RebuildAccounts() {
  if (!m_bAccountsChanged) return;
  CInboxContext& context = GetInboxContext();
  context.accountRows.clear();
  CMAPIEX mapi;
  if (mapi.Logon()) LoadAccountsWith(mapi);
  context.strAccountName = m_strAccountName;
  FindCurrentAccount();
  Post(UM_ACCOUNTS_CHANGED);
  m_bAccountsChanged = FALSE;
}
