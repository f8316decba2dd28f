// Drives the engine through the demo list window on the headless screen: pen and keys are
// injected as input, and each tick is one timer period of the virtual clock.
#include "app/scroll/demo/scroll_demo_list.h"
#include "platform/win/testing.h"
#include "tests/app/scroll/scroll_rig.h"

namespace {

// The list window's top-left on the screen: the work area's top-left.
constexpr int kLeft = 0;
constexpr int kTop = 26;

class CWindowRig : public ScrollRig {
 public:
  CWindowRig(const ScrollHostParams& params, const RigLayout& layout)
      : m_list(params, {layout.nRowCount, layout.nRowHeight, layout.nListTop, layout.bLandscape}),
        m_uPeriod(params.uTimerPeriodMs) {
    const RECT rcWindow = {kLeft, kTop, kLeft + (layout.bLandscape ? 400 : 240),
                           kTop + layout.nListTop + layout.nViewHeight};
    m_list.SetObserver(&m_host);
    m_list.Create(nullptr, rcWindow, nullptr);
    m_screen.PumpUntilIdle();
  }

  CKineticScroller& Scroller() override { return m_list.Scroller(); }
  void Tick() override { m_screen.Advance(m_uPeriod); }
  void Down(int x, int y) override { m_screen.PenDown(kLeft + x, kTop + y); }
  void Move(int x, int y) override { m_screen.PenMove(kLeft + x, kTop + y); }
  void Up(int x, int y) override { m_screen.PenUp(kLeft + x, kTop + y); }
  void KeyDown(UINT vk) override { m_screen.KeyDown(static_cast<int>(vk)); }
  void KeyUp(UINT vk) override { m_screen.KeyUp(static_cast<int>(vk)); }
  UINT_PTR RunningTimer() override { return m_list.Scroller().RunningTimer(); }

 private:
  HeadlessScreen m_screen{240, 400};
  CScrollDemoList m_list;
  UINT m_uPeriod;
};

}  // namespace

std::unique_ptr<ScrollRig> MakeScrollRig(const ScrollHostParams& params, const RigLayout& layout) {
  return std::make_unique<CWindowRig>(params, layout);
}
