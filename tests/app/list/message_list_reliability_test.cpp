// The list under load from outside: many deliveries from another process while it scrolls,
// and a process running the list killed at random moments while it loads and mends rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "app/resources/ui_messages.h"
#include "tests/app/list/message_list_fixture.h"
#include "tests/support/process.h"

namespace {

class MessageListReliabilityTest : public MessageListTest {
 protected:
  using Clock = std::chrono::steady_clock;
  std::string StorePath() { return m_dir + "/store.db"; }
  int InboxCount() {
    IMAPIFolder* pFolder = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
    int n = CountMessages(pFolder);
    pFolder->Release();
    return n;
  }
  std::string IntegrityCheck() {
    sqlite3* db = nullptr;
    std::string answer;
    if (sqlite3_open_v2(StorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW)
        answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return answer;
  }
  // The window thread's passes, each timed: one message taken from the queue (with the
  // store's callbacks that run before it) and handled. A frame is composed only when the queue
  // is empty, so the longest drain is the longest a frame waited.
  void TimedPump() {
    MSG msg;
    auto drainStart = Clock::now();
    for (;;) {
      auto start = Clock::now();
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      Took(start);
    }
    m_slowestDrainMs = std::max(m_slowestDrainMs, MsSince(drainStart));
  }
  void Took(Clock::time_point start) {
    double ms = MsSince(start);
    m_slowestPassMs = std::max(m_slowestPassMs, ms);
    ++m_nPasses;
    if (ms > kFrameMs) ++m_nLongPasses;
  }
  static double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // One drag through the list area and the glide it starts, on the virtual clock.
  void Scroll(int nStep) {
    int y = 300 - (nStep % 3) * 40;
    auto pen = [&](UINT uMsg, int yAt) {
      auto start = Clock::now();
      m_pList->OnPen(uMsg, 120, yAt);
      Took(start);
      TimedPump();
    };
    pen(WM_LBUTTONDOWN, y);
    for (int i = 1; i <= 6; ++i) pen(WM_MOUSEMOVE, y - i * 12);
    pen(WM_LBUTTONUP, y - 72);
    for (int i = 0; i < 3; ++i) {
      m_pScreen->Backend()->AdvanceClock(1);
      TimedPump();
    }
  }
  void Report(const char* szWhat, double workedOffMs) {
    RecordProperty("longest_pass_ms", static_cast<int>(m_slowestPassMs));
    RecordProperty("longest_frame_wait_ms", static_cast<int>(m_slowestDrainMs));
    RecordProperty("worked_off_ms", static_cast<int>(workedOffMs));
    std::printf(
        "%s: longest window-thread pass %.1f ms (%ld of %ld over %.0f ms), longest wait for a "
        "frame %.1f ms, all worked off after %.0f ms\n",
        szWhat, m_slowestPassMs, m_nLongPasses, m_nPasses, kFrameMs, m_slowestDrainMs, workedOffMs);
  }

  static constexpr double kFrameMs = 16.0;
  double m_slowestPassMs = 0;
  double m_slowestDrainMs = 0;
  long m_nPasses = 0;
  long m_nLongPasses = 0;
};

// Every delivery from the other process shows, however fast they come, while the list is
// being dragged and glides.
TEST_F(MessageListReliabilityTest, TenThousandDeliveriesWhileScrollingAreAllShown) {
  constexpr int kDeliveries = 10000;
  OpenAccount(L"SMS");
  pid_t pid = StartHelper(HelperPath("message_list_helper"),
                          {"deliver", StorePath(), std::to_string(kDeliveries)}, nullptr, nullptr);
  ASSERT_GT(pid, 0);
  int nStep = 0;
  int status = 0;
  auto start = Clock::now();
  while (waitpid(pid, &status, WNOHANG) == 0) Scroll(nStep++);
  auto delivered = Clock::now();
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(InboxCount(), kDeliveries);
  // The rest of the backlog is worked off while the list keeps gliding.
  auto allShown = [&] {
    return m_pList->IsIdle() && m_pList->RowCount() == kDeliveries &&
           m_pList->ItemCount() == kDeliveries;
  };
  while (!allShown() && Clock::now() - start < std::chrono::seconds(60)) {
    Scroll(nStep++);
    // Waiting for the load thread, not for time to pass.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double workedOffMs = MsSince(start);
  std::printf("all 10000 shown %.0f ms after the last delivery\n", MsSince(delivered));
  EXPECT_TRUE(PumpUntil(allShown, 1000))
      << "rows " << m_pList->RowCount() << " items " << m_pList->ItemCount();
  EXPECT_EQ(m_pList->UnreadCount(), kDeliveries);
  EXPECT_EQ(m_pList->Touch().RowCount(), kDeliveries);
  std::vector<std::wstring> subjects = RowSubjects();
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(std::unique(subjects.begin(), subjects.end()), subjects.end());
  Report("10000 deliveries", workedOffMs);
}

// A burst of changes made while the window's thread was busy elsewhere (thousands of
// notifications waiting at once) is worked off in slices: every row is mended or removed.
TEST_F(MessageListReliabilityTest, ABacklogOfChangesIsWorkedOffInSlicesAndNothingIsMissed) {
  constexpr int kMessages = 3000;
  constexpr int kDeleted = 1000;
  std::vector<CEntryID> ids;
  for (int i = 0; i < kMessages; ++i) ids.push_back(AddSms(L"burst " + std::to_wstring(i), i % 60));
  OpenAccount(L"SMS");
  ASSERT_EQ(m_pList->RowCount(), kMessages);
  // Nothing is pumped meanwhile: the notifications queue up.
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  for (int i = kDeleted; i < kMessages; ++i)
    ASSERT_EQ(MarkReadWithSubject(ids[i], L"mended " + std::to_wstring(i)), S_OK);
  std::vector<SBinary> entries;
  for (int i = 0; i < kDeleted; ++i)
    entries.push_back({ids[i].Size(), const_cast<BYTE*>(ids[i].Bytes())});
  ENTRYLIST list = {static_cast<ULONG>(entries.size()), entries.data()};
  ASSERT_EQ(pInbox->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  pInbox->Release();
  auto allDone = [&] {
    MessageItem last;
    return m_pList->RowCount() == kMessages - kDeleted && m_pList->UnreadCount() == 0 &&
           m_pList->GetRow(kMessages - kDeleted - 1, last) &&
           last.strSubject.rfind(L"mended", 0) == 0;
  };
  int nStep = 0;
  auto start = Clock::now();
  while (!allDone() && Clock::now() - start < std::chrono::seconds(60)) {
    Scroll(nStep++);
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // the watcher's reads
  }
  double workedOffMs = MsSince(start);
  ASSERT_TRUE(PumpUntil(allDone, 1000));
  EXPECT_EQ(m_pList->ItemCount(), kMessages - kDeleted);
  MessageItem item;
  for (int i = 0; m_pList->GetRow(i, item); ++i) {
    ASSERT_EQ(item.strSubject.rfind(L"mended ", 0), 0u) << i;
    ASSERT_NE(item.dwFlags & MSGFLAG_READ, 0u) << i;
  }
  Report("2000 mends and 1000 deletions", workedOffMs);
}

// kill -9 of a process whose list loads and mends rows: the store stays sound and the next
// start shows every message.
TEST_F(MessageListReliabilityTest, KillingTheListMidLoadLeavesASoundStore) {
  constexpr int kMessages = 400;
  for (int i = 0; i < kMessages; ++i) AddSms(L"kept " + std::to_wstring(i), i % 60, i % 2);
  const char* szRuns = std::getenv("MORVANE_KILL_RUNS");
  int nRuns = szRuns != nullptr ? std::atoi(szRuns) : 20;
  std::mt19937 random(12345u + static_cast<unsigned>(nRuns));
  std::uniform_int_distribution<int> delayMs(0, 120);
  for (int run = 0; run < nRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    int fromChild = -1;
    pid_t pid = StartHelper(HelperPath("message_list_helper"), {"run-list", StorePath()}, nullptr,
                            &fromChild);
    ASSERT_GT(pid, 0);
    char ready[8] = {0};
    ASSERT_GT(read(fromChild, ready, sizeof ready - 1), 0);  // the list is up and loading
    // A random moment in the middle of its work, in real time as a crash would come.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fromChild);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(IntegrityCheck(), "ok");
    ASSERT_EQ(InboxCount(), kMessages);
  }
  // The next start shows every message.
  OpenAccount(L"SMS");
  EXPECT_EQ(m_pList->RowCount(), kMessages);
  EXPECT_EQ(m_pList->ItemCount(), kMessages);
}

}  // namespace
