// A list of plain rows driven through the scroll engine, for the engine's tests: a host that
// records what the engine asked of it, and the steps a finger, a key and the clock take.
#pragma once

#include <vector>

#include "app/scroll/kinetic_scroller.h"

class CRecordingHost : public IScrollHost {
 public:
  void ActivateRow(int nRow) override { activated.push_back(nRow); }
  void Repaint() override { ++nRepaints; }
  BOOL PressExpander(int nRow, int x) override {
    if (nRow != nExpanderRow || x < nExpanderLeft || x >= nExpanderRight) return FALSE;
    ++nToggles;
    return TRUE;
  }

  std::vector<int> activated;
  int nRepaints = 0;
  int nExpanderRow = -1;  // the one row with an expander, in [left, right)
  int nExpanderLeft = 0;
  int nExpanderRight = 0;
  int nToggles = 0;
};

class ScrollRig {
 public:
  virtual ~ScrollRig() = default;
  virtual CKineticScroller& Scroller() = 0;
  CRecordingHost& Host() { return m_host; }

  // One timer period of the host's animation clock.
  virtual void Tick() = 0;
  virtual void Down(int x, int y) = 0;
  virtual void Move(int x, int y) = 0;
  virtual void Up(int x, int y) = 0;
  virtual void KeyDown(UINT vk) = 0;
  virtual void KeyUp(UINT vk) = 0;
  // The animation timer that runs, 0 for none.
  virtual UINT_PTR RunningTimer() = 0;

  void Key(UINT vk) {
    KeyDown(vk);
    KeyUp(vk);
  }
  // Ticks until no animation runs (at most nMaxTicks); answers the ticks taken.
  int TickUntilIdle(int nMaxTicks = 1000) {
    int n = 0;
    while (RunningTimer() != 0 && n < nMaxTicks) {
      Tick();
      ++n;
    }
    return n;
  }

 protected:
  CRecordingHost m_host;
};

#include <memory>

struct RigLayout {
  int nRowHeight;
  int nRowCount;
  int nViewHeight;
  int nListTop;
  BOOL bLandscape;
};

// Makes a list with the host's parameters and layout, scrolling enabled. Each test binary
// links one maker: stepping the engine directly, or through a window on the virtual clock.
std::unique_ptr<ScrollRig> MakeScrollRig(const ScrollHostParams& params, const RigLayout& layout);
