/*
 * Defines the timer and capture calls itself, so code linked with it writes to the one object
 * Timers() returns and no timer ever fires by itself; the log persists until Clear().
 */
#include "tests/app/scroll/recording_timers.h"

#include <algorithm>

RecordingTimers& Timers() {
  static RecordingTimers timers;
  return timers;
}

UINT_PTR SetTimer(HWND, UINT_PTR id, UINT elapseMs, TIMERPROC) {
  RecordingTimers& t = Timers();
  t.calls.push_back({true, id, elapseMs});
  // Restarting a running id logs another call but keeps its place.
  if (std::find(t.running.begin(), t.running.end(), id) == t.running.end()) t.running.push_back(id);
  return id;
}

BOOL KillTimer(HWND, UINT_PTR id) {
  RecordingTimers& t = Timers();
  t.calls.push_back({false, id, 0});
  auto it = std::find(t.running.begin(), t.running.end(), id);
  if (it == t.running.end()) return FALSE;
  t.running.erase(it);
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = Timers().hWndCapture;
  Timers().hWndCapture = hwnd;
  ++Timers().nCaptureCalls;
  return previous;
}

BOOL ReleaseCapture() {
  Timers().hWndCapture = nullptr;
  ++Timers().nReleaseCalls;
  return TRUE;
}
