// The message list's touch side in a window on the headless screen: pen gestures and keys
// as the main window forwards them, the timers on the virtual clock, and what the list posts.
#include "app/scroll/list_touch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/win/testing.h"
#include "tests/app/scroll/touch_host_window.h"

// Stands outside the unnamed namespace, next to the global PostedMessage, so that gtest finds it
// by argument-dependent lookup and can print messages in failures.
std::ostream& operator<<(std::ostream& os, const PostedMessage& m) {
  return os << "{" << m.uMsg << ", " << m.wParam << ", " << m.lParam << "}";
}

namespace {

constexpr int kTop = 26;  // the work area's top on the screen
// The 240 x 400 portrait layout: list area, row height, row marker.
const RECT kListArea = {0, 53, 240, 348};
constexpr int kRowHeight = 59;
// Relative to the row's top left corner. Row 1 starts at y = 53 + 59 = 112, so at offset 0 its
// marker covers y 119 to 160 and x 180 to 232. The right and bottom edges are outside.
const RECT kMarker = {180, 7, 233, 49};

struct Point {
  int x, y;
};

class ListTouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trace lines of SetList are checked where they matter.
    PlatformSetDebugSink([](const std::wstring&) {});
    // The host is 348 pixels high, which is also the bottom of kListArea, so the list reaches down
    // to the window's lower edge.
    ASSERT_NE(m_host.Create({0, kTop, 240, kTop + 348}), nullptr);
    CListTouch& t = Touch();
    t.SetParentWindow(m_host.m_hWnd);
    t.SetPostValue(0);
    t.EnableScrolling(TRUE);
    t.EnableSwipe(TRUE);
    t.SetListArea(kListArea);
    t.SetRowHeight(kRowHeight);
    t.SetMarkerRect(kMarker);
    // Comes after the area and the row height, because the geometry it publishes is worked out
    // from them. With 20 rows the content is 1180 pixels high and the lower limit is 295 - 1180 =
    // -885. The offset of -300 used by many tests therefore lies well between both ends, where no
    // bounce sets in.
    t.SetList(20, TRUE);
    m_screen.PumpUntilIdle();
  }

  // Puts in an empty sink, so no later trace line reaches a lambda of a test that has ended.
  void TearDown() override { PlatformSetDebugSink({}); }

  CListTouch& Touch() { return m_host.touch; }
  CKineticScroller& Scroller() { return m_host.touch.Scroller(); }
  const std::vector<PostedMessage>& Posted() { return m_host.posted; }

  // Client coordinates of the host window.
  void Down(int x, int y) { m_screen.PenDown(x, kTop + y); }
  void Move(int x, int y) { m_screen.PenMove(x, kTop + y); }
  void Up(int x, int y) { m_screen.PenUp(x, kTop + y); }
  // The release point is passed separately and may differ from the last move; some cases depend on
  // that difference.
  void Gesture(Point down, const std::vector<Point>& moves, Point up) {
    Down(down.x, down.y);
    for (const Point& p : moves) Move(p.x, p.y);
    Up(up.x, up.y);
  }
  void Tick(uint32_t ms = 1) { m_screen.Advance(ms); }
  // Ticks until no animation runs; answers the milliseconds taken.
  int TickUntilIdle(int nMax = 2000) {
    // The limit on the ticks keeps an animation that does not end from hanging the test. The
    // checks after the call then fail instead.
    int n = 0;
    while (Scroller().RunningTimer() != 0 && n < nMax) Tick(), ++n;
    return n;
  }

  HeadlessScreen m_screen{240, 400};
  CTouchHostWindow m_host;
};

PostedMessage RowTapped(int nRow, LPARAM l = 0) {
  return {UM_ROW_TAPPED, WPARAM(nRow), l};
}
PostedMessage DeleteTapped(int nRow, LPARAM l = 0) {
  return {UM_DELETE_TAPPED, WPARAM(nRow), l};
}
// 1 stands for a swipe to the right and 0 for one to the left.
PostedMessage Swipe(int nRight) {
  return {UM_SWIPE, WPARAM(nRight), 0};
}

// ---- Geometry -------------------------------------------------------------------------------

TEST_F(ListTouchTest, SetListPublishesTheScrollGeometryBetweenItsTraceLines) {
  std::vector<std::wstring> lines;
  // This sink refers to a local vector, so it is replaced again below before the vector goes away.
  PlatformSetDebugSink([&lines](const std::wstring& line) { lines.push_back(line); });
  Scroller().offset = -120.0f;
  Touch().SetSelection(7);
  Touch().SetList(40, FALSE);
  PlatformSetDebugSink([](const std::wstring&) {});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"[Call Logs] SetList..\r\n");
  EXPECT_EQ(lines[1], L"[Call Logs] SetList end..\r\n");

  // 295 px of list area hold 5 rows of 59; 5 of 40 rows show.
  EXPECT_EQ(Touch().VisibleRows(), 5);
  EXPECT_EQ(Touch().RowCount(), 40);
  // 40 rows of 59 make 2360 pixels, so the lower limit is 295 - 2360 = -2065: the offset at which
  // the last row touches the bottom of the area.
  EXPECT_EQ(Scroller().ContentHeight(), 40 * 59);
  EXPECT_EQ(Scroller().BottomLimit(), 295 - 40 * 59);
  EXPECT_FLOAT_EQ(Touch().VisibleFraction(), 0.125f);
  // An eighth of the rows is visible, so the thumb takes an eighth of 295 pixels, which is 36.875.
  EXPECT_FLOAT_EQ(Touch().ThumbLength(), 295.0f * 0.125f);
  // Without the reset the position and the selection stay.
  EXPECT_EQ(Touch().Offset(), -120.0f);
  EXPECT_EQ(Touch().Selection(), 7);

  Touch().SetList(40, TRUE);
  EXPECT_EQ(Touch().Offset(), 0.0f);
  EXPECT_EQ(Touch().Selection(), 0);
  EXPECT_EQ(Touch().SavedSelection(), 0);
}

TEST_F(ListTouchTest, SetListStopsEveryAnimation) {
  Scroller().offset = 40.0f;
  // An offset of 40 lies past the top limit of 0, so settling starts the bounce back.
  Touch().Settle();
  ASSERT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  Touch().SetList(20, FALSE);
  EXPECT_EQ(Scroller().RunningTimer(), 0u);
  Tick(20);
  // The offset stays at 40: SetList without a reset stops the bounce but does not finish it.
  EXPECT_EQ(Touch().Offset(), 40.0f);
}

TEST_F(ListTouchTest, AnEmptyListPublishesNoBarAndEasesBackToTheTop) {
  Touch().SetList(0, TRUE);
  // With no rows there is nothing to divide by, and the fraction has to come out as 0.
  EXPECT_EQ(Touch().VisibleFraction(), 0.0f);
  EXPECT_EQ(Touch().ThumbLength(), 0.0f);
  // Pulls the empty list up by 40 pixels. Nothing may be posted, and the list has to find its way
  // back to 0.
  Gesture({100, 200}, {{100, 180}, {100, 160}}, {100, 160});
  EXPECT_TRUE(Posted().empty());
  TickUntilIdle();
  EXPECT_EQ(Touch().Offset(), 0.0f);
}

TEST_F(ListTouchTest, RowsThatWentAwayDoNotLeaveTheSelectionPastTheLast) {
  Touch().SetSelection(15);
  Touch().SetList(10, FALSE);
  // Row 15 no longer exists among 10 rows, so the selection moves to the last one, 9. The saved
  // selection must follow, or the next drag would bring the old row back.
  EXPECT_EQ(Touch().Selection(), 9);
  EXPECT_EQ(Touch().SavedSelection(), 9);
}

// ---- Gestures -------------------------------------------------------------------------------

struct GestureCase {
  const char* pszName;
  float fStartOffset;
  Point down;
  std::vector<Point> moves;
  Point up;
  std::vector<PostedMessage> posted;
  int nSelection;     // after the release
  UINT_PTR uRunning;  // the animation that runs after the release
};

// A release is a tap after at most 10 pixels of vertical and a small sideways travel. At offset
// -300, a release at y = 158 after 8 pixels of dragging names row (158 + 292 - 53) / 59 = 6. A
// swipe needs more than half of the 240 pixels: 130 from x = 20 to 150 is enough, 120 to x = 140
// is not. Its vertical travel may be 40 pixels but not 41.
TEST_F(ListTouchTest, TapsSwipesAndGlides) {
  // Row r spans y = 53 + 59 r .. 53 + 59 r + 58 at offset 0; at offset -300 the row under y
  // is (y + 300 - 53) / 59.
  const GestureCase kCases[] = {
      {"a tap on row 2", 0.0f, {100, 200}, {}, {100, 200}, {RowTapped(2)}, 2, 0},
      {"8 px down and 15 sideways is a tap on the row under the last pen position",
       -300.0f,
       {100, 150},
       {{107, 154}, {115, 158}},
       {115, 158},
       {RowTapped(6)},
       6,
       0},
      {"the same at the top bounces back after the tap",
       0.0f,
       {100, 150},
       {{107, 154}, {115, 158}},
       {115, 158},
       {RowTapped(1)},
       1,
       ID_TIMER_BOUNCE_TOP},
      {"25 px sideways at release is no tap: the row becomes the selection and the list glides",
       -300.0f,
       {100, 150},
       {{112, 154}, {125, 158}},
       {125, 158},
       {},
       6,
       ID_TIMER_MOMENTUM},
      {"11 px of vertical travel is a drag",
       -300.0f,
       {100, 150},
       {{100, 161}},
       {100, 161},
       {},
       0,
       ID_TIMER_MOMENTUM},
      {"10 px of vertical travel is still a tap",
       -300.0f,
       {100, 150},
       {{100, 160}},
       {100, 160},
       {RowTapped(6)},
       6,
       0},
      {"a swipe to the right",
       -300.0f,
       {20, 150},
       {{80, 160}, {150, 170}},
       {150, 170},
       {Swipe(1)},
       0,
       0},
      {"a swipe to the left",
       -300.0f,
       {220, 150},
       {{150, 120}, {89, 110}},
       {89, 110},
       {Swipe(0)},
       0,
       0},
      {"a swipe is judged by the last move, not by the release point",
       -300.0f,
       {20, 150},
       {{150, 150}},
       {20, 150},
       {Swipe(1)},
       0,
       0},
      {"41 px of vertical travel is no swipe",
       -300.0f,
       {20, 150},
       {{150, 191}},
       {150, 191},
       {},
       0,
       ID_TIMER_MOMENTUM},
      {"exactly half the width is no swipe",
       -300.0f,
       {20, 150},
       {{140, 150}},
       {140, 150},
       {},
       6,
       ID_TIMER_MOMENTUM},
      {"a tap on the row's marker",
       0.0f,
       {200, 132},
       {},
       {200, 132},
       {DeleteTapped(1), RowTapped(1)},
       1,
       0},
      {"the marker's right edge is outside it",
       0.0f,
       {233, 132},
       {},
       {233, 132},
       {RowTapped(1)},
       1,
       0},
      {"the marker's top edge lies 7 px into the row",
       0.0f,
       {200, 118},
       {},
       {200, 118},
       {RowTapped(1)},
       1,
       0},
      {"the marker follows the scrolled row",
       -300.0f,
       {200, 53 + 6 * 59 - 300 + 7},
       {},
       {200, 53 + 6 * 59 - 300 + 7},
       {DeleteTapped(6), RowTapped(6)},
       6,
       0},
  };
  for (const GestureCase& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // Resets offset and selection to 0 for each case. That is why a drag or a swipe, which gives
    // back the former selection, expects row 0.
    Touch().SetList(20, TRUE);
    m_host.posted.clear();
    // Has to follow SetList, whose reset would put the offset back to 0.
    Scroller().offset = c.fStartOffset;
    Gesture(c.down, c.moves, c.up);
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(Touch().Selection(), c.nSelection);
    EXPECT_EQ(Scroller().RunningTimer(), c.uRunning);
    EXPECT_FALSE(Touch().Touching());
    EXPECT_FALSE(Touch().TapPending());
    // The list takes the mouse capture for a gesture and must have let go of it by the release.
    EXPECT_EQ(GetCapture(), nullptr);
    // Nothing more arrives while the list comes to rest.
    TickUntilIdle();
    // Compared a second time, so a message posted late by an animation is noticed too.
    EXPECT_EQ(Posted(), c.posted);
  }
}

TEST_F(ListTouchTest, TheSidewaysReleaseGlidesByFiveTimesTheLastStep) {
  Scroller().offset = -300.0f;
  Gesture({100, 150}, {{112, 154}, {125, 158}}, {125, 158});
  ASSERT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
  // The last move went from y = 154 to 158, and the 8 pixels of the whole drag took the offset
  // from -300 to -292.
  EXPECT_EQ(Scroller().lastDelta, 4);
  const float fAnchor = Scroller().anchorOffset;
  EXPECT_FLOAT_EQ(fAnchor, -292.0f);
  // One tick each millisecond: a fifth of the 20 px on the first.
  Tick();
  // The glide is 5 times 4 = 20 pixels long, and its first step is a fifth of that: -292 + 4 =
  // -288.
  EXPECT_FLOAT_EQ(Touch().Offset(), -288.0f);
  TickUntilIdle();
  // The end of the glide is -272, and coming to rest within one pixel of it is accepted.
  EXPECT_LE(std::fabs(Touch().Offset() - (fAnchor + 20.0f)), 1.0f);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Touch().Selection(), 6);
  EXPECT_EQ(Touch().SavedSelection(), 6);
}

TEST_F(ListTouchTest, ASwipeIsPostedOnceAtTheRelease) {
  Down(20, 150);
  for (int x = 30; x <= 200; x += 10) {
    Move(x, 150 + (x % 3));
    // At x = 150 the pen has already gone 130 pixels, enough for a swipe, yet nothing may be
    // posted before the release.
    EXPECT_TRUE(Posted().empty()) << x;
  }
  Up(200, 150);
  EXPECT_EQ(Posted(), std::vector<PostedMessage>{Swipe(1)});
  TickUntilIdle();
  EXPECT_EQ(Posted(), std::vector<PostedMessage>{Swipe(1)});
}

TEST_F(ListTouchTest, ATapBelowTheLastRowActivatesNothing) {
  Touch().SetList(3, TRUE);  // rows end at y = 53 + 177 = 230
  Gesture({100, 229}, {}, {100, 229});
  EXPECT_EQ(Posted(), std::vector<PostedMessage>{RowTapped(2)});
  m_host.posted.clear();
  Gesture({100, 231}, {}, {100, 231});
  // y = 231 lies one pixel past the end of the rows, where the division alone would name row 3 of
  // a list that ends with row 2.
  EXPECT_TRUE(Posted().empty());
  // The tapped point names no row, so no row stays selected; Down starts again from the top.
  EXPECT_EQ(Touch().Selection(), -1);
  m_screen.Key(VK_DOWN);
  EXPECT_EQ(Touch().Selection(), 0);
}

TEST_F(ListTouchTest, ATapAboveTheFirstRowOfAPulledDownListActivatesNothing) {
  Scroller().offset = 40.0f;  // a gap of 40 px above row 0
  // Row 0 starts at y = 53 + 40 = 93, so y = 80 is 13 pixels above it. Dividing -13 by 59 as
  // integers gives 0, so the sign has to be looked at before the division, or the gap would count
  // as row 0.
  Gesture({100, 80}, {}, {100, 80});
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
}

TEST_F(ListTouchTest, PostedMessagesCarryThePostValue) {
  Touch().SetPostValue(7);
  Gesture({200, 132}, {}, {200, 132});
  // The value 7 comes in the LPARAM of both messages, and the marker's message goes ahead of the
  // row's.
  EXPECT_EQ(Posted(), (std::vector<PostedMessage>{DeleteTapped(1, 7), RowTapped(1, 7)}));
}

// ---- Catching a moving list -----------------------------------------------------------------

TEST_F(ListTouchTest, ACaughtFastListStopsWhereItWasCaughtAndActivatesNothing) {
  Touch().SetSelection(3);
  Scroller().offset = -300.0f;
  // The last move is 30 pixels up, so the glide is 150 pixels long and starts with a step of 30.
  Gesture({100, 250}, {{100, 230}, {100, 200}}, {100, 200});
  ASSERT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
  EXPECT_EQ(Touch().Selection(), 3);
  Tick(2);
  // A list counts as fast when its step is larger than 3 pixels; this makes sure that the touch
  // below meets such a list.
  ASSERT_GT(std::fabs(Scroller().step), 3.0f);
  const float fCaught = Touch().Offset();

  Down(100, 150);
  // The press alone stops the glide, before the pen is lifted.
  EXPECT_EQ(Scroller().RunningTimer(), 0u);
  Up(100, 150);
  EXPECT_TRUE(Posted().empty());
  // The step has to be cleared with the catch, as the next touch is to be taken for a tap.
  EXPECT_EQ(Scroller().step, 0.0f);
  EXPECT_EQ(Touch().Selection(), 3);  // the saved selection is given back
  TickUntilIdle();
  EXPECT_EQ(Touch().Offset(), fCaught);
  EXPECT_EQ(Scroller().RunningTimer(), 0u);

  // The list is at rest now: the next touch is a tap.
  Gesture({100, 150}, {}, {100, 150});
  EXPECT_EQ(Posted(), std::vector<PostedMessage>{RowTapped(Touch().Selection())});
}

TEST_F(ListTouchTest, ASlowListIsTappedNotCaught) {
  Scroller().offset = 10.0f;
  Touch().Settle();
  Tick();
  ASSERT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  // The first step back from offset 10 is 2 pixels, below the limit, so the touch counts as a tap
  // although the bounce is still running.
  ASSERT_LE(std::fabs(Scroller().step), 3.0f);
  Gesture({100, 200}, {}, {100, 200});
  EXPECT_EQ(Posted(), std::vector<PostedMessage>{RowTapped(2)});
}

TEST_F(ListTouchTest, AStepLeftByAStoppedFlingDoesNotSwallowTheNextTap) {
  Scroller().offset = -300.0f;
  Gesture({100, 250}, {{100, 230}, {100, 200}}, {100, 200});
  Tick(2);
  ASSERT_GT(std::fabs(Scroller().step), 3.0f);
  // Caught and dragged on, then held still before lifting: the glide has nothing to do.
  Gesture({100, 150}, {{100, 170}, {100, 190}, {100, 190}}, {100, 190});
  TickUntilIdle();
  // The step is still large although no timer runs. A catch must therefore depend on a running
  // animation as well as on the size of the step.
  ASSERT_GT(std::fabs(Scroller().step), 3.0f);
  Gesture({100, 200}, {}, {100, 200});
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].uMsg, (UINT)UM_ROW_TAPPED);
}

// ---- Leaving the list area ------------------------------------------------------------------

TEST_F(ListTouchTest, ADragOutOfTheListAreaEndsAtOnceWithoutAGlide) {
  Scroller().offset = -300.0f;
  Touch().SetSelection(4);
  Gesture({100, 200}, {{100, 150}, {100, 60}, {100, 40}}, {100, 40});
  // The moves to y = 150 and y = 60 shift the list by -140 pixels. The one to y = 40 is above the
  // area, which begins at 53, so it ends the drag and does not scroll.
  EXPECT_FLOAT_EQ(Touch().Offset(), -440.0f);
  EXPECT_EQ(Scroller().RunningTimer(), 0u);
  EXPECT_FALSE(Touch().Touching());
  EXPECT_EQ(GetCapture(), nullptr);
  // The press had cleared the selection, and leaving the area gives row 4 back.
  EXPECT_EQ(Touch().Selection(), 4);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ListTouchTest, ADragOutPastTheTopSettlesBack) {
  Gesture({100, 100}, {{100, 150}, {100, 200}, {100, 350}}, {100, 350});
  // The drag from y = 100 to 200 counts, while y = 350 lies below the area and ends it. As the
  // offset of 100 is past the top, the bounce starts at once.
  EXPECT_FLOAT_EQ(Touch().Offset(), 100.0f);
  EXPECT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_BOUNCE_TOP);
  TickUntilIdle();
  EXPECT_EQ(Touch().Offset(), 0.0f);
}

TEST_F(ListTouchTest, AReleaseOutsideTheListAreaEndsWithoutGlideOrSettle) {
  Gesture({100, 100}, {{100, 130}, {100, 160}}, {100, 30});
  // Here the pen leaves with the release and not with a move. The offset stays at the 60 pixels of
  // the drag, and no timer is started.
  EXPECT_FLOAT_EQ(Touch().Offset(), 60.0f);
  EXPECT_EQ(Scroller().RunningTimer(), 0u);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListTouchTest, APressOutsideTheListAreaIsNotTheLists) {
  Gesture({100, 30}, {}, {100, 30});
  // The press decides who owns a gesture: moving into the list area later does not make it the
  // list's.
  Gesture({100, 30}, {{100, 200}}, {100, 200});
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Touch().Selection(), 0);
  EXPECT_FALSE(Touch().Touching());
}

TEST_F(ListTouchTest, AGestureElsewhereKeepsTheCaptureItTook) {
  // A title-area button took the pen at its press above the list; the list's handling of the
  // moves and the release must not take the capture away from it.
  Down(100, 30);
  SetCapture(m_host.m_hWnd);
  Move(100, 35);
  EXPECT_EQ(GetCapture(), m_host.m_hWnd);
  Move(100, 200);
  EXPECT_EQ(GetCapture(), m_host.m_hWnd);
  Up(100, 200);
  EXPECT_EQ(GetCapture(), m_host.m_hWnd);
  // The test took the capture itself, so it also has to give it back.
  ReleaseCapture();
  EXPECT_TRUE(Posted().empty());
}

// ---- Scrolling and swipes switched off ------------------------------------------------------

TEST_F(ListTouchTest, WithScrollingOffADragMovesNothingAndTheReleaseDoesNotGlide) {
  Touch().EnableScrolling(FALSE);
  Gesture({100, 200}, {{100, 150}, {100, 100}}, {100, 100});
  // The pen moved 100 pixels, but with scrolling off neither the drag nor the release may change
  // the offset.
  EXPECT_EQ(Touch().Offset(), 0.0f);
  EXPECT_EQ(Scroller().RunningTimer(), 0u);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ListTouchTest, WithSwipesOffASidewaysDragGlides) {
  Touch().EnableSwipe(FALSE);
  Scroller().offset = -300.0f;
  // These 130 sideways pixels would be a swipe with swipes enabled. Now the release is handled
  // like a drag's and starts the glide.
  Gesture({20, 150}, {{150, 150}}, {150, 150});
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
}

// ---- Keys -----------------------------------------------------------------------------------

TEST_F(ListTouchTest, KeysPressedWhileThePenIsDownDoNothing) {
  Touch().SetSelection(2);
  Down(100, 200);
  m_screen.Key(VK_DOWN);
  m_screen.Key(VK_UP);
  m_screen.KeyDown(VK_RETURN);
  EXPECT_FALSE(Touch().KeyHeld());
  m_screen.KeyUp(VK_RETURN);
  // While the pen is down no row is selected, and the keys must not change that. Row 2 waits as
  // the saved selection.
  EXPECT_EQ(Touch().Selection(), -1);
  EXPECT_TRUE(Posted().empty());
  Move(100, 150);
  Up(100, 150);
  // A drag of 50 pixels is no tap, so the selection from before the press returns and the next
  // Down goes on from there.
  EXPECT_EQ(Touch().Selection(), 2);
  m_screen.Key(VK_DOWN);
  EXPECT_EQ(Touch().Selection(), 3);
}

TEST_F(ListTouchTest, UpAndDownWrapAndRevealEveryMillisecond) {
  struct Case {
    const char* pszName;
    int nFrom;
    UINT uKey;
    int nTo;
    // The animation expected to bring the new row into view: one aligns it with the top edge, the
    // other with the bottom edge.
    UINT_PTR uReveal;
    // The offset at which the animation ends. For row 5 at the bottom edge it is 295 - 6 * 59 =
    // -59.
    float fTarget;
  };
  const Case kCases[] = {
      {"Up on row 0 wraps to the last row", 0, VK_UP, 19, ID_TIMER_REVEAL_BOTTOM, 295.0f - 20 * 59},
      {"Down on the last row wraps to row 0", 19, VK_DOWN, 0, ID_TIMER_REVEAL_TOP, 0.0f},
      {"Down onto a row below the area", 4, VK_DOWN, 5, ID_TIMER_REVEAL_BOTTOM, 295.0f - 6 * 59},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Touch().SetList(20, TRUE);
    // Row 19 is visible with the list scrolled to its end, so this case starts at -885 and not at
    // the 0 that SetList left.
    if (c.nFrom == 19) Scroller().offset = 295.0f - 20 * 59;
    Touch().SetSelection(c.nFrom);
    m_screen.Key(c.uKey);
    EXPECT_EQ(Touch().Selection(), c.nTo);
    EXPECT_EQ(Touch().SavedSelection(), c.nTo);
    ASSERT_EQ(Scroller().RunningTimer(), c.uReveal);
    const float fBefore = Touch().Offset();
    Tick();
    // Each tick covers a fifth of the way that is left. From 0 to -59 the first one goes to -11.8.
    EXPECT_FLOAT_EQ(Touch().Offset(), fBefore + (c.fTarget - fBefore) / 5.0f);
    TickUntilIdle();
    // Compared exactly: the animation has to land on the target, not just close to it.
    EXPECT_EQ(Touch().Offset(), c.fTarget);
  }
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ListTouchTest, EnterActivatesTheSelectedRow) {
  Touch().SetSelection(4);
  m_screen.KeyDown(VK_RETURN);
  EXPECT_TRUE(Touch().KeyHeld());
  // Pressing Enter shows the pressed look, and the row is activated when the key is released.
  EXPECT_TRUE(Posted().empty());
  m_screen.KeyUp(VK_RETURN);
  EXPECT_FALSE(Touch().KeyHeld());
  EXPECT_EQ(Posted(), std::vector<PostedMessage>{RowTapped(4)});
}

TEST_F(ListTouchTest, EnterAfterATapOnTheMarkerIsNoSecondMarkerTap) {
  Gesture({200, 132}, {}, {200, 132});
  m_screen.Key(VK_RETURN);
  // The pen position of the earlier tap lies on the marker. Enter must not judge it again, so the
  // second activation posts the row message alone.
  EXPECT_EQ(Posted(), (std::vector<PostedMessage>{DeleteTapped(1), RowTapped(1), RowTapped(1)}));
}

TEST_F(ListTouchTest, ActionKeyShowsThePressedLookOnly) {
  m_screen.KeyDown(VK_ACTION);
  EXPECT_TRUE(Touch().KeyHeld());
  m_screen.KeyUp(VK_ACTION);
  EXPECT_FALSE(Touch().KeyHeld());
  // Unlike Enter, this key posts nothing on release.
  EXPECT_TRUE(Posted().empty());
}

// ---- Timers ---------------------------------------------------------------------------------

TEST_F(ListTouchTest, StopGlideStopsTheGlideAndTheEngineKnows) {
  Scroller().offset = -300.0f;
  Gesture({100, 250}, {{100, 230}, {100, 200}}, {100, 200});
  ASSERT_EQ(Scroller().RunningTimer(), (UINT_PTR)ID_TIMER_MOMENTUM);
  Tick();
  Touch().StopGlide();
  EXPECT_EQ(Scroller().RunningTimer(), 0u);
  const float fStopped = Touch().Offset();
  Tick(10);
  // The position stays where the glide was stopped, since no timer is left to move it.
  EXPECT_EQ(Touch().Offset(), fStopped);
  // With no animation running the next touch is a tap, not a catch.
  Gesture({100, 200}, {}, {100, 200});
  // The step of the stopped glide was larger than the catch limit, yet the touch must get through
  // as a tap.
  EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(ListTouchTest, OnlyTheScrollTimersTickTheList) {
  Scroller().offset = 40.0f;
  Touch().Settle();
  // Neither number is a scroll timer of the list, so the bounce must not advance, even though it
  // is running.
  Touch().OnScrollTimer(339);
  Touch().OnScrollTimer(332);
  EXPECT_EQ(Touch().Offset(), 40.0f);
  Touch().OnScrollTimer(ID_TIMER_BOUNCE_TOP);
  // One step of the bounce takes a fifth of 40 pixels, which leaves 32. The handler is called
  // directly, so the clock has no part in it.
  EXPECT_FLOAT_EQ(Touch().Offset(), 32.0f);
}

}  // namespace
