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
  // One drag through the list area and the glide it starts, on the virtual clock.
  void Scroll(int nStep) {
    int y = 300 - (nStep % 3) * 40;
    m_pList->OnPen(WM_LBUTTONDOWN, 120, y);
    for (int i = 1; i <= 6; ++i) m_pList->OnPen(WM_MOUSEMOVE, 120, y - i * 12);
    m_pList->OnPen(WM_LBUTTONUP, 120, y - 72);
    m_pScreen->Advance(3);
  }
};

// Every delivery from the other process shows, however fast they come, while the list is
// being dragged and glides.
TEST_F(MessageListReliabilityTest, TenThousandDeliveriesWhileScrollingAreAllShown) {
  constexpr int kDeliveries = 10000;
  OpenAccount(L"SMS");
  pid_t pid = StartHelper(HelperPath("message_list_helper"),
                          {"deliver", StorePath(), std::to_string(kDeliveries)}, nullptr, nullptr);
  ASSERT_GT(pid, 0);
  double slowestPumpMs = 0;
  int nStep = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    auto start = std::chrono::steady_clock::now();
    Scroll(nStep++);
    m_pScreen->PumpUntilIdle();
    slowestPumpMs =
        std::max(slowestPumpMs,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(InboxCount(), kDeliveries);
  EXPECT_TRUE(PumpUntil(
      [&] { return m_pList->RowCount() == kDeliveries && m_pList->ItemCount() == kDeliveries; },
      60000))
      << "rows " << m_pList->RowCount() << " items " << m_pList->ItemCount();
  EXPECT_EQ(m_pList->UnreadCount(), kDeliveries);
  EXPECT_EQ(m_pList->Touch().RowCount(), kDeliveries);
  std::vector<std::wstring> subjects = RowSubjects();
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(std::unique(subjects.begin(), subjects.end()), subjects.end());
  RecordProperty("slowest_pump_ms", static_cast<int>(slowestPumpMs));
  std::printf("slowest window-thread pass while delivering: %.1f ms over %d passes\n",
              slowestPumpMs, nStep);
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
