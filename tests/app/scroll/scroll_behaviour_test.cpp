// The scroll engine's behaviour as a finger, the keys and the clock see it, in each host.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/app/scroll/scroll_rig.h"

namespace {

// Dropdown rows in portrait: 49 px, five to the list area.
const RigLayout kLongDropdown = {49, 20, 245, 0, FALSE};
// The list area starts at y 53, so presses in the dialog must be at 53 or lower on the screen to
// hit a row. Its bottom limit is 295 - 20 * 59 = -885.
const RigLayout kLongDialog = {59, 20, 295, 53, FALSE};
// Six rows of 50 px fill the area; the bottom limit is 300 - 20 * 50 = -700.
const RigLayout kLongMessageList = {50, 20, 300, 0, FALSE};

// Parameters are held as a function pointer, so each test fetches them from the host's own
// function when it builds a rig.
struct HostCase {
  const char* pszName;
  const ScrollHostParams& (*pfnParams)();
  RigLayout layout;
};

// All of these lists are far longer than their area, which leaves room to scroll both ways from
// the offsets the tests start at. Lists whose rows fit follow other rules and have their own
// tables below.
const HostCase kDraggableHosts[] = {
    {"FolderDropdown", FolderDropdownScrollParams, kLongDropdown},
    {"AccountDropdown", AccountDropdownScrollParams, kLongDropdown},
    {"FolderDialog", FolderDialogScrollParams, kLongDialog},
    {"MessageList", MessageListScrollParams, kLongMessageList},
};

std::unique_ptr<ScrollRig> Rig(const HostCase& host) {
  return MakeScrollRig(host.pfnParams(), host.layout);
}

// Presses at (x, y), moves by each step in turn and releases where the last move ended.
void Drag(ScrollRig& rig, int x, int y, const std::vector<int>& steps) {
  // Steps are relative and accumulate in y. The release adds no travel of its own, so the last
  // step is what lastDelta holds when the finger lifts; an empty list of steps makes a plain tap.
  rig.Down(x, y);
  for (int dy : steps) rig.Move(x, y += dy);
  rig.Up(x, y);
}

// ---- Glide ----------------------------------------------------------------------------------

TEST(ScrollGlide, FlickGlidesFiveTimesTheLastStepEasingByFifths) {
  for (const HostCase& host : kDraggableHosts) {
    for (int nLastStep : {12, -12}) {
      SCOPED_TRACE(testing::Message() << host.pszName << " last step " << nLastStep);
      auto rig = Rig(host);
      CKineticScroller& s = rig->Scroller();
      // Far from both ends in every host, so the 60 px glide finishes without a bounce taking
      // over.
      s.offset = -400.0f;
      Drag(*rig, 100, 150, {-30, nLastStep});
      const float fAnchor = s.offset;
      EXPECT_FLOAT_EQ(fAnchor, -400.0f - 30.0f + nLastStep);
      ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);

      const float fSign = nLastStep > 0 ? 1.0f : -1.0f;
      // The glide aims at 5 * 12 = 60 px beyond the release point and each tick covers a fifth of
      // what remains: 60 / 5 = 12, then 48 / 5 = 9.6, then 38.4 / 5 = 7.68.
      const float kFirstSteps[] = {12.0f, 9.6f, 7.68f, 6.144f};
      float fBefore = s.offset;
      for (float fExpected : kFirstSteps) {
        rig->Tick();
        EXPECT_NEAR(s.offset - fBefore, fSign * fExpected, 1e-3f);
        // After a tick, step already holds the next move, a fifth of the distance still to go.
        EXPECT_NEAR(s.step, (fAnchor + 60.0f * fSign - s.offset) / 5.0f, 1e-4f);
        fBefore = s.offset;
      }
      // 60 * 0.8^n exceeds one pixel for n up to 18: 19 moving ticks, then the one that ends.
      EXPECT_EQ(rig->TickUntilIdle() + 4, 20);
      // A glide stops within a pixel of its target and does not snap to it: 60 * 0.8^19 leaves
      // about 0.86 px. The bounces, by contrast, must land exactly.
      EXPECT_LE(std::fabs(fAnchor + 60.0f * fSign - s.offset), 1.0f);
      EXPECT_GT(std::fabs(fAnchor + 60.0f * fSign - s.offset), 0.0f);
    }
  }
}

TEST(ScrollGlide, ReleaseAfterTheFingerStoppedEndsOnTheFirstTick) {
  for (const HostCase& host : kDraggableHosts) {
    SCOPED_TRACE(host.pszName);
    auto rig = Rig(host);
    CKineticScroller& s = rig->Scroller();
    s.offset = -300.0f;
    // The closing step of 0 stands for a finger that rests before lifting. The momentum timer
    // still starts, but its target is the release point, so the first tick has nothing left to
    // cover and ends it.
    Drag(*rig, 100, 150, {-20, 0});
    EXPECT_EQ(s.lastDelta, 0);
    ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
    rig->Tick();
    EXPECT_EQ(rig->RunningTimer(), 0u);
    EXPECT_FLOAT_EQ(s.offset, -320.0f);
  }
}

TEST(ScrollGlide, PlainTapAfterAFlickDoesNotGlide) {
  for (const HostCase& host : kDraggableHosts) {
    SCOPED_TRACE(host.pszName);
    auto rig = Rig(host);
    CKineticScroller& s = rig->Scroller();
    s.offset = -300.0f;
    // The flick leaves a lastDelta of -20 behind. If the following press did not discard it, the
    // tap's release would glide another 100 px.
    Drag(*rig, 100, 150, {-20, -20});
    rig->TickUntilIdle();
    const float fRest = s.offset;
    Drag(*rig, 100, 150, {});
    rig->TickUntilIdle();
    EXPECT_FLOAT_EQ(s.offset, fRest);
  }
}

TEST(ScrollGlide, PressStopsTheListWhereTheFingerCaughtIt) {
  for (const HostCase& host : kDraggableHosts) {
    SCOPED_TRACE(host.pszName);
    auto rig = Rig(host);
    CKineticScroller& s = rig->Scroller();
    s.offset = -300.0f;
    Drag(*rig, 100, 150, {-20, -20});
    rig->Tick();
    rig->Tick();
    // Released at -340 with 100 px to glide, the list has moved 20 and then 16 px, so it is caught
    // at about -376.
    const float fCaught = s.offset;
    rig->Down(100, 100);
    // The finger stays down here; ticks during the hold must neither move the list nor bring a
    // timer back.
    for (int i = 0; i < 5; ++i) rig->Tick();
    EXPECT_EQ(rig->RunningTimer(), 0u);
    EXPECT_FLOAT_EQ(s.offset, fCaught);
  }
}

// ---- Bounces --------------------------------------------------------------------------------

TEST(ScrollBounce, TopBounceFromFortySnapsToZeroAtOrBelowTwo) {
  // Reached by a drag where the host allows over-scroll, else by settling on activation.
  for (const HostCase& host : kDraggableHosts) {
    SCOPED_TRACE(host.pszName);
    auto rig = Rig(host);
    CKineticScroller& s = rig->Scroller();
    // Hosts that clamp while dragging cannot be pulled to 40, so the offset is set directly and
    // Settle() starts the same bounce that a release would.
    if (host.pfnParams().bClampWhileDragging) {
      s.offset = 40.0f;
      s.Settle();
    } else {
      Drag(*rig, 100, 100, {40});
    }
    ASSERT_FLOAT_EQ(s.offset, 40.0f);
    ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
    const float kExpected[] = {32.0f, 25.6f, 20.48f, 16.384f};
    for (float fExpected : kExpected) {
      rig->Tick();
      EXPECT_FLOAT_EQ(s.offset, fExpected);
      // The top bounce always aims at 0, so the next step is a fifth of the offset, negated.
      EXPECT_FLOAT_EQ(s.step, -s.offset / 5.0f);
    }
    float fLastMoving = s.offset;
    int nTicks = 4;
    // Keeps the offset from before each tick, so that after the loop fLastMoving is the value the
    // snap started from, about 1.76.
    while (rig->RunningTimer() != 0 && s.offset != 0.0f) {
      fLastMoving = s.offset;
      rig->Tick();
      ++nTicks;
    }
    // 40 * 0.8^13 = 2.2 still eases; 40 * 0.8^14 = 1.76 snaps on the next tick.
    EXPECT_EQ(nTicks, 15);
    EXPECT_GT(fLastMoving, 0.0f);
    EXPECT_LE(fLastMoving, 2.0f);
    EXPECT_EQ(s.offset, 0.0f);
    EXPECT_EQ(rig->RunningTimer(), 0u);
  }
}

TEST(ScrollBounce, ReleaseBeyondTheBottomEasesExactlyToBottomLimit) {
  for (const HostCase& host : kDraggableHosts) {
    SCOPED_TRACE(host.pszName);
    auto rig = Rig(host);
    CKineticScroller& s = rig->Scroller();
    const float fLimit = static_cast<float>(s.BottomLimit());
    // Starting 10 px short of the limit, the 40 px drag ends 30 px beyond it. Although lastDelta
    // is -20, a release out of range starts the bounce and not a glide.
    s.offset = fLimit + 10.0f;
    Drag(*rig, 100, 200, {-20, -20});
    ASSERT_FLOAT_EQ(s.offset, fLimit - 30.0f);
    ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_BOTTOM);
    rig->Tick();
    // One tick recovers a fifth of the 30 px overshoot, 6 px.
    EXPECT_FLOAT_EQ(s.offset, fLimit - 24.0f);
    rig->TickUntilIdle();
    // Compared exactly: the last tick has to write the limit itself, or the list would rest a
    // fraction of a pixel off.
    EXPECT_EQ(s.offset, fLimit);
  }
}

TEST(ScrollBounce, GlidePastEitherEndByFiftySwitchesToTheBounce) {
  struct Case {
    const char* pszName;
    RigLayout layout;
    float fStart;  // offset before the drag
    int nStep;     // the drag's one step
    float fLimit;  // the overshoot bound the switch must cross
    UINT_PTR uBounce;
    float fRest;
  };
  // Both cases release inside the range with 100 px to glide. At the top, -50 + 20 = -30 aims at
  // 70: after seven ticks the offset is about 49.0, after eight about 53.2, which crosses the
  // bound of 50. The bottom case mirrors this around -885.
  const Case kCases[] = {
      {"past the top", kLongDialog, -50.0f, 20, 50.0f, ID_TIMER_BOUNCE_TOP, 0.0f},
      {"past the bottom", kLongDialog, 295.0f - 20 * 59 + 50.0f, -20, 295.0f - 20 * 59 - 50.0f,
       ID_TIMER_BOUNCE_BOTTOM, 295.0f - 20 * 59},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(FolderDialogScrollParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    s.offset = c.fStart;
    Drag(*rig, 100, 200, {c.nStep});
    ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
    float fBefore = s.offset;
    // Leaves fBefore at the offset before the tick that changed timers, so the two sides of the
    // switch can be compared.
    while (rig->RunningTimer() == ID_TIMER_MOMENTUM) {
      fBefore = s.offset;
      rig->Tick();
    }
    EXPECT_EQ(rig->RunningTimer(), c.uBounce);
    // The sign is turned for the bottom case so that a positive value means beyond the bound at
    // either end. Together the two checks demand that the switch happens on the very tick that
    // crosses it, neither earlier nor later.
    const float fBeyondBefore = c.nStep > 0 ? fBefore - c.fLimit : c.fLimit - fBefore;
    const float fBeyondAfter = c.nStep > 0 ? s.offset - c.fLimit : c.fLimit - s.offset;
    EXPECT_LE(fBeyondBefore, 0.0f);
    EXPECT_GT(fBeyondAfter, 0.0f);
    rig->TickUntilIdle();
    EXPECT_EQ(s.offset, c.fRest);
  }
}

TEST(ScrollBounce, FittingRowsDraggedUpEaseBackToZero) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
  };
  // The account dropdown is absent because it does not move at all when its rows fit, as the drag
  // table below shows.
  const Case kCases[] = {
      {"folder dropdown, three rows", FolderDropdownScrollParams, {49, 3, 155, 0, FALSE}},
      {"folder dropdown, five rows", FolderDropdownScrollParams, {49, 5, 245, 0, FALSE}},
      {"folder dialog, two rows", FolderDialogScrollParams, {59, 2, 295, 53, FALSE}},
      // Exactly visibleRows rows with a few pixels to spare below them.
      {"message list, rows filling the area", MessageListScrollParams, {59, 5, 300, 0, FALSE}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    // Released above the top with lastDelta -15, the list goes straight to the fit bounce. A
    // fitting list released at exactly 0 takes the momentum path instead, as in the flung tests
    // below.
    Drag(*rig, 100, 100, {-15, -15});
    ASSERT_FLOAT_EQ(s.offset, -30.0f);
    ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_FIT);
    rig->Tick();
    EXPECT_FLOAT_EQ(s.offset, -24.0f);
    rig->Tick();
    EXPECT_FLOAT_EQ(s.offset, -19.2f);
    rig->TickUntilIdle();
    EXPECT_EQ(s.offset, 0.0f);
  }
}

TEST(ScrollBounce, FittingRowsStayAtTheTopWhenSettled) {
  // Rows shorter than the list area leave a positive bottomLimit; settling must not push them
  // down to it.
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
  };
  const Case kCases[] = {
      {"message list of visibleRows rows", MessageListScrollParams, {59, 5, 300, 0, FALSE}},
      {"account dropdown of two rows", AccountDropdownScrollParams, {49, 2, 106, 0, FALSE}},
      {"folder dialog of visibleRows rows", FolderDialogScrollParams, {59, 5, 300, 53, FALSE}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    // Guards the premise of the case: 300 - 5 * 59 = 5 and 106 - 2 * 49 = 8. With a limit of 0 or
    // less, settling at the top would prove nothing about ignoring it.
    ASSERT_GT(s.BottomLimit(), 0);
    s.Settle();
    EXPECT_EQ(rig->RunningTimer(), 0u);
    // A tap goes through the release path as well, which must leave fitting rows at 0 just as
    // Settle() does.
    Drag(*rig, 100, 100, {});
    rig->TickUntilIdle();
    EXPECT_EQ(s.offset, 0.0f);
  }
}

TEST(ScrollBounce, FittingRowsFlungPastTheBottomGoBackWithTheTopBounce) {
  // Press, pull down and back up to the top: the release glides up 50 px, which carries the
  // fitting rows more than 50 px below bottomLimit on the first tick. The top bounce takes
  // over and puts them back at the top on its first tick.
  auto rig = MakeScrollRig(FolderDialogScrollParams(), {59, 2, 295, 53, FALSE});
  CKineticScroller& s = rig->Scroller();
  // The limit is 295 - 2 * 59 = 177. The release at 0 aims at -50, and the first tick reaches -10,
  // which is 187 px past that limit.
  Drag(*rig, 100, 100, {10, -10});
  ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
  rig->Tick();
  EXPECT_FLOAT_EQ(s.offset, -10.0f);
  EXPECT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  // The top bounce snaps any offset at or below 2, and -10 qualifies at once, so there is no
  // easing from this side.
  rig->Tick();
  EXPECT_EQ(s.offset, 0.0f);
  EXPECT_EQ(rig->RunningTimer(), 0u);
}

TEST(ScrollBounce, FittingRowsFlungDownEaseBackWithTheTopBounce) {
  // Three rows in the folder dropdown leave bottomLimit 98: a glide down to 12 px is already
  // more than 50 px beyond it, and the top bounce eases the rows back to the top.
  auto rig = MakeScrollRig(FolderDropdownScrollParams(), {49, 3, 245, 0, FALSE});
  CKineticScroller& s = rig->Scroller();
  // The clamp holds the offset at 0, yet lastDelta still records the 12 px. The glide therefore
  // aims at 60 and its first tick moves the rows by 12.
  Drag(*rig, 100, 100, {10, 12});
  ASSERT_EQ(s.offset, 0.0f);  // clamped while dragging
  ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
  rig->Tick();
  EXPECT_FLOAT_EQ(s.offset, 12.0f);
  EXPECT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  const float kBounce[] = {9.6f, 7.68f, 6.144f};
  for (float fExpected : kBounce) {
    rig->Tick();
    EXPECT_FLOAT_EQ(s.offset, fExpected);
  }
  rig->TickUntilIdle();
  EXPECT_EQ(s.offset, 0.0f);
}

// ---- Dragging -------------------------------------------------------------------------------

TEST(ScrollDrag, DropdownsClampAtTheTopOthersOverScroll) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
    BOOL bScrollingEnabled;
    // Total vertical travel, made in two moves of half each; positive is downwards.
    int nDy;
    float fExpected;
  };
  // For the account dropdown, six rows of 49 overflow 245 px and can be dragged, while five fill
  // it exactly and stay put. In landscape five rows of 36 need 180 px of 144, so they move.
  const Case kCases[] = {
      {"folder dropdown down", FolderDropdownScrollParams, kLongDropdown, TRUE, 30, 0.0f},
      {"folder dropdown up", FolderDropdownScrollParams, kLongDropdown, TRUE, -30, -30.0f},
      {"account dropdown down",
       AccountDropdownScrollParams,
       {49, 6, 245, 0, FALSE},
       TRUE,
       30,
       0.0f},
      {"account dropdown up",
       AccountDropdownScrollParams,
       {49, 6, 245, 0, FALSE},
       TRUE,
       -30,
       -30.0f},
      {"account dropdown, rows fit",
       AccountDropdownScrollParams,
       {49, 5, 245, 0, FALSE},
       TRUE,
       -30,
       0.0f},
      {"account dropdown landscape, five rows",
       AccountDropdownScrollParams,
       {36, 5, 144, 0, TRUE},
       TRUE,
       -30,
       -30.0f},
      {"folder dialog down", FolderDialogScrollParams, kLongDialog, TRUE, 30, 30.0f},
      {"message list down", MessageListScrollParams, kLongMessageList, TRUE, 30, 30.0f},
      {"message list up", MessageListScrollParams, kLongMessageList, TRUE, -30, -30.0f},
      {"message list, scrolling off", MessageListScrollParams, kLongMessageList, FALSE, 30, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    s.SetScrollingEnabled(c.bScrollingEnabled);
    rig->Down(100, 100);
    rig->Move(100, 100 + c.nDy / 2);
    rig->Move(100, 100 + c.nDy);
    EXPECT_FLOAT_EQ(s.offset, c.fExpected);
    // Finger movement is recorded even where the offset may not follow, whether clamped, fitting
    // or switched off: every case expects the second half of the travel here.
    EXPECT_EQ(s.lastDelta, c.nDy - c.nDy / 2);
    rig->Up(100, 100 + c.nDy);
    // An offset of 0 can still carry a lastDelta into the release, so these cases run on until
    // idle and must end exactly at the top.
    if (c.fExpected == 0.0f) {
      rig->TickUntilIdle();
      EXPECT_EQ(s.offset, 0.0f);
    }
  }
}

TEST(ScrollDrag, TapDistanceSeparatesTapsFromDrags) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
    // Signed vertical travel. The cases sit on either side of each threshold: 15 px is still a tap
    // for the dropdowns and the dialog, 10 px for the message list, and one more pixel makes a
    // drag.
    int nTravel;
    bool bTap;
  };
  const Case kCases[] = {
      {"folder dropdown 15", FolderDropdownScrollParams, kLongDropdown, -15, true},
      {"folder dropdown 16", FolderDropdownScrollParams, kLongDropdown, -16, false},
      {"account dropdown 15", AccountDropdownScrollParams, kLongDropdown, 15, true},
      {"account dropdown 16", AccountDropdownScrollParams, kLongDropdown, 16, false},
      {"folder dialog 15", FolderDialogScrollParams, kLongDialog, 15, true},
      {"folder dialog 16", FolderDialogScrollParams, kLongDialog, -16, false},
      {"message list 10", MessageListScrollParams, kLongMessageList, -10, true},
      {"message list 11", MessageListScrollParams, kLongMessageList, 11, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    s.offset = -200.0f;
    rig->Down(100, 100);
    EXPECT_TRUE(s.tapPending);
    // Sideways travel never cancels a tap.
    rig->Move(140, 100 + c.nTravel / 2);
    rig->Move(160, 100 + c.nTravel);
    EXPECT_EQ(s.tapPending, c.bTap);
    rig->Up(160, 100 + c.nTravel);
    // The release uses up the pending tap whether or not it activated a row.
    EXPECT_FALSE(s.tapPending);
    // The distance rule applies to every host, but a tap activates a row only where the tap rule
    // says so; the folder dialog cases of the next test activate nothing.
    const bool bActivates = c.pfnParams().tapRule == TAP_ACTIVATES_ON_RELEASE;
    EXPECT_EQ(rig->Host().activated.size(), (c.bTap && bActivates) ? 1u : 0u);
  }
}

TEST(ScrollDrag, PressPicksTheRowByEachHostsRule) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
    float fOffset;
    int y;
    int nAtPress;    // selection after the press
    int nActivated;  // row activated by the release, -1 for none
  };
  // The offset is truncated before the division: y 87 gives 97 / 49 = 1 and y 88 gives 98 / 49 =
  // 2. Pulled down by 120, y 20 gives -100 / 49 = -2, truncated towards zero. The folder dropdown
  // keeps an index past the end without activating it, the account dropdown clamps it to the last
  // row, and the dialog turns it into -1.
  const Case kCases[] = {
      // (y - int(offset)) / rowHeight: int(-10.7) is -10.
      {"dropdown row 1", FolderDropdownScrollParams, kLongDropdown, -10.7f, 87, 1, 1},
      {"dropdown row 2 at its top pixel", FolderDropdownScrollParams, kLongDropdown, -10.7f, 88, 2,
       2},
      {"dropdown below the last row",
       FolderDropdownScrollParams,
       {49, 3, 245, 0, FALSE},
       0.0f,
       200,
       4,
       -1},
      {"account dropdown clamps to the last row",
       AccountDropdownScrollParams,
       {49, 3, 245, 0, FALSE},
       0.0f,
       200,
       2,
       2},
      {"account dropdown above a pulled list",
       AccountDropdownScrollParams,
       {49, 3, 245, 0, FALSE},
       120.0f,
       20,
       -2,
       -1},
      {"folder dialog row 0", FolderDialogScrollParams, kLongDialog, 0.0f, 53, 0, -1},
      {"folder dialog above the list", FolderDialogScrollParams, kLongDialog, 0.0f, 52, -1, -1},
      {"folder dialog past the rows",
       FolderDialogScrollParams,
       {59, 2, 295, 53, FALSE},
       0.0f,
       53 + 118,
       -1,
       -1},
      {"message list row at release", MessageListScrollParams, kLongMessageList, -125.5f, 30, -1,
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    s.offset = c.fOffset;
    rig->Down(100, c.y);
    EXPECT_EQ(s.selection, c.nAtPress);
    rig->Up(100, c.y);
    const std::vector<int> expected =
        c.nActivated < 0 ? std::vector<int>{} : std::vector<int>{c.nActivated};
    // Comparing the whole list also catches a row activated twice.
    EXPECT_EQ(rig->Host().activated, expected);
  }
}

TEST(ScrollDrag, PressOnAnExpanderTogglesInsteadOfTapping) {
  auto rig = MakeScrollRig(FolderDropdownScrollParams(), kLongDropdown);
  CRecordingHost& host = rig->Host();
  host.nExpanderRow = 1;
  host.nExpanderLeft = 16;
  host.nExpanderRight = 31;
  // Row 1 spans y 49 to 97, and x 20 lies between the expander's edges. The toggle happens on the
  // press and leaves no tap pending, so the release has nothing to activate.
  rig->Down(20, 60);
  EXPECT_EQ(host.nToggles, 1);
  EXPECT_FALSE(rig->Scroller().tapPending);
  rig->Up(20, 60);
  EXPECT_TRUE(host.activated.empty());
  // Same row, but x 40 is right of the expander, so this is an ordinary tap.
  rig->Down(40, 60);
  EXPECT_TRUE(rig->Scroller().tapPending);
  rig->Up(40, 60);
  EXPECT_EQ(host.activated, std::vector<int>{1});
}

// ---- Keys -----------------------------------------------------------------------------------

TEST(ScrollKeys, ArrowsWrapAndRevealTheSelectedRow) {
  struct Case {
    const char* pszName;
    RigLayout layout;
    int nSelection;
    float fOffset;
    UINT vk;
    int nExpectedSelection;
    UINT_PTR uReveal;  // 0 when the row is visible already
    // A top reveal aims at -row * height, a bottom reveal at area - (row + 1) * height. Row 5 of
    // 49 px rows thus needs 245 - 294 = -49.
    float fTarget;
  };
  const float fBottom = 245.0f - 20 * 49;
  const Case kCases[] = {
      {"down on the last row wraps to the top", kLongDropdown, 19, fBottom, VK_DOWN, 0,
       ID_TIMER_REVEAL_TOP, 0.0f},
      {"up on row 0 wraps to the bottom", kLongDropdown, 0, 0.0f, VK_UP, 19, ID_TIMER_REVEAL_BOTTOM,
       fBottom},
      {"down below the area", kLongDropdown, 4, 0.0f, VK_DOWN, 5, ID_TIMER_REVEAL_BOTTOM,
       245.0f - 6 * 49},
      {"up above the area", kLongDropdown, 5, -260.0f, VK_UP, 4, ID_TIMER_REVEAL_TOP, -4 * 49.0f},
      {"down within the area", kLongDropdown, 1, 0.0f, VK_DOWN, 2, 0, 0.0f},
      // A row taller than the area, hanging out at both ends: the top reveal wins.
      {"down onto a row taller than the area",
       {300, 4, 245, 0, FALSE},
       0,
       -350.0f,
       VK_DOWN,
       1,
       ID_TIMER_REVEAL_TOP,
       -300.0f},
      {"up onto the last, taller row",
       {300, 4, 245, 0, FALSE},
       0,
       0.0f,
       VK_UP,
       3,
       ID_TIMER_REVEAL_BOTTOM,
       245.0f - 4 * 300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(FolderDropdownScrollParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    s.selection = c.nSelection;
    s.offset = c.fOffset;
    rig->Key(c.vk);
    EXPECT_EQ(s.selection, c.nExpectedSelection);
    EXPECT_EQ(rig->RunningTimer(), c.uReveal);
    // The flag must be set exactly when a reveal timer runs, since arrows are held back while it
    // is set.
    EXPECT_EQ(s.keyAnimating, c.uReveal != 0);
    if (c.uReveal == 0) continue;
    // The reveal remembers the offset it started from.
    EXPECT_FLOAT_EQ(s.anchorOffset, c.fOffset);
    const float fBefore = s.offset;
    rig->Tick();
    // Reveals ease by fifths as well: from 0 towards -49 the first tick moves 9.8 px.
    EXPECT_FLOAT_EQ(s.offset, fBefore + (c.fTarget - fBefore) / 5.0f);
    rig->TickUntilIdle();
    EXPECT_EQ(s.offset, c.fTarget);
    EXPECT_FALSE(s.keyAnimating);
  }
}

TEST(ScrollKeys, ArrowsDuringARevealOnlyRestartIt) {
  auto rig = MakeScrollRig(MessageListScrollParams(), kLongMessageList);
  CKineticScroller& s = rig->Scroller();
  // Row 5 ends at 300, the last one fully visible, so the next arrow down must reveal row 6 with a
  // target of -50.
  s.selection = 5;
  rig->Key(VK_DOWN);
  ASSERT_EQ(s.selection, 6);
  ASSERT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_REVEAL_BOTTOM);
  rig->Tick();
  rig->Tick();
  const float fCurrent = s.offset;
  // While a reveal runs, arrows in either direction leave the selection alone and keep the same
  // reveal going.
  for (UINT vk : {VK_DOWN, VK_UP, VK_DOWN}) {
    rig->Key(vk);
    EXPECT_EQ(s.selection, 6);
    EXPECT_TRUE(s.keyAnimating);
    EXPECT_EQ(rig->RunningTimer(), (UINT_PTR)ID_TIMER_REVEAL_BOTTOM);
  }
  // Each restart takes the current offset as its new anchor, here about -18 after moves of 10 and
  // 8 px, so the list does not jump back to where the reveal began.
  EXPECT_FLOAT_EQ(s.anchorOffset, fCurrent);
  rig->TickUntilIdle();
  EXPECT_EQ(s.offset, 300.0f - 7 * 50);
  // With the reveal finished, arrows move the selection again.
  rig->Key(VK_DOWN);
  EXPECT_EQ(s.selection, 7);
}

TEST(ScrollKeys, PressDuringARevealGivesTheArrowsBack) {
  auto rig = MakeScrollRig(FolderDropdownScrollParams(), kLongDropdown);
  CKineticScroller& s = rig->Scroller();
  s.selection = 4;
  rig->Key(VK_DOWN);
  ASSERT_TRUE(s.keyAnimating);
  rig->Tick();
  // The press has to clear keyAnimating along with the timer. Were the flag left set with no timer
  // to finish the reveal, later arrows would never move the selection.
  rig->Down(100, 100);
  EXPECT_FALSE(s.keyAnimating);
  EXPECT_EQ(rig->RunningTimer(), 0u);
  rig->Move(100, 80);
  rig->Up(100, 80);
  rig->TickUntilIdle();
  // Read only now because the press itself selects the row under the finger in this host.
  const int nSelection = s.selection;
  rig->Key(VK_DOWN);
  EXPECT_EQ(s.selection, nSelection + 1);
}

TEST(ScrollKeys, EnterAndActionKeys) {
  struct Case {
    const char* pszName;
    const ScrollHostParams& (*pfnParams)();
    RigLayout layout;
    UINT vk;
    // Whether the key counts as held between down and up. Being held does not imply activation:
    // the action key, and Enter in the folder dialog, are held but activate nothing.
    bool bHeldWhileDown;
    bool bActivates;
  };
  const Case kCases[] = {
      {"dropdown enter", FolderDropdownScrollParams, kLongDropdown, VK_RETURN, true, true},
      {"account enter", AccountDropdownScrollParams, kLongDropdown, VK_RETURN, true, true},
      {"message list enter", MessageListScrollParams, kLongMessageList, VK_RETURN, true, true},
      {"folder dialog enter", FolderDialogScrollParams, kLongDialog, VK_RETURN, true, false},
      {"dropdown action", FolderDropdownScrollParams, kLongDropdown, VK_ACTION, true, false},
      {"dropdown left", FolderDropdownScrollParams, kLongDropdown, VK_LEFT, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    auto rig = MakeScrollRig(c.pfnParams(), c.layout);
    CKineticScroller& s = rig->Scroller();
    s.selection = 3;
    rig->KeyDown(c.vk);
    EXPECT_EQ(s.keyHeld, c.bHeldWhileDown);
    // Activation waits for the key to come up; the press alone must not trigger it.
    EXPECT_TRUE(rig->Host().activated.empty());
    rig->KeyUp(c.vk);
    EXPECT_FALSE(s.keyHeld);
    EXPECT_EQ(rig->Host().activated, c.bActivates ? std::vector<int>{3} : std::vector<int>{});
  }
}

TEST(ScrollKeys, ArrowsOnAnEmptyListMoveNothing) {
  // Zero rows leave the wrap-around no row to land on, so neither arrow may start a reveal or
  // shift the offset, and Enter has nothing to activate.
  auto rig = MakeScrollRig(MessageListScrollParams(), {50, 0, 300, 0, FALSE});
  CKineticScroller& s = rig->Scroller();
  for (UINT vk : {VK_UP, VK_DOWN}) {
    rig->Key(vk);
    EXPECT_EQ(rig->RunningTimer(), 0u);
    EXPECT_EQ(s.offset, 0.0f);
  }
  rig->Key(VK_RETURN);
  EXPECT_TRUE(rig->Host().activated.empty());
}

}  // namespace
