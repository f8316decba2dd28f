// Timers on the virtual clock.
#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "tests/support/recorder.h"

namespace {

// Sets timers on a recorder window, moves the clock by exact amounts and counts the WM_TIMER
// messages that arrive. The parameterised cases expect the advance divided by the period, rounded
// down. The separate tests cover replacing, killing, two periods side by side, a late pump and a
// callback. Advance moves time and delivers what fell due, while AdvanceClock only moves time and
// leaves delivery to a later pump.
struct TimerCase {
  UINT period;
  uint32_t advanceMs;
  size_t ticks;
};

class TimerCount : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerCount, FiresExactlyOncePerPeriod) {
  HeadlessScreen screen;
  Recorder rec;
  HWND hwnd = rec.Create();
  screen.PumpUntilIdle();
  SetTimer(hwnd, 333, GetParam().period, nullptr);
  screen.Advance(GetParam().advanceMs);
  auto ticks = rec.Of(WM_TIMER, hwnd);
  EXPECT_EQ(ticks.size(), GetParam().ticks);
  for (const Received& r : ticks) EXPECT_EQ(r.wParam, 333u);
}

// The first tick comes one full period after SetTimer: period 11 over 100 ms ticks 9 times, the
// last at 99, and period 7 over 6 ms not at all.
INSTANTIATE_TEST_SUITE_P(Periods, TimerCount,
                         ::testing::Values(TimerCase{10, 100, 10}, TimerCase{1, 50, 50},
                                           TimerCase{11, 100, 9}, TimerCase{7, 6, 0}));

TEST(Timer, SettingTheSameIdAgainReplacesItAndKillStopsIt) {
  HeadlessScreen screen;
  Recorder rec;
  HWND hwnd = rec.Create();
  SetTimer(hwnd, 1, 10, nullptr);
  screen.Advance(5);
  SetTimer(hwnd, 1, 20, nullptr);  // restarts with the new period
  // The clock is now at 24. The replacement, set at 5, is due at 25, and the old timer's tick at
  // 10 must not have come.
  screen.Advance(19);
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 0u);
  screen.Advance(1);
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 1u);
  EXPECT_TRUE(KillTimer(hwnd, 1));
  screen.Advance(100);
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 1u);
  EXPECT_FALSE(KillTimer(hwnd, 1));
}

TEST(Timer, TwoTimersOfOneWindowKeepTheirOwnPeriods) {
  HeadlessScreen screen;
  Recorder rec;
  HWND hwnd = rec.Create();
  SetTimer(hwnd, 335, 10, nullptr);
  SetTimer(hwnd, 339, 11, nullptr);
  screen.Advance(110);
  size_t a = 0, b = 0;
  for (const Received& r : rec.Of(WM_TIMER)) (r.wParam == 335 ? a : b)++;
  EXPECT_EQ(a, 11u);
  EXPECT_EQ(b, 10u);
}

TEST(Timer, ABusyThreadGetsOneTickNotABurst) {
  HeadlessScreen screen;
  Recorder rec;
  HWND hwnd = rec.Create();
  SetTimer(hwnd, 1, 10, nullptr);
  // Ten periods pass without a pump, yet the missed ticks collapse into one WM_TIMER.
  screen.Backend()->AdvanceClock(100);
  screen.PumpUntilIdle();
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 1u);
  screen.Advance(10);
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 2u);
}

TEST(Timer, TimerProcIsCalledInsteadOfTheWindow) {
  HeadlessScreen screen;
  Recorder rec;
  HWND hwnd = rec.Create();
  static int calls;
  calls = 0;
  SetTimer(hwnd, 2, 5, [](HWND, UINT, UINT_PTR id, DWORD) { calls += int(id); });
  screen.Advance(10);
  // The ticks at 5 and 10 each add the id 2.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 0u);
}

}  // namespace
