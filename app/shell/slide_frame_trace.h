// Whether the page slide got a frame on the screen for every tick of its timer, told on the
// debug output at the end of each slide. Off unless MORVANE_FRAME_TRACE is set (the stress
// script measures slides with it while the instance socket is under load).
#pragma once

#include <cstdint>

#include "platform/win/win.h"

// One period after a traced slide's last tick: whether that tick's frame came too.
#define ID_TIMER_SLIDE_FRAME_CHECK 341

class CSlideFrameTrace {
 public:
  CSlideFrameTrace();

  // A tick of ID_TIMER_SLIDE has been handled; bSliding: the slide goes on after it. TRUE
  // when that was the last tick: the host calls OnLastTickChecked one period later.
  BOOL OnSlideTick(BOOL bSliding);
  void OnLastTickChecked();
  BOOL Enabled() const { return m_bEnabled; }

 private:
  void CheckFrameSinceTick(DWORD dwNow);
  void Report();

  BOOL m_bEnabled = FALSE;
  int m_nTicks = 0;
  int m_nMissed = 0;
  DWORD m_dwLastTick = 0;
  DWORD m_dwLongestGap = 0;
  uint64_t m_nFramesAtTick = 0;
};
