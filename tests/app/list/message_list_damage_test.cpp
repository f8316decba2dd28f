// A store that cannot be opened - damaged, missing one of its tables, another program's file,
// made by a newer version - is told in a message box with its reason when the list starts,
// and damage a load meets later is told too, instead of showing as an empty folder; a store
// that is only missing is made and asks nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/ui_messages.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/debug.h"
#include "platform/sys/sync.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/testing.h"
#include "tests/support/store_page_damage.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_process.h"

namespace {

std::vector<std::wstring> g_boxes;

int RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT type) {
  g_boxes.push_back(text);
  EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  return IDOK;
}

TEST(MessageListDamageTest, ADamagedStoreIsToldInAMessageBoxOnce) {
  std::string dir = NewTestFolder("morvane-list-damage");
  std::string path = dir + "/store.db";
  HeadlessScreen screen(240, 400);
  SetMessageListMessageBox(&RecordBox);
  PlatformSetDebugSink([](const std::wstring&) {});
  {
    // Made and closed again, then cut short: its pages past the first are gone.
    PlatformSetStorePath(path.c_str());
    { CMessageList list; }
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    g_boxes.clear();
    CMessageList list;
    list.InitListResources();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0],
              L"The message store is damaged: " + std::wstring(path.begin(), path.end()));
  }
  {
    // A store that is missing is made: nothing to tell.
    PlatformSetStorePath((dir + "/new.db").c_str());
    g_boxes.clear();
    CMessageList list;
    list.InitListResources();
    EXPECT_TRUE(g_boxes.empty());
  }
  PlatformSetStorePath(nullptr);
  PlatformSetDebugSink(nullptr);
  SetMessageListMessageBox(nullptr);
}

void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

struct RefusedCase {
  const char* name;
  // Makes the file at the path: from a fresh store when bFromStore is set.
  bool bFromStore;
  const char* sql;          // run on it; null: the file holds text
  const wchar_t* szReason;  // the box's text before ": PATH"
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class MessageListRefusedStoreTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MessageListRefusedStoreTest, TheReasonIsToldInAMessageBox) {
  const RefusedCase& c = GetParam();
  std::string path = NewTestFolder("morvane-list-refused") + "/store.db";
  HeadlessScreen screen(240, 400);
  SetMessageListMessageBox(&RecordBox);
  PlatformSetDebugSink([](const std::wstring&) {});
  PlatformSetStorePath(path.c_str());
  if (c.bFromStore) {
    { CMessageList made; }
  } else if (c.sql == nullptr) {
    std::ofstream(path) << "my notes";
  }
  if (c.sql != nullptr) Sql(path, c.sql);
  g_boxes.clear();
  {
    CMessageList list;
    list.InitListResources();
  }
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], std::wstring(c.szReason) + L": " + std::wstring(path.begin(), path.end()));
  PlatformSetStorePath(nullptr);
  PlatformSetDebugSink(nullptr);
  SetMessageListMessageBox(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, MessageListRefusedStoreTest,
    ::testing::Values(RefusedCase{"ForeignFile", false, nullptr, L"Not a Morvane message store"},
                      RefusedCase{"ForeignDatabase", false,
                                  "CREATE TABLE notes(x); INSERT INTO notes VALUES(1)",
                                  L"Not a Morvane message store"},
                      RefusedCase{"Newer", true, "PRAGMA user_version = 999",
                                  L"The message store was made by a newer version"},
                      RefusedCase{"MissingTable", true, "DROP TABLE messages",
                                  L"The message store is damaged (its table messages is missing)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

CMessageList* g_pHostedList = nullptr;

LRESULT HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg >= UM_LIST_FIRST && uMsg <= UM_LIST_LAST && g_pHostedList != nullptr &&
      g_pHostedList->OnListMessage(uMsg, wParam, lParam))
    return 0;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Fills the store with morvane-store in a process of its own, so that no connection of this
// one holds the file's pages when they are overwritten.
void BulkDeliver(const std::string& path, int nMessages) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fdNull = open("/dev/null", O_WRONLY);
    dup2(fdNull, 1);
    dup2(fdNull, 2);
    ExecTool(StoreToolPath(),
             {"--store", path, "bulk-deliver", "SMS", "Inbox", std::to_string(nMessages)});
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

void WaitIdle(CMessageList& list, HeadlessScreen& screen) {
  HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, L"InboxThreadEnd");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!list.IsIdle() && std::chrono::steady_clock::now() < deadline)
    WaitForSingleObject(hEvent, 50);
  CloseHandle(hEvent);
  ASSERT_TRUE(list.IsIdle());
  screen.PumpUntilIdle();
}

// A page of the messages table overwritten after the start: the load shows what it could
// read, and the window's thread asks the box once, not at every reload.
TEST(MessageListDamageTest, DamageMetByALoadIsToldInAMessageBoxOnce) {
  std::string dir = NewTestFolder("morvane-list-damage-load");
  std::string path = dir + "/store.db";
  constexpr int kMessages = 400;
  BulkDeliver(path, kMessages);
  DamageMessagesPage(path);

  std::mutex debugLock;  // the load thread tells the damage on the debug output
  std::vector<std::wstring> debugLines;
  PlatformSetDebugSink([&](const std::wstring& line) {
    std::lock_guard<std::mutex> guard(debugLock);
    debugLines.push_back(line);
  });
  PlatformSetStorePath(path.c_str());
  HeadlessScreen screen(240, 400);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &HostProc;
  wc.lpszClassName = L"MessageListDamageHost";
  RegisterClassW(&wc);
  HWND hWnd = CreateWindowW(L"MessageListDamageHost", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(hWnd, nullptr);
  int nBoxes = 0;
  screen.SetIdleHook([&] {
    if (FindWindowW(nullptr, L"Inbox") == nullptr) return false;
    ++nBoxes;
    screen.InjectKey(VK_RETURN);
    return true;
  });
  {
    CMessageList list;
    g_pHostedList = &list;
    CListTouch& touch = list.Touch();
    touch.SetParentWindow(hWnd);
    touch.SetListArea(RECT{0, 53, 240, 53 + 5 * 59});
    touch.SetRowHeight(59);
    list.SetList(TRUE);
    list.InitListResources();
    EXPECT_EQ(nBoxes, 0);  // the store opened: the damage lies further in
    GetInboxContext().strAccountName = L"SMS";
    list.FindCurrentAccount();
    list.SetAccountMode(FALSE);
    for (int nLoad = 0; nLoad < 2; ++nLoad) {
      ASSERT_TRUE(list.Reload(nLoad == 0 ? TRUE : FALSE, FALSE));
      WaitIdle(list, screen);
      EXPECT_EQ(nBoxes, 1) << "load " << nLoad;
      EXPECT_LT(list.RowCount(), kMessages);
    }
    g_pHostedList = nullptr;
  }
  bool bToldOnDebug = false;
  for (const std::wstring& line : debugLines)
    bToldOnDebug = bToldOnDebug || line.find(L"the message store is damaged") != std::wstring::npos;
  EXPECT_TRUE(bToldOnDebug);
  screen.SetIdleHook(nullptr);
  DestroyWindow(hWnd);
  UnregisterClassW(L"MessageListDamageHost", nullptr);
  CInboxContext& context = GetInboxContext();
  ClearFolderTree(&context.folderTree);
  context.accountRows.clear();
  context.strAccountName.clear();
  context.strFolderName.clear();
  context.folderEntryID.Clear();
  context.nAccountIndex = 0;
  context.nFolderIndex = 0;
  PlatformSetStorePath(nullptr);
  PlatformSetDebugSink(nullptr);
}

}  // namespace
