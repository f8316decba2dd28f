// Loading the current folder on a load thread, and the four sort orders.
//
// The window's thread stops a running load (stop request, idle flag, "InboxThreadEnd"),
// opens the folder and starts the thread; the thread reads the store outside the list's lock
// and publishes rows under it. What must run on the window's thread (scroll geometry, the
// slide, repaints) it asks for with UM_LIST_SHOW_ROWS carrying its load number, so that the
// late steps of a load that was stopped are recognised and dropped.
#include <chrono>

#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/resource_ids.h"
#include "app/resources/ui_messages.h"
#include "app/store/mapi_folder.h"
#include "app/store/store_text.h"
#include "platform/sys/sync.h"
#include "platform/sys/systime.h"

namespace {

constexpr DWORD STOP_WAIT_MS = 1000;
constexpr UINT SLIDE_PERIOD_MS = 11;
const wchar_t kThreadEndEvent[] = L"InboxThreadEnd";

// A row holds at most this many characters of each of its texts, the last one an ellipsis:
// it shows one line, and whatever a message holds the list's memory stays bounded per row.
// Longer than any text message (a forward takes the row's text).
constexpr size_t MAX_ROW_TEXT_CHARS = 4096;

void BoundRowText(std::wstring& strText) {
  if (strText.size() <= MAX_ROW_TEXT_CHARS) return;
  std::wstring strCut(strText, 0, MAX_ROW_TEXT_CHARS - 1);
  strCut += L'\u2026';
  strText.swap(strCut);  // the long text's storage goes with strCut
}

void BoundRowTexts(MessageItem& item) {
  BoundRowText(item.strName);
  BoundRowText(item.strSubject);
  BoundRowText(item.strAddress);
}

ULONG SortColumn(int nKey) {
  switch (nKey) {
    case SORT_KEY_MESSAGE_TYPE:
      return PR_MESSAGE_CLASS_W;
    case SORT_KEY_FROM:
      return PR_SENDER_NAME_W;
    case SORT_KEY_SUBJECT:
      return PR_SUBJECT_W;
    default:
      return PR_MESSAGE_DELIVERY_TIME;
  }
}

}  // namespace

CEntryID CMessageList::CurrentFolderID() const {
  CMapiFolder* pFolder = const_cast<CMAPIEX&>(m_mapi).GetCurrentFolder();
  return pFolder != nullptr ? pFolder->GetEntryID() : CEntryID();
}

BOOL CMessageList::StopLoad() {
  m_bStop = true;
  if (m_bIdle.load()) return TRUE;
  HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, kThreadEndEvent);
  // The event may hold the signal of an earlier load; the idle flag is what counts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(STOP_WAIT_MS);
  while (!m_bIdle.load()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || hEvent == nullptr) break;
    WaitForSingleObject(hEvent, static_cast<DWORD>(left.count()));
  }
  if (hEvent != nullptr) CloseHandle(hEvent);
  return m_bIdle.load() ? TRUE : FALSE;
}

void CMessageList::DropLoad() {
  if (IsIdle()) return;
  m_bStop = true;  // it ends after its current row
  m_rows.DropLoad();
}

BOOL CMessageList::Reload(BOOL bSwitchAccount, BOOL bUseSavedFolder) {
  if (!StopLoad()) return FALSE;  // the stop request stays: that load still ends soon
  Sleep(1);
  CInboxContext& context = GetInboxContext();
  if (bSwitchAccount && !OpenAccount()) return FALSE;
  if (bUseSavedFolder) m_strFolderName = context.strFolderName;
  if (!StartLoad(context.folderEntryID)) return FALSE;
  Post(UM_TITLE_CHANGED);
  RepaintListArea();
  return TRUE;
}

BOOL CMessageList::SelectSavedFolder() {
  m_strFolderName = GetInboxContext().strFolderName;
  if (!Reload(FALSE, TRUE)) return FALSE;
  RepaintListArea();
  return TRUE;
}

BOOL CMessageList::StartLoad(const CEntryID& folderID) {
  m_rows.SetAside();
  m_touch.Scroller().offset = 0.0f;
  m_touch.SetSelection(0);
  m_touch.StopGlide();
  if (m_mapi.OpenFolder(folderID.Size(), folderID.Bytes(), true) == nullptr ||
      m_mapi.GetContentsTable() == nullptr) {
    m_rows.ReleaseSetAside();
    SetList(FALSE);  // the scroll geometry follows the emptied rows
    RepaintListArea();
    return FALSE;
  }
  int nItems = m_mapi.GetItemCount();
  m_rows.SetItemCount(nItems);
  // The unread count costs a pass over the folder: the load thread takes it once the first
  // page is out.
  Post(UM_ITEMS_CHANGED);
  RepaintWindow();
  return StartLoadThread();
}

BOOL CMessageList::StartLoadThread() {
  if (m_hLoadThread != nullptr) {  // the list was seen idle: that thread has ended
    WaitForSingleObject(m_hLoadThread, INFINITE);
    CloseHandle(m_hLoadThread);
    m_hLoadThread = nullptr;
  }
  auto* pJob = new LoadJob;
  pJob->pList = this;
  pJob->nLoad = m_rows.BeginLoad();
  pJob->nRowsPerPage = m_touch.VisibleRows();
  pJob->nSortKey = m_nSortKey;
  pJob->nSortDirection = m_nSortDirection;
  pJob->strNoRecipient = LoadStoreString(IDS_NO_RECIPIENT);
  pJob->strNoSubject = LoadStoreString(IDS_NO_SUBJECT);
  // Set here, not in the thread: a reload right after this must see a load running.
  m_bStop = false;
  m_bIdle = false;
  if (m_hThreadEnd != nullptr) ResetEvent(m_hThreadEnd);
  m_hLoadThread = CreateThread(nullptr, 0, &CMessageList::LoadThread, pJob, 0, nullptr);
  if (m_hLoadThread == nullptr) {
    delete pJob;
    m_bIdle = true;
    return FALSE;
  }
  return TRUE;
}

DWORD CMessageList::LoadThread(LPVOID pParameter) {
  auto* pJob = static_cast<LoadJob*>(pParameter);
  pJob->pList->RunLoad(*pJob);
  delete pJob;
  // The list may be gone from here on: only the named event is touched.
  HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, kThreadEndEvent);
  if (hEvent != nullptr) {
    SetEvent(hEvent);
    CloseHandle(hEvent);
  }
  return 0;
}

void CMessageList::FillRow(const CMapiMessage& message, const std::wstring& strNoRecipient,
                           const std::wstring& strNoSubject, MessageItem& item) {
  const std::wstring& strName = message.GetDisplayName();
  item.strName = strName.empty() ? strNoRecipient : strName;
  const std::wstring& strSubject = message.GetSubject();
  item.strSubject = strSubject.empty() ? strNoSubject : strSubject;
  item.strTime = message.GetTimeText();
  item.strAddress = message.GetSenderAddress();
  item.strClass = message.GetMessageClass();
  item.dwStatus = message.GetStatus();
  BoundRowTexts(item);
}

void CMessageList::RunLoad(const LoadJob& job) {
  m_mapi.SortContents(static_cast<ULONG>(job.nSortDirection), SortColumn(job.nSortKey));
  // The rows of the load before lend their texts' storage to the rows read now: a reload of a
  // large folder then makes and frees next to nothing per row, and leaves no heap of freed
  // pieces for the next load to sort through before its first page. What is left of them is
  // released at the end. Each row goes to the list as soon as it is read, moved rather than
  // copied.
  RowPublication publication;
  m_rows.TakeSetAside(publication);
  std::vector<MessageItem>& previous = publication.previous;
  const size_t nPage = job.nRowsPerPage > 0 ? static_cast<size_t>(job.nRowsPerPage) : 0;
  size_t nRead = 0;
  bool bUnreadTaken = false;
  MessageItem item;
  while (m_mapi.NextMessage(m_loadMessage, false)) {
    if (publication.nReused < previous.size()) item = std::move(previous[publication.nReused++]);
    // The reader's texts go to the row without a copy; it is opened anew for the next row.
    m_loadMessage.SwapRowTexts(item.strName, item.strSubject, item.strTime, item.strAddress,
                               item.strClass);
    if (item.strName.empty()) item.strName = job.strNoRecipient;
    if (item.strSubject.empty()) item.strSubject = job.strNoSubject;
    BoundRowTexts(item);
    item.dwStatus = m_loadMessage.GetStatus();
    item.dwFlags = static_cast<DWORD>(m_loadMessage.GetMessageFlags());
    item.nCount = 0;
    const CEntryID& id = m_loadMessage.GetEntryID();
    item.SetEntryID(id.Size(), id.Bytes());
    item.strTitle.clear();
    item.strDetail.clear();
    item.nSimIndex = m_loadMessage.GetSimIndex();
    ++nRead;
    m_rows.Publish(job.nLoad, &item, publication);
    if (nPage > 0 && nRead == nPage) {
      Post(UM_LIST_SHOW_ROWS, static_cast<WPARAM>(job.nLoad));
      TakeUnreadCount(job.nLoad);
      bUnreadTaken = true;
    }
    if (m_bStop.load()) break;
  }
  if (!publication.bStarted) m_rows.Publish(job.nLoad, nullptr, publication);
  bool bDamaged = m_mapi.ContentsDamaged();
  m_loadMessage.Close();
  // The rows read so far are shown; that the rest could not be read is told, once.
  if (bDamaged && !m_bDamageTold.exchange(true)) Post(UM_LIST_STORE_DAMAGED);
  if (!bUnreadTaken) TakeUnreadCount(job.nLoad);
  // A read-out table is dropped here rather than by the window's thread at the next reload
  // (dropping one of 100,000 rows takes a quarter of a second); a fresh one, unread, takes
  // its place for the sort orders.
  m_mapi.GetContentsTable();
  m_rows.SetItemCountFor(job.nLoad, static_cast<int>(nRead));
  // The count came from the rows read, which may differ from the table's.
  Post(UM_ITEMS_CHANGED);
  Post(UM_LIST_SHOW_ROWS, static_cast<WPARAM>(job.nLoad));
  previous.clear();
  m_bIdle = true;
  Post(UM_LIST_LOAD_ENDED, static_cast<WPARAM>(job.nLoad));
}

void CMessageList::TakeUnreadCount(LONG nLoad) {
  CMapiFolder* pFolder = m_mapi.GetCurrentFolder();
  LONG nUnread = pFolder != nullptr ? pFolder->GetUnreadCount() : 0;
  if (!m_rows.SetUnreadCountFor(nLoad, static_cast<int>(nUnread))) return;
  Post(UM_COUNTS_CHANGED);
}

void CMessageList::ShowRows(LONG nLoad) {
  if (nLoad != m_rows.LoadNumber()) return;  // a stopped load's late step
  if (m_bSlideRequest) {
    SetList(TRUE);
    COffscreenSurface* pIncoming = m_nSlideDirection == 1 ? m_pSlideFirst : m_pSlideSecond;
    if (pIncoming != nullptr && pIncoming->GetDC() != nullptr) PaintList(pIncoming->GetDC());
    m_bSlideRequest = FALSE;
    if (Parent() != nullptr) SetTimer(Parent(), ID_TIMER_SLIDE, SLIDE_PERIOD_MS, nullptr);
  } else {
    SetList(FALSE);
  }
  RepaintListArea();
}

void CMessageList::SortBy(int nKey) {
  int nDirection = nKey == m_nSortKey
                       ? (m_nSortDirection == SORT_DESCENDING ? SORT_ASCENDING : SORT_DESCENDING)
                       : SORT_DESCENDING;
  m_touch.Scroller().offset = 0.0f;
  m_touch.SetSelection(0);
  m_touch.StopGlide();
  // Only one load at a time; a load that does not stop leaves the order as it was.
  if (!StopLoad()) return;
  m_nSortKey = nKey;
  m_nSortDirection = nDirection;
  if (m_mapi.GetCurrentFolder() == nullptr || m_mapi.GetCurrentFolder()->GetContents() == nullptr)
    return;
  StartLoadThread();
}
