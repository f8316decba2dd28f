// A window-less stand-in for the four window calls the scroll engine makes, so its arithmetic
// can be stepped without a window system. Records every timer call in order.
#pragma once

#include <vector>

#include "platform/win/win.h"

struct TimerCall {
  bool bStart;
  UINT_PTR uId;
  UINT uPeriodMs;
};

struct RecordingTimers {
  std::vector<TimerCall> calls;
  std::vector<UINT_PTR> running;  // started and not killed, in start order
  HWND hWndCapture = nullptr;
  int nCaptureCalls = 0;
  int nReleaseCalls = 0;

  void Clear() { *this = RecordingTimers(); }
};

RecordingTimers& Timers();
