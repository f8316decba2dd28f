// What the engine does to its host's timers, seen without a window system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/app/scroll/recording_timers.h"
#include "tests/app/scroll/scroll_rig.h"

namespace {
// Raised by the replaced operator new below, and so by any code in this binary that allocates
// through it. It is never reset, so a test compares two readings instead of expecting an absolute
// value.
int g_nAllocations = 0;
}  // namespace

// A request for zero bytes asks malloc for one, because malloc(0) may return null and that would
// be thrown here as bad_alloc.
void* operator new(std::size_t size) {
  ++g_nAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both this form and the sized one have
// to hand it to free.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Kills are expected for all six ids, whether or not the timer was running, and in exactly this
// order. The 245-pixel view holds rows 0 to 4, so moving down from row 4 needs a reveal and gives
// StopAll a running animation to end.
TEST(ScrollTimers, StopAllKillsEveryAnimationTimerInOrderAndEndsTheReveal) {
  auto rig = MakeScrollRig(FolderDropdownScrollParams(), {49, 20, 245, 0, FALSE});
  CKineticScroller& s = rig->Scroller();
  s.selection = 4;
  rig->Key(VK_DOWN);
  ASSERT_TRUE(s.keyAnimating);
  // Empties only the call log. Timers().Clear() would also wipe the running list, and the check
  // that it ends up empty would then prove nothing.
  Timers().calls.clear();
  s.StopAll();
  const UINT_PTR kOrder[] = {333, 336, 334, 335, 337, 338};
  ASSERT_EQ(Timers().calls.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_FALSE(Timers().calls[i].bStart);
    EXPECT_EQ(Timers().calls[i].uId, kOrder[i]);
  }
  EXPECT_TRUE(Timers().running.empty());
  EXPECT_FALSE(s.keyAnimating);
}

TEST(ScrollTimers, AnimationsRunAtTheHostsPeriod) {
  struct Case {
    const ScrollHostParams& (*pfnParams)();
    UINT uPeriod;
  };
  const Case kCases[] = {{FolderDropdownScrollParams, 10},
                         {AccountDropdownScrollParams, 10},
                         {FolderDialogScrollParams, 10},
                         {MessageListScrollParams, 1}};
  for (const Case& c : kCases) {
    auto rig = MakeScrollRig(c.pfnParams(), {49, 20, 245, 0, FALSE});
    // Between the limits 0 and 245 - 20 * 49 = -735, so the list has room to move both ways.
    rig->Scroller().offset = -100.0f;
    rig->Down(10, 100);
    rig->Move(10, 80);
    rig->Up(10, 80);
    rig->Key(VK_UP);
    for (const TimerCall& call : Timers().calls) {
      // Kills are logged in the same list, and only starts have a period to compare.
      if (call.bStart) {
        EXPECT_EQ(call.uPeriodMs, c.uPeriod) << call.uId;
      }
    }
  }
}

// The counts are running totals, so the expected 1 holds only if the record starts out clear for
// this rig.
TEST(ScrollTimers, PressCapturesThePenAndReleaseLetsItGo) {
  auto rig = MakeScrollRig(FolderDialogScrollParams(), {59, 20, 295, 53, FALSE});
  rig->Down(10, 100);
  EXPECT_EQ(Timers().nCaptureCalls, 1);
  rig->Up(10, 100);
  EXPECT_EQ(Timers().nReleaseCalls, 1);
}

TEST(ScrollTimers, TicksAllocateNothing) {
  auto rig = MakeScrollRig(MessageListScrollParams(), {50, 200, 300, 0, FALSE});
  CKineticScroller& s = rig->Scroller();
  s.offset = -3000.0f;
  // The recorder's own vector would allocate when it grows, and that would be counted against the
  // ticks.
  Timers().calls.reserve(64);
  struct Animation {
    const char* pszName;
    void (*pfnStart)(ScrollRig&);
  };
  // With 200 rows of 50 in a 300 view the bottom limit is -9700, so -9990 lies 290 past the end
  // and 300 lies as far past the top.
  const Animation kAnimations[] = {
      {"glide", [](ScrollRig& r) { r.Down(10, 200), r.Move(10, 100), r.Up(10, 100); }},
      {"bottom bounce",
       [](ScrollRig& r) { r.Scroller().offset = -9990.0f, r.Scroller().Settle(); }},
      {"top bounce", [](ScrollRig& r) { r.Scroller().offset = 300.0f, r.Scroller().Settle(); }},
      {"reveal", [](ScrollRig& r) { r.Scroller().selection = 0, r.Key(VK_UP); }},
  };
  for (const Animation& a : kAnimations) {
    SCOPED_TRACE(a.pszName);
    a.pfnStart(*rig);
    // With no timer running, the ticks below would exercise no animation and the allocation check
    // would pass for nothing.
    ASSERT_NE(rig->RunningTimer(), 0u);
    const UINT_PTR uTimer = rig->RunningTimer();
    // Read after the trace and the start, so that only the ticks are measured.
    const int nBefore = g_nAllocations;
    for (int i = 0; i < 5; ++i) s.OnTimer(uTimer);
    EXPECT_EQ(g_nAllocations, nBefore);
    // Keeps the reserved capacity for the next animation.
    Timers().calls.clear();
  }
}

TEST(ScrollTimers, StopGlideEndsOnlyTheGlide) {
  auto rig = MakeScrollRig(MessageListScrollParams(), {50, 20, 300, 0, FALSE});
  CKineticScroller& s = rig->Scroller();
  s.offset = -300.0f;
  rig->Down(10, 200), rig->Move(10, 180), rig->Up(10, 180);
  ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
  s.StopGlide();
  EXPECT_EQ(rig->RunningTimer(), 0u);
  EXPECT_EQ(s.RunningTimer(), 0u);
  EXPECT_FALSE(s.IsAnimating());
  const float fStopped = s.offset;
  // KillTimer does not remove a WM_TIMER already in the queue, so the engine must still claim its
  // own id while leaving the offset alone.
  EXPECT_TRUE(s.OnTimer(ID_TIMER_MOMENTUM));  // a late tick of the stopped glide
  EXPECT_EQ(s.offset, fStopped);

  // A bounce is not the glide: it runs on.
  s.offset = 40.0f;
  // An offset of 40 is past the top limit of 0, so settling starts the top bounce.
  s.Settle();
  ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  s.StopGlide();
  EXPECT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  EXPECT_EQ(s.RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
}

// 332 and 339 are the ids just outside the range 333 to 338 that StopAll kills. The engine must
// decline them and ask for no repaint.
TEST(ScrollTimers, TicksOfOtherTimersAreNotTheEngines) {
  auto rig = MakeScrollRig(MessageListScrollParams(), {50, 20, 300, 0, FALSE});
  EXPECT_FALSE(rig->Scroller().OnTimer(339));
  EXPECT_FALSE(rig->Scroller().OnTimer(332));
  EXPECT_EQ(rig->Host().nRepaints, 0);
}

}  // namespace

namespace {

// Visible rows are whole rows only: 223 / 49 gives 4. Rows fit when their count is no more than
// that. In these cases the account dropdown scrolls only when its rows do not fit, while the other
// hosts scroll even when they do.
TEST(ScrollGeometry, VisibleRowsScrollingAndFitByHost) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
    int nVisibleRows;
    BOOL bScrollable;
    BOOL bFits;
  };
  const Case kCases[] = {
      {"folder dropdown portrait",
       FolderDropdownScrollParams,
       {49, 5, 245, 0, FALSE},
       5,
       TRUE,
       TRUE},
      // A window cut short by its owner shows fewer whole rows than five: they do not fit.
      {"folder dropdown portrait, cut short",
       FolderDropdownScrollParams,
       {49, 5, 223, 0, FALSE},
       4,
       TRUE,
       FALSE},
      {"account dropdown portrait, five rows cut short",
       AccountDropdownScrollParams,
       {49, 5, 223, 0, FALSE},
       4,
       TRUE,
       FALSE},
      {"account dropdown portrait, five rows",
       AccountDropdownScrollParams,
       {49, 5, 253, 0, FALSE},
       5,
       FALSE,
       TRUE},
      {"folder dropdown landscape",
       FolderDropdownScrollParams,
       {36, 5, 144, 0, TRUE},
       4,
       TRUE,
       FALSE},
      {"account dropdown, two rows",
       AccountDropdownScrollParams,
       {49, 2, 106, 0, FALSE},
       2,
       FALSE,
       TRUE},
      {"account dropdown, six rows",
       AccountDropdownScrollParams,
       {49, 6, 245, 0, FALSE},
       5,
       TRUE,
       FALSE},
      {"account dropdown landscape, five rows",
       AccountDropdownScrollParams,
       {36, 5, 144, 0, TRUE},
       4,
       TRUE,
       FALSE},
      {"folder dialog, rows below visible",
       FolderDialogScrollParams,
       {59, 4, 295, 53, FALSE},
       5,
       TRUE,
       TRUE},
      {"folder dialog, taller than the area",
       FolderDialogScrollParams,
       {59, 6, 295, 53, FALSE},
       5,
       TRUE,
       FALSE},
      {"message list, empty", MessageListScrollParams, {50, 0, 300, 0, FALSE}, 6, TRUE, TRUE},
      {"message list, seven rows", MessageListScrollParams, {50, 7, 300, 0, FALSE}, 6, TRUE, FALSE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    const CKineticScroller& s = rig->Scroller();
    EXPECT_EQ(s.VisibleRows(), c.nVisibleRows);
    EXPECT_EQ(s.Scrollable(), c.bScrollable);
    EXPECT_EQ(s.RowsFit(), c.bFits);
    // The limit is not clamped at 0: four dialog rows give 295 - 4 * 59 = 59, seven message rows
    // give 300 - 350 = -50. The list's top offset plays no part in it.
    EXPECT_EQ(s.BottomLimit(), c.layout.nViewHeight - c.layout.nRowCount * c.layout.nRowHeight);
  }
}

}  // namespace
