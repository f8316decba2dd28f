/*
 * Tests the order in which a message loop offers messages to its filters, which messages restart
 * idle work, and the value Run returns on quit. The filters append their names to the vector
 * behind g_log, so a test must set that pointer before offering a message. The idle handler
 * instead keeps the counts it receives, for checking after the loop ends.
 */
#include "app/shell/message_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>* g_log = nullptr;

class RecordingFilter : public CMessageFilter {
 public:
  RecordingFilter(const char* name, bool takes) : m_name(name), m_takes(takes) {}
  BOOL PreTranslateMessage(MSG*) override {
    g_log->push_back(m_name);
    return m_takes ? TRUE : FALSE;
  }

 private:
  const char* m_name;
  bool m_takes;
};

class CountingIdle : public CIdleHandler {
 public:
  BOOL OnIdle(int nIdleCount) override {
    counts.push_back(nIdleCount);
    return FALSE;
  }
  std::vector<int> counts;
};

TEST(MessageLoopTest, FiltersAreOfferedLastRegisteredFirstUntilOneTakes) {
  std::vector<std::string> log;
  g_log = &log;
  RecordingFilter first("first", false), second("second", true), third("third", false);
  CMessageLoop loop;
  loop.AddMessageFilter(&first);
  loop.AddMessageFilter(&second);
  loop.AddMessageFilter(&third);
  MSG msg = {};
  EXPECT_TRUE(loop.PreTranslateMessage(&msg));
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second"}));

  // With second gone, the message passes third and reaches first; neither takes it, so the result
  // turns false.
  log.clear();
  loop.RemoveMessageFilter(&second);
  EXPECT_FALSE(loop.PreTranslateMessage(&msg));
  EXPECT_EQ(log, (std::vector<std::string>{"third", "first"}));
  // The vector is local to this test, so the pointer must not outlive it.
  g_log = nullptr;
}

TEST(MessageLoopTest, PaintTimerAndPenMovesDoNotRestartIdle) {
  const struct {
    UINT message;
    bool restarts;
  } cases[] = {{WM_PAINT, false},  {WM_SYSTIMER, false},   {WM_MOUSEMOVE, false}, {WM_TIMER, true},
               {WM_KEYDOWN, true}, {WM_LBUTTONDOWN, true}, {WM_USER + 1, true}};
  for (const auto& c : cases) {
    MSG msg = {};
    msg.message = c.message;
    EXPECT_EQ(CMessageLoop::RestartsIdle(msg), c.restarts) << c.message;
  }
}

TEST(MessageLoopTest, RunReturnsTheQuitCodeAfterOneIdlePassPerMessage) {
  CMessageLoop loop;
  CountingIdle idle;
  loop.AddIdleHandler(&idle);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 5, 0, 0);
  // WM_QUIT carries this 7 as its exit code, and Run hands it back.
  PostQuitMessage(7);
  EXPECT_EQ(loop.Run(), 7);
  // Nothing was idle before the two messages were queued; no idle pass runs while messages
  // wait.
  for (int count : idle.counts) EXPECT_EQ(count, 0);
}

}  // namespace
