// The engine on a real window: its ticks come from the window's timers on the virtual clock,
// and the demo list paints where the engine has moved the rows.
#include <gtest/gtest.h>

#include "app/scroll/demo/scroll_demo_list.h"
#include "platform/win/testing.h"

namespace {

constexpr int kTop = 26;  // the work area's top on the screen

TEST(ScrollWindow, TicksComeEveryTimerPeriodOfTheHost) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    UINT uPeriod;
  };
  const Case kCases[] = {{"folder dropdown", FolderDropdownScrollParams, 10},
                         {"folder dialog", FolderDialogScrollParams, 10},
                         {"message list", MessageListScrollParams, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    HeadlessScreen screen(240, 400);
    CScrollDemoList list(c.pfnParams(), {40, 50, 0, FALSE});
    ASSERT_NE(list.Create(nullptr, {0, kTop, 240, kTop + 300}, nullptr), nullptr);
    screen.PumpUntilIdle();
    CKineticScroller& s = list.Scroller();
    screen.PenDown(100, kTop + 200);
    screen.PenMove(100, kTop + 180);
    screen.PenMove(100, kTop + 160);
    screen.PenUp(100, kTop + 160);
    ASSERT_FLOAT_EQ(s.offset, -40.0f);
    for (int nTick = 1; nTick <= 3; ++nTick) {
      const float fBefore = s.offset;
      screen.Advance(c.uPeriod - 1);
      EXPECT_EQ(s.offset, fBefore) << "tick " << nTick;
      screen.Advance(1);
      EXPECT_LT(s.offset, fBefore) << "tick " << nTick;
    }
  }
}

TEST(ScrollWindow, DemoListPaintsTheRowsWhereTheEngineMovedThem) {
  HeadlessScreen screen(240, 400);
  CScrollDemoList list(FolderDialogScrollParams(), {30, 50, 0, FALSE});
  ASSERT_NE(list.Create(nullptr, {0, kTop, 240, kTop + 300}, nullptr), nullptr);
  screen.PumpUntilIdle();
  CKineticScroller& s = list.Scroller();
  // The press focuses row 1; lifting it leaves the focused look.
  screen.Tap(100, kTop + 75);
  ASSERT_EQ(s.selection, 1);
  const COLORREF kSelected = RGB(40, 90, 200);
  EXPECT_EQ(screen.Pixel(100, kTop + 50), kSelected);
  EXPECT_EQ(screen.Pixel(100, kTop + 99), kSelected);
  EXPECT_NE(screen.Pixel(100, kTop + 100), kSelected);
  // Pressed, the row shows the pressed look; dragged 30 px up, the rows follow the finger and
  // the row keeps the focused look.
  screen.PenDown(100, kTop + 75);
  EXPECT_EQ(screen.Pixel(100, kTop + 75), RGB(10, 40, 120));
  screen.PenMove(100, kTop + 60);
  screen.PenMove(100, kTop + 45);
  EXPECT_EQ(screen.Pixel(100, kTop + 20), kSelected);
  EXPECT_EQ(screen.Pixel(100, kTop + 69), kSelected);
  EXPECT_NE(screen.Pixel(100, kTop + 70), kSelected);
  screen.PenUp(100, kTop + 45);
}

}  // namespace

namespace {

TEST(ScrollWindow, ActivationSettlesAListLeftBeyondAnEnd) {
  HeadlessScreen screen(240, 400);
  CScrollDemoList other(FolderDialogScrollParams(), {3, 50, 0, FALSE});
  CScrollDemoList list(FolderDialogScrollParams(), {30, 50, 0, FALSE});
  ASSERT_NE(list.Create(nullptr, {0, kTop, 240, kTop + 300}, nullptr), nullptr);
  ASSERT_NE(other.Create(nullptr, {0, kTop, 240, kTop + 100}, nullptr), nullptr);
  SetActiveWindow(list.m_hWnd);
  screen.PumpUntilIdle();
  CKineticScroller& s = list.Scroller();
  s.offset = 40.0f;
  // Losing the activation settles nothing; gaining it eases the list back.
  SetActiveWindow(other.m_hWnd);
  screen.PumpUntilIdle();
  EXPECT_EQ(s.RunningTimer(), 0u);
  SetActiveWindow(list.m_hWnd);
  screen.PumpUntilIdle();
  EXPECT_EQ(s.RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  screen.Advance(10);
  EXPECT_FLOAT_EQ(s.offset, 32.0f);
  screen.Advance(200);
  EXPECT_EQ(s.offset, 0.0f);
}

}  // namespace
