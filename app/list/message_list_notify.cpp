// Keeping the list current from the store's notifications: rows mended or removed in place,
// reloads when a message arrives, the folder tree refreshed, the account rows rebuilt.
//
// The store service calls the sinks on the thread that registered them (the window's
// thread) through its queue. The store sink only keeps the notifications; they are worked off
// in slices of bounded time (UM_LIST_NOTIFY), the window steps of a slice taken once at its
// end. Rows change only under the list's lock; the window steps (scroll geometry, selection,
// settle, repaint) are asked for by posting. A reload never waits for a running load here:
// it stops it and starts when the load has ended (UM_LIST_LOAD_ENDED).
#include <algorithm>
#include <chrono>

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
// The longest the window's thread works off queued notifications in one go: a frame's time
// is left for painting and input.
constexpr std::chrono::milliseconds NOTIFY_SLICE{8};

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
  if (!m_mapi.UnadviseStore()) return FALSE;
  m_events.clear();  // the old store's, not yet worked off
  m_eventsDuringLoad.clear();
  // A reload its events asked for is not the next store's: it would stop that store's load
  // or read its folder once more.
  m_bReloadPending = FALSE;
  m_uReloadReasons = 0;
  m_bReloadOnChange = FALSE;
  return TRUE;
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

BOOL CMessageList::SameEntry(const CEntryID& id1, const CEntryID& id2) {
  return SameEntry(id1.Size(), id1.Bytes(), id2);
}

BOOL CMessageList::IsShownFolder(const CEntryID& parentID) {
  return SameEntry(parentID, GetInboxContext().folderEntryID);
}

void CMessageList::Count() {
  // The load's table is a picture of the folder when it was read; the folder's own count
  // follows every change.
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  if (pFolder == nullptr) return;
  // (The table itself belongs to the load thread while a load runs.)
  LONG nItems = pFolder->GetLong(PR_CONTENT_COUNT, -1);
  LONG nUnread = pFolder->GetUnreadCount();
  m_rows.SetCounts(static_cast<int>(nItems), static_cast<int>(nUnread));
}

LONG CMessageList::OnStoreEvent(ULONG cNotification, LPNOTIFICATION lpNotifications) {
  if (lpNotifications == nullptr) return 0;
  // Only kept here: a burst of thousands is worked off in slices, so that the window's thread
  // goes on painting and taking input meanwhile.
  for (ULONG i = 0; i < cNotification; ++i) {
    const NOTIFICATION& notification = lpNotifications[i];
    const OBJECT_NOTIFICATION& obj = notification.info.obj;
    switch (notification.ulEventType) {
      case fnevObjectCreated:
      case fnevObjectDeleted:
      case fnevObjectModified:
      case fnevObjectMoved:
      case fnevObjectCopied:
        break;
      default:
        continue;
    }
    if (obj.ulObjType != MAPI_MESSAGE && obj.ulObjType != MAPI_FOLDER) continue;
    StoreEvent event;
    event.ulEventType = notification.ulEventType;
    event.ulObjType = obj.ulObjType;
    event.id.Assign(obj.cbEntryID, Bytes(obj.lpEntryID));
    event.parentID.Assign(obj.cbParentID, Bytes(obj.lpParentID));
    event.oldID.Assign(obj.cbOldID, Bytes(obj.lpOldID));
    event.oldParentID.Assign(obj.cbOldParentID, Bytes(obj.lpOldParentID));
    m_events.push_back(std::move(event));
  }
  if (m_events.empty() || m_bNotifyPosted) return 0;
  if (Parent() == nullptr) {
    WorkOffEvents();
    return 0;
  }
  m_bNotifyPosted = TRUE;
  Post(UM_LIST_NOTIFY);
  return 0;
}

void CMessageList::WorkOffEvents() {
  m_bNotifyPosted = FALSE;
  do {  // without a window to post to, slice after slice
    auto deadline = std::chrono::steady_clock::now() + NOTIFY_SLICE;
    NotifySteps steps;
    while (!m_events.empty()) {
      StoreEvent event = std::move(m_events.front());
      m_events.pop_front();
      HandleEvent(event, steps);
      if (std::chrono::steady_clock::now() >= deadline) break;
    }
    TakeSteps(steps);
  } while (!m_events.empty() && Parent() == nullptr);
  if (m_events.empty()) return;
  // Posted at once, the next slice would come before the frame: a frame is composed only
  // once the queue is empty.
  m_bNotifyPosted = TRUE;
  m_notifyPacer.PostAfter(Parent(), UM_LIST_NOTIFY, NOTIFY_SLICE);
}

void CMessageList::OnLoadEnded() {
  if (!IsIdle()) return;  // another has started meanwhile; its end comes too
  if (!m_eventsDuringLoad.empty()) {
    // Before whatever came since, as they came before it.
    m_events.insert(m_events.begin(), std::make_move_iterator(m_eventsDuringLoad.begin()),
                    std::make_move_iterator(m_eventsDuringLoad.end()));
    m_eventsDuringLoad.clear();
    if (!m_bNotifyPosted) {
      m_bNotifyPosted = TRUE;
      Post(UM_LIST_NOTIFY);
    }
  }
  // A reload for notifications waited for the running load to end.
  if (m_bReloadPending) ReloadForArrivals();
}

void CMessageList::HandleEvent(const StoreEvent& event, NotifySteps& steps) {
  // While the rows are the account rows no message row is shown: the message page
  // reloads its folder when it comes back.
  bool bMessage = event.ulObjType == MAPI_MESSAGE && !m_bAccountMode;
  bool bFolder = event.ulObjType == MAPI_FOLDER;
  // A running load may have read the message before the change; its last publication would
  // bring the old row back.
  bool bChange = event.ulEventType == fnevObjectDeleted ||
                 event.ulEventType == fnevObjectModified || event.ulEventType == fnevObjectMoved;
  if (bMessage && bChange && !event.bReplay && !IsIdle()) {
    m_eventsDuringLoad.push_back(event);
    m_eventsDuringLoad.back().bReplay = true;
  }
  switch (event.ulEventType) {
    case fnevObjectCreated:
      if (bMessage) OnMessageCreated(event);
      if (bFolder) steps.bFolders = true;
      break;
    case fnevObjectDeleted:
      if (bMessage) OnMessageDeleted(event, steps);
      if (bFolder) steps.bFolders = true;
      break;
    case fnevObjectModified:
      if (bMessage) OnMessageModified(event, steps);
      break;
    case fnevObjectMoved:
      if (bMessage) OnMessageMoved(event, steps);
      break;
    case fnevObjectCopied:
      if (bMessage) OnMessageCopied(event);
      break;
    default:
      break;
  }
}

// In the order each event would take them: the rows' geometry, the counts, then an empty
// folder told.
void CMessageList::TakeSteps(const NotifySteps& steps) {
  if (steps.bRowsChanged)
    Post(UM_LIST_ROWS_CHANGED, static_cast<WPARAM>(steps.nSelection), steps.lSteps);
  if (steps.bRepaint) RepaintListArea();
  if (steps.bCount) {
    Count();
    Post(UM_COUNTS_CHANGED);
    if (steps.bRowRemoved && ItemCount() == 0) Post(UM_ITEMS_CHANGED);
  }
  if (steps.bFolders) RefreshFolderTree();
}

void CMessageList::OnMessageCreated(const StoreEvent& event) {
  if (m_bReloadPending && (m_uReloadReasons & RELOAD_FOR_ARRIVAL) != 0) return;  // one serves all
  const CInboxContext& context = GetInboxContext();
  const CEntryID* special[] = {&m_outboxID, &m_inboxID};
  for (const CEntryID* pSpecial : special) {
    if (!SameEntry(context.folderEntryID, *pSpecial) || !IsShownFolder(event.parentID)) continue;
    AskReload(RELOAD_FOR_ARRIVAL);
    break;
  }
}

// One reload for every notification queued before it: a burst of deliveries would otherwise
// reload the whole folder once per message.
void CMessageList::AskReload(UINT uReasons) {
  if ((uReasons & RELOAD_FOR_ARRIVAL) != 0 && (m_uReloadReasons & RELOAD_FOR_ARRIVAL) == 0)
    m_nItemsBeforeReload = ItemCount();
  m_uReloadReasons |= uReasons;
  if (m_bReloadPending) return;
  m_bReloadPending = TRUE;
  Post(UM_LIST_RELOAD);
}

void CMessageList::ReloadForArrivals() {
  if (!m_bReloadPending) return;
  if (m_bAccountMode) {  // the account page came up meanwhile
    m_bReloadPending = FALSE;
    m_uReloadReasons = 0;
    return;
  }
  if (!IsIdle()) {
    // The running load ends after its current row; the reload follows its UM_LIST_LOAD_ENDED
    // rather than holding the window's thread until then.
    m_bStop = true;
    return;
  }
  UINT uReasons = m_uReloadReasons;
  m_bReloadPending = FALSE;
  m_uReloadReasons = 0;
  if (!Reload(FALSE, FALSE)) return;
  int nItems = ItemCount();
  if ((uReasons & RELOAD_FOR_MOVE_IN) != 0) m_rows.SetItemCount(1);
  if (((uReasons & RELOAD_FOR_ARRIVAL) != 0 && m_nItemsBeforeReload == 0 && nItems >= 1) ||
      (uReasons & RELOAD_FOR_MOVE_IN) != 0 ||
      ((uReasons & RELOAD_FOR_CHANGE) != 0 && (nItems == 0 || nItems == 1)))
    Post(UM_ITEMS_CHANGED);
  Count();
  Post(UM_COUNTS_CHANGED);
}

void CMessageList::OnMessageDeleted(const StoreEvent& event, NotifySteps& steps) {
  if (!IsShownFolder(event.parentID)) return;
  int nIndex = -1;
  if (!m_rows.RemoveRow(event.id, &nIndex, nullptr)) return;
  steps.bRowsChanged = true;
  steps.nSelection = nIndex;
  steps.lSteps |= LIST_STEP_SELECT;
  steps.bRowRemoved = true;
  steps.bCount = true;
  steps.bRepaint = true;
}

void CMessageList::OnMessageModified(const StoreEvent& event, NotifySteps& steps) {
  if (m_bReloadOnChange && !event.bReplay) {
    m_bReloadOnChange = FALSE;
    AskReload(RELOAD_FOR_CHANGE);
    return;
  }
  if (!IsShownFolder(event.parentID)) return;
  if (!MendRow(event.id)) return;
  steps.bRepaint = true;
  steps.bCount = true;
}

void CMessageList::OnMessageMoved(const StoreEvent& event, NotifySteps& steps) {
  const CInboxContext& context = GetInboxContext();
  BOOL bSameParent = !event.parentID.IsEmpty() &&
                     event.parentID.Size() == event.oldParentID.Size() &&
                     SameEntry(event.parentID, event.oldParentID);
  if (bSameParent) {
    if (SameEntry(context.folderEntryID, m_outboxID) && IsShownFolder(event.parentID) &&
        MendRow(event.id)) {
      steps.bRepaint = true;
      steps.bCount = true;
    }
    return;
  }
  if (IsShownFolder(event.parentID) && !event.bReplay) AskReload(RELOAD_FOR_MOVE_IN);
  if (!IsShownFolder(event.oldParentID)) return;
  // The row has the message's old identifier (a move gives it a new one in some stores).
  const CEntryID& old = !event.oldID.IsEmpty() ? event.oldID : event.id;
  MessageItem removed;
  if (!m_rows.RemoveRow(old, nullptr, &removed)) return;
  // A SIM message that leaves the folder gives its slot back (once).
  if (removed.strClass == kClassSimSms && !event.bReplay) DeleteFromSim(removed.nSimIndex);
  steps.bRowsChanged = true;
  steps.bRowRemoved = true;
  steps.bCount = true;
  steps.bRepaint = true;
}

void CMessageList::OnMessageCopied(const StoreEvent& event) {
  const CInboxContext& context = GetInboxContext();
  if (!SameEntry(context.folderEntryID, m_inboxID) || !IsShownFolder(event.parentID)) return;
  if (!m_rows.HasRow(event.id)) m_bReloadOnChange = TRUE;
}

BOOL CMessageList::MendRow(const CEntryID& entryID) {
  ULONG cbEntryID = entryID.Size();
  const BYTE* lpEntryID = entryID.Bytes();
  if (!m_rows.HasRow(entryID)) return FALSE;
  // Read outside the lock; the row is looked up again, as rows may have moved meanwhile.
  CMapiMessage message;
  if (!message.Open(&m_mapi, cbEntryID, lpEntryID)) return FALSE;
  MessageItem fresh;
  FillRow(message, LoadStoreString(IDS_NO_RECIPIENT), LoadStoreString(IDS_NO_SUBJECT), fresh);
  fresh.dwFlags = static_cast<DWORD>(message.GetMessageFlags());
  return m_rows.MendRow(entryID, fresh);
}

void CMessageList::RefreshFolderTree() {
  CMapiFolder* pRoot = m_mapi.OpenRootFolder(false);
  if (pRoot == nullptr) return;
  if (pRoot->GetHierarchyTable() != nullptr) {
    CInboxContext& context = GetInboxContext();
    ClearFolderTree(&context.folderTree);
    if (!BuildFolderTree(pRoot, &context.folderTree)) TellFolderDamage();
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
      m_rows.SetRows(context.accountRows);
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
