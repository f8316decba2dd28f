// The platform's executor as the window system offers it: work run in a thread's loop, and
// work run later by the virtual clock.
#include "platform/sys/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win/testing.h"

namespace {

// Note is static so that it fits a plain callback with a context pointer. The vector has no lock,
// so the work must run on the thread that reads it.
struct Runs {
  std::vector<DWORD> threads;  // the thread each run ran on
  static void Note(void* ctx) { static_cast<Runs*>(ctx)->threads.push_back(GetCurrentThreadId()); }
};

TEST(Executor, WorkForAThreadRunsInsideItsLoop) {
  HeadlessScreen screen;
  screen.PumpUntilIdle();
  Runs runs;
  DWORD self = GetCurrentThreadId();
  std::atomic<bool> accepted{false};
  std::thread other([&] { accepted = PlatformRunOnThread(self, &Runs::Note, &runs); });
  // Joined before this thread pumps again, so the call has to return without waiting for the work
  // to run.
  other.join();
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(runs.threads.empty());  // not before the loop runs
  screen.PumpUntilIdle();
  EXPECT_EQ(runs.threads, std::vector<DWORD>{self});
}

// The other thread never pumps messages and has already ended when its id is used. The refusal
// must also leave nothing queued, which the pump afterwards checks.
TEST(Executor, AThreadWithoutALoopIsRefused) {
  HeadlessScreen screen;
  Runs runs;
  std::atomic<DWORD> loopless{0};
  std::thread other([&] { loopless = GetCurrentThreadId(); });
  other.join();
  EXPECT_FALSE(PlatformRunOnThread(loopless, &Runs::Note, &runs));
  screen.PumpUntilIdle();
  EXPECT_TRUE(runs.threads.empty());
}

TEST(Executor, WorkForLaterRunsOnceWhenTheClockHasPassedItsTime) {
  HeadlessScreen screen;
  Runs runs;
  UINT_PTR run = PlatformRunAfter(40, &Runs::Note, &runs);
  ASSERT_NE(run, 0u);
  // One millisecond short of the 40 asked for; the next step reaches it exactly.
  screen.Advance(39);
  EXPECT_TRUE(runs.threads.empty());
  screen.Advance(1);
  EXPECT_EQ(runs.threads, std::vector<DWORD>{GetCurrentThreadId()});
  screen.Advance(200);
  EXPECT_EQ(runs.threads.size(), 1u);
  EXPECT_FALSE(PlatformCancelRun(run));  // it has run
}

TEST(Executor, CancelledWorkNeverRuns) {
  HeadlessScreen screen;
  Runs runs;
  UINT_PTR first = PlatformRunAfter(10, &Runs::Note, &runs);
  UINT_PTR second = PlatformRunAfter(20, &Runs::Note, &runs);
  EXPECT_NE(first, second);
  EXPECT_TRUE(PlatformCancelRun(first));
  EXPECT_FALSE(PlatformCancelRun(first));
  // At 15 the cancelled run's time of 10 has passed and the second's has not; five more reach 20,
  // so the single run is the second.
  screen.Advance(15);
  EXPECT_TRUE(runs.threads.empty());
  screen.Advance(5);
  EXPECT_EQ(runs.threads.size(), 1u);
}

}  // namespace
