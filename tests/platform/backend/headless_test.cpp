// The headless backend on its own: virtual clock, injected input, frames, waking.
#include "platform/backend/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Stands for SDL, whose teardown on a dead X connection never ends: here it ends the process
// with a signal, so that a teardown that ran shows at once.
class StuckBackend : public HeadlessBackend {
 public:
  StuckBackend() : HeadlessBackend(240, 320, false) {}
  ~StuckBackend() override { std::abort(); }
};

// Xlib ends the program with exit() when the X server goes away; static destructors then run,
// and one that tore the backend down would never return.
TEST(BackendDeathTest, ExitWhileABackendIsAttachedEndsWithoutTearingItDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetBackend(std::make_unique<StuckBackend>());
        GetBackend()->NowMs();
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(Headless, ClockMovesOnlyWhenTold) {
  HeadlessBackend b(240, 320, false);
  EXPECT_EQ(b.NowMs(), 0u);
  b.AdvanceClock(25);
  EXPECT_EQ(b.NowMs(), 25u);
  InputEvent e;
  EXPECT_FALSE(b.WaitEvent(&e, 0));  // a zero timeout only polls
  EXPECT_EQ(b.NowMs(), 25u);
}

TEST(Headless, InjectedEventsComeOutInOrder) {
  HeadlessBackend b(240, 320, false);
  b.Inject(InputEvent{InputEvent::PenDown, 5, 6, 0, nullptr});
  b.Inject(InputEvent{InputEvent::KeyUp, 0, 0, 0x26, nullptr});
  InputEvent e;
  ASSERT_TRUE(b.WaitEvent(&e, 0));
  EXPECT_EQ(e.kind, InputEvent::PenDown);
  EXPECT_EQ(e.y, 6);
  ASSERT_TRUE(b.WaitEvent(&e, 0));
  EXPECT_EQ(e.key, 0x26);
  EXPECT_FALSE(b.HasPendingInput());
}

TEST(Headless, WakeFromAnotherThreadEndsAWait) {
  HeadlessBackend b(240, 320, false);
  std::thread waker([&] { b.Wake(); });
  InputEvent e;
  EXPECT_FALSE(b.WaitEvent(&e, 1000));  // the virtual clock stands still: only the wake ends it
  waker.join();
}

TEST(Headless, IdleHookRunsWhenThereIsNothingToTake) {
  HeadlessBackend b(240, 320, false);
  int calls = 0;
  b.SetIdleHook([&] {
    ++calls;
    b.AdvanceClock(1);
    return true;
  });
  InputEvent e;
  EXPECT_FALSE(b.WaitEvent(&e, 10));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(b.NowMs(), 1u);
}

TEST(Headless, KeepsTheLastFrame) {
  HeadlessBackend b(2, 2, false);
  const uint32_t pixels[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  b.Present(reinterpret_cast<const uint8_t*>(pixels), 2, 2, 8);
  int w, h;
  std::vector<uint32_t> frame = b.LastFrame(&w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(frame[3], 0xFF000004u);
  EXPECT_EQ(b.PresentCount(), 1);
  b.SetScreenSize(2, 1);
  EXPECT_EQ(b.ScreenHeight(), 1);
}

}  // namespace
