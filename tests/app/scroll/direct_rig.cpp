// Steps the engine by calling it directly, its timers recorded instead of run by a window.
#include <gtest/gtest.h>

#include "tests/app/scroll/recording_timers.h"
#include "tests/app/scroll/scroll_rig.h"

namespace {

// Passes pen, key and timer calls straight to the scroller, with no window or message queue
// between them.
class CDirectRig : public ScrollRig {
 public:
  CDirectRig(const ScrollHostParams& params, const RigLayout& layout)
      : m_scroller(params, &m_host) {
    // The timer record is shared by all rigs, so entries left by an earlier one must go before
    // this scroller starts.
    Timers().Clear();
    m_scroller.SetLayout(layout.nRowHeight, layout.nRowCount, layout.nViewHeight, layout.nListTop,
                         layout.bLandscape);
    m_scroller.SetScrollingEnabled(TRUE);
  }

  CKineticScroller& Scroller() override { return m_scroller; }
  // Fires the running timer once, and does nothing when none runs. No clock is involved: one call
  // is one animation step.
  void Tick() override {
    const std::vector<UINT_PTR>& running = Timers().running;
    // Every animation start is preceded by stopping all others.
    ASSERT_LE(running.size(), 1u);
    if (!running.empty()) m_scroller.OnTimer(running.front());
  }
  void Down(int x, int y) override { m_scroller.PenDown(x, y); }
  void Move(int x, int y) override { m_scroller.PenMove(x, y); }
  void Up(int x, int y) override { m_scroller.PenUp(x, y); }
  void KeyDown(UINT vk) override { m_scroller.KeyDown(vk); }
  void KeyUp(UINT vk) override { m_scroller.KeyUp(vk); }
  UINT_PTR RunningTimer() override {
    const std::vector<UINT_PTR>& running = Timers().running;
    EXPECT_LE(running.size(), 1u);
    // 0 stands for no running timer, so timer identifiers must not be 0.
    return running.empty() ? 0 : running.front();
  }

 private:
  CKineticScroller m_scroller;
};

}  // namespace

std::unique_ptr<ScrollRig> MakeScrollRig(const ScrollHostParams& params, const RigLayout& layout) {
  return std::make_unique<CDirectRig>(params, layout);
}
