/*
 * Runs a real CMessageList on a headless screen, with a host window that logs each private message
 * before passing it to the list. A load runs on its own thread, so a test starts one, waits until
 * the list is idle, and then pumps the window queue to carry out the steps posted meanwhile. The
 * window procedure reaches the list through file-level variables, and the list works on the
 * process-wide inbox context; set-up and teardown reset both. Store changes made by a test come
 * back to the list as notifications, for which PumpUntil waits.
 */
#include "tests/app/list/message_list_fixture.h"

#include <chrono>
#include <thread>

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "platform/sys/sync.h"
#include "platform/win/shellui/msgbox.h"

namespace {

// Null while no list exists, so messages sent during window creation are logged but go no further.
CMessageList* g_pList = nullptr;
std::vector<UINT> g_posted;

LRESULT HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg >= WM_USER) {
    // Logged before the list handles it, so whatever the list posts while handling it comes later
    // in the record.
    g_posted.push_back(uMsg);
    if (g_pList != nullptr && g_pList->OnListMessage(uMsg, wParam, lParam)) return 0;
    return 0;
  }
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void ResetContext() {
  CInboxContext& context = GetInboxContext();
  context.nAccountIndex = 0;
  context.nFolderIndex = 0;
  ClearFolderTree(&context.folderTree);
  context.strAccountName.clear();
  context.strFolderName.clear();
  context.accountRows.clear();
  context.folderEntryID.Clear();
}

}  // namespace

std::vector<AskedQuestion> MessageListTest::s_questions;
int MessageListTest::s_nAnswer = IDYES;

int MessageListTest::Answer(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  s_questions.push_back({text, caption, type});
  return s_nAnswer;
}

void MessageListTest::SetUp() {
  StoreTest::SetUp();
  ResetContext();
  s_questions.clear();
  s_nAnswer = IDYES;
  g_posted.clear();
  SetMessageListMessageBox(&MessageListTest::Answer);
  m_pScreen = std::make_unique<HeadlessScreen>(240, 400);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &HostProc;
  wc.lpszClassName = L"MessageListTestHost";
  RegisterClassW(&wc);
  m_hWnd = CreateWindowW(L"MessageListTestHost", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr, nullptr,
                         nullptr, nullptr);
  ASSERT_NE(m_hWnd, nullptr);
  m_pList = std::make_unique<CMessageList>();
  g_pList = m_pList.get();
  CListTouch& touch = m_pList->Touch();
  touch.SetParentWindow(m_hWnd);
  // Five rows of 59 pixels make 295, so the area runs from 53 to 348 and holds whole rows only.
  touch.SetListArea(RECT{0, 53, 240, 53 + kRowsPerPage * 59});
  touch.SetRowHeight(59);
  touch.EnableScrolling(TRUE);
  m_pList->SetList(TRUE);
  m_pScreen->PumpUntilIdle();
}

void MessageListTest::TearDown() {
  SetMessageListMessageBox(nullptr);
  // Cleared before the list is destroyed, so a message arriving during its destruction is not
  // handed to it.
  g_pList = nullptr;
  m_pList.reset();
  m_pScreen.reset();
  UnregisterClassW(L"MessageListTestHost", nullptr);
  ResetContext();
  StoreTest::TearDown();
}

void MessageListTest::OpenAccount(const std::wstring& strName) {
  CInboxContext& context = GetInboxContext();
  context.accountRows.clear();
  ASSERT_TRUE(m_pList->LoadAccounts());
  // FindCurrentAccount takes no argument, so the wanted name must be in the context before it is
  // called.
  context.strAccountName = strName;
  m_pList->FindCurrentAccount();
  m_pList->SetAccountMode(FALSE);
  ASSERT_TRUE(m_pList->Reload(TRUE, FALSE));
  ASSERT_TRUE(m_pList->WatchStore());
  FinishLoad();
}

void MessageListTest::FinishLoad() {
  HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, L"InboxThreadEnd");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The 50 ms limit on each wait makes the loop look at the idle flag again, so a signal given
  // before this event was opened cannot hang it.
  while (!m_pList->IsIdle() && std::chrono::steady_clock::now() < deadline)
    WaitForSingleObject(hEvent, 50);
  CloseHandle(hEvent);
  ASSERT_TRUE(m_pList->IsIdle());
  m_pScreen->PumpUntilIdle();
}

bool MessageListTest::PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    m_pScreen->PumpUntilIdle();
    // The predicate is asked only while no load runs, and before the deadline is checked, so even
    // a timeout of zero gives it one try.
    if (m_pList->IsIdle() && pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waiting for another thread's delivery, not for time to pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int MessageListTest::Posted(UINT uMsg) const {
  int n = 0;
  for (UINT u : g_posted) n += u == uMsg ? 1 : 0;
  return n;
}

std::vector<UINT> MessageListTest::PostedOfList() const {
  std::vector<UINT> out;
  for (UINT u : g_posted)
    if (u != UM_LIST_SHOW_ROWS && u != UM_LIST_ROWS_CHANGED && u != UM_LIST_NOTIFY &&
        u != UM_LIST_LOAD_ENDED)
      out.push_back(u);
  return out;
}

void MessageListTest::ClearPosted() {
  g_posted.clear();
}

std::vector<std::wstring> MessageListTest::RowSubjects() const {
  std::vector<std::wstring> out;
  MessageItem item;
  // GetRow fails past the last row, which ends the loop; an empty list gives an empty vector.
  for (int i = 0; m_pList->GetRow(i, item); ++i) out.push_back(item.strSubject);
  return out;
}

CEntryID MessageListTest::AddSms(const std::wstring& strSubject, int nMinute, ULONG ulFlags,
                                 const std::wstring& strFrom) {
  TestMessage msg;
  msg.strSubject = strSubject;
  msg.strSenderName = strFrom;
  msg.strSenderAddress = L"+4912345";
  msg.ulFlags = ulFlags;
  msg.bHasDeliveryTime = true;
  // Only the minute differs between messages, so it sets their order: minute 11 is newer than
  // minute 0. It must stay within 0 to 59.
  msg.ftDelivery = UtcFileTime(2008, 10, 21, 9, nMinute, 0);
  return AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
}

void MessageListTest::MoveMessage(const CEntryID& id, ULONG ulFromTag, ULONG ulToTag) {
  IMAPIFolder* pFrom = OpenSpecialFolder(L"SMS", ulFromTag);
  IMAPIFolder* pTo = OpenSpecialFolder(L"SMS", ulToTag);
  ASSERT_NE(pFrom, nullptr);
  ASSERT_NE(pTo, nullptr);
  SBinary entry = {id.Size(), const_cast<BYTE*>(id.Bytes())};
  ENTRYLIST list = {1, &entry};
  EXPECT_EQ(pFrom->CopyMessages(&list, nullptr, pTo, 0, nullptr, MESSAGE_MOVE), S_OK);
  pFrom->Release();
  pTo->Release();
}

void MessageListTest::DeleteMessage(const CEntryID& id, ULONG ulFolderTag) {
  IMAPIFolder* pFolder = OpenSpecialFolder(L"SMS", ulFolderTag);
  ASSERT_NE(pFolder, nullptr);
  SBinary entry = {id.Size(), const_cast<BYTE*>(id.Bytes())};
  ENTRYLIST list = {1, &entry};
  // Compared with S_OK because a partial completion in MAPI is a warning code, which a plain
  // success check would let through.
  EXPECT_EQ(pFolder->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  pFolder->Release();
}
