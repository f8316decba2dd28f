// The page slide stepped on the virtual clock: its duration rule, its end, the slide that
// never gets its page, and the frames composed from two snapshots.
#include "app/shell/slide_animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/resources/ui_messages.h"
#include "platform/win/testing.h"
#include "tests/support/gdi_test_util.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 348;

CSlideAnimation* g_pSlide = nullptr;
int g_nSlideTicks = 0;
int g_nWaitTicks = 0;

// Routes timers as the main window does: to the slide while it runs (and its own timer
// always), else nowhere.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    if (wParam == ID_TIMER_SLIDE) ++g_nSlideTicks;
    if (wParam == ID_TIMER_SLIDE_WAIT) ++g_nWaitTicks;
    if (g_pSlide != nullptr && (g_pSlide->IsSliding() || wParam == ID_TIMER_SLIDE))
      g_pSlide->SlideTick(wParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class SlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"SlideTestHost";
    RegisterClassW(&wc);
    m_hWnd = CreateWindowW(L"SlideTestHost", L"", WS_VISIBLE, 0, 26, kWidth, kHeight, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, m_hWnd);
    m_pSlide = std::make_unique<CSlideAnimation>(m_hWnd);
    g_pSlide = m_pSlide.get();
    g_nSlideTicks = 0;
    g_nWaitTicks = 0;
    m_screen.PumpUntilIdle();
  }
  void TearDown() override { g_pSlide = nullptr; }

  // The list has drawn the arriving page: it starts the slide's timer.
  void PageArrives() { SetTimer(m_hWnd, ID_TIMER_SLIDE, SLIDE_TIMER_PERIOD_MS, nullptr); }
  int TicksAfter(uint32_t ms) {
    int nBefore = g_nSlideTicks;
    m_screen.Advance(ms);
    return g_nSlideTicks - nBefore;
  }

  HeadlessScreen m_screen{240, 400};
  HWND m_hWnd = nullptr;
  std::unique_ptr<CSlideAnimation> m_pSlide;
};

TEST_F(SlideTest, LastsThreeTimesTheLoadAndStartsAtOneThird) {
  m_pSlide->StartSlide(1);
  EXPECT_TRUE(m_pSlide->IsSliding());
  m_screen.Advance(109);
  EXPECT_EQ(0.0, m_pSlide->Progress());  // the old page until the new one is drawn
  PageArrives();
  m_screen.Advance(11);  // first tick, 120 ms after the start
  EXPECT_EQ(360u, m_pSlide->Duration());
  EXPECT_DOUBLE_EQ(1.0 / 3.0, m_pSlide->Progress());
  EXPECT_TRUE(m_pSlide->IsSliding());

  m_screen.Advance(241);  // 361 ms: the last tick was at 351
  EXPECT_TRUE(m_pSlide->IsSliding());
  EXPECT_DOUBLE_EQ(351.0 / 360.0, m_pSlide->Progress());
  m_screen.Advance(1);  // the tick at 362 reaches the end
  EXPECT_FALSE(m_pSlide->IsSliding());
  EXPECT_EQ(1.0, m_pSlide->Progress());
  EXPECT_EQ(0, TicksAfter(200)) << "the timer stops with the slide";
  m_screen.Advance(SLIDE_MAX_WAIT_MS);
  EXPECT_EQ(0, g_nWaitTicks) << "the wait ends when the page comes";
}

TEST_F(SlideTest, PageDrawnAtOnceEndsWithoutDividingByZero) {
  m_pSlide->StartSlide(0);
  EXPECT_FALSE(m_pSlide->SlideTick(ID_TIMER_SLIDE));  // same millisecond: duration 0
  EXPECT_EQ(0u, m_pSlide->Duration());
  EXPECT_EQ(1.0, m_pSlide->Progress());
  EXPECT_FALSE(m_pSlide->IsSliding());

  // The next slide measures its own load again.
  m_pSlide->StartSlide(0);
  m_screen.Advance(10);
  EXPECT_TRUE(m_pSlide->SlideTick(ID_TIMER_SLIDE));
  EXPECT_EQ(30u, m_pSlide->Duration());
}

TEST_F(SlideTest, OtherTimersOnlyRepaintWhileThePageLoads) {
  SetTimer(m_hWnd, 333, 1, nullptr);  // a scroll animation of the list
  m_pSlide->StartSlide(0);
  m_screen.Advance(500);
  EXPECT_TRUE(m_pSlide->IsSliding());
  EXPECT_EQ(0.0, m_pSlide->Progress());
  EXPECT_EQ(0u, m_pSlide->Duration());
  PageArrives();
  m_screen.Advance(11);
  EXPECT_EQ(3u * 511u, m_pSlide->Duration());
  KillTimer(m_hWnd, 333);
}

TEST_F(SlideTest, SlideWhosePageNeverComesEndsWithoutOtherTimers) {
  m_pSlide->StartSlide(0);
  m_screen.Advance(SLIDE_MAX_WAIT_MS - 1);
  EXPECT_TRUE(m_pSlide->IsSliding());
  m_screen.Advance(1);
  EXPECT_FALSE(m_pSlide->IsSliding()) << "the window would stay on the old page";
  EXPECT_EQ(1, g_nWaitTicks);
  m_screen.Advance(SLIDE_MAX_WAIT_MS + 10);
  EXPECT_EQ(1, g_nWaitTicks) << "its timer ends with it";
}

TEST_F(SlideTest, SlideWhosePageNeverComesEnds) {
  SetTimer(m_hWnd, 333, 1, nullptr);
  m_pSlide->StartSlide(1);
  m_screen.Advance(SLIDE_MAX_WAIT_MS - 1);
  EXPECT_TRUE(m_pSlide->IsSliding());
  m_screen.Advance(2);
  EXPECT_FALSE(m_pSlide->IsSliding()) << "the window would stay on the old page";
  KillTimer(m_hWnd, 333);

  // A page that still arrives later finds no slide: its timer is stopped at its first tick.
  PageArrives();
  EXPECT_EQ(1, TicksAfter(100));
  EXPECT_FALSE(m_pSlide->IsSliding());

  // And the next slide starts afresh.
  m_pSlide->StartSlide(0);
  m_screen.Advance(40);
  PageArrives();
  m_screen.Advance(11);
  EXPECT_EQ(153u, m_pSlide->Duration());
}

TEST_F(SlideTest, AbandonedSlideEndsAndForgetsItsFirstTick) {
  m_pSlide->StartSlide(0);
  m_screen.Advance(30);
  m_pSlide->AbandonSlide();
  EXPECT_FALSE(m_pSlide->IsSliding());
  m_pSlide->StartSlide(1);
  m_screen.Advance(50);
  EXPECT_TRUE(m_pSlide->SlideTick(ID_TIMER_SLIDE));
  EXPECT_EQ(150u, m_pSlide->Duration());
}

TEST_F(SlideTest, RestartWhileSlidingKeepsTheMeasuredDuration) {
  m_pSlide->StartSlide(0);
  m_screen.Advance(89);
  PageArrives();
  m_screen.Advance(11);  // duration 300
  ASSERT_EQ(300u, m_pSlide->Duration());
  m_pSlide->StartSlide(1);
  EXPECT_EQ(0.0, m_pSlide->Progress());
  m_screen.Advance(99);  // nine more ticks; the tenth at 110 ms
  m_screen.Advance(11);
  EXPECT_EQ(300u, m_pSlide->Duration());
  EXPECT_DOUBLE_EQ(110.0 / 300.0, m_pSlide->Progress());
}

// A snapshot whose column x has red x and green = tag, so a frame pixel names its source.
void FillColumns(TestCanvas& canvas, int nTag) {
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      canvas.Set(x, y, 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(nTag) << 8));
}

struct FrameCase {
  int nDirection;
  uint32_t uLoadMs;   // time of the first tick after the start
  uint32_t uExtraMs;  // further time before the frame
  int nSeam;          // expected first column of snapshot 2's copy
};

class SlideFrameTest : public SlideTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SlideFrameTest, CopiesBothSnapshotsBesideTheSeam) {
  const FrameCase& c = GetParam();
  TestCanvas frame(kWidth, kHeight), first(kWidth, kHeight), second(kWidth, kHeight);
  frame.Fill(0xFFFFFFFFu);
  FillColumns(first, 1);
  FillColumns(second, 2);
  m_pSlide->StartSlide(c.nDirection);
  if (c.uLoadMs > 0) {
    m_screen.Advance(c.uLoadMs);
    ASSERT_TRUE(m_pSlide->SlideTick(ID_TIMER_SLIDE));
    m_screen.Advance(c.uExtraMs);
    m_pSlide->SlideTick(ID_TIMER_SLIDE);
    ASSERT_TRUE(m_pSlide->IsSliding());
  }
  m_pSlide->DrawFrame(frame.dc(), first.dc(), second.dc());
  ASSERT_EQ(c.nSeam, m_pSlide->SeamX(kWidth));
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t expected =
          x < c.nSeam ? first.At(kWidth - c.nSeam + x, y) : second.At(x - c.nSeam, y);
      ASSERT_EQ(expected, frame.At(x, y)) << "column " << x << " row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SlideFrameTest,
    ::testing::Values(FrameCase{0, 0, 0, kWidth},  // before the page: snapshot 1 fills
                      FrameCase{1, 0, 0, 0},       // before the page: snapshot 2 fills
                      FrameCase{0, 100, 0, 160},   // one third: 80 columns in
                      FrameCase{1, 100, 0, 80}, FrameCase{0, 100, 50, 120},  // half-way
                      FrameCase{1, 100, 50, 120},
                      FrameCase{0, 100, 199, 1},  // 299 of 300 ms: 239.2 columns, cut
                      FrameCase{1, 100, 199, 239}));

// Over the list area alone (the header covers the rows above it): each row comes from the
// same row of the snapshots, and nothing above the area is touched.
TEST_F(SlideTest, FrameBelowTheTitleCopiesTheSameRows) {
  TestCanvas frame(kWidth, kHeight), first(kWidth, kHeight), second(kWidth, kHeight);
  frame.Fill(0xFFFFFFFFu);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      first.Set(x, y, 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y & 0xFF) << 8) | 1u);
      second.Set(x, y, 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y & 0xFF) << 8) | 2u);
    }
  m_pSlide->StartSlide(1);
  m_screen.Advance(30);
  ASSERT_TRUE(m_pSlide->SlideTick(ID_TIMER_SLIDE));  // one third: the seam at 80
  const RECT rcList = {0, 53, kWidth, kHeight};
  m_pSlide->DrawFrame(frame.dc(), first.dc(), second.dc(), rcList);
  for (int y : {0, 52}) EXPECT_EQ(0xFFFFFFFFu, frame.At(100, y));
  for (int y : {53, 200, kHeight - 1}) {
    EXPECT_EQ(first.At(kWidth - 80, y), frame.At(0, y)) << y;
    EXPECT_EQ(first.At(kWidth - 1, y), frame.At(79, y)) << y;
    EXPECT_EQ(second.At(0, y), frame.At(80, y)) << y;
    EXPECT_EQ(second.At(kWidth - 81, y), frame.At(kWidth - 1, y)) << y;
  }
}

TEST_F(SlideTest, DrawsNothingWhenIdle) {
  TestCanvas frame(kWidth, kHeight), first(kWidth, kHeight), second(kWidth, kHeight);
  frame.Fill(0xFFFFFFFFu);
  FillColumns(first, 1);
  FillColumns(second, 2);
  m_pSlide->DrawFrame(frame.dc(), first.dc(), second.dc());
  EXPECT_EQ(0xFFFFFFFFu, frame.At(10, 10));
}

}  // namespace
