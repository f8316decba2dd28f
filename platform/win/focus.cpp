// Activation of top-level windows and the keyboard focus.
#include <atomic>

#include "platform/sys/ipc.h"
#include "platform/win/automation.h"
#include "platform/win/screen.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

HWND gActive = nullptr;
HWND gFocus = nullptr;
std::atomic<bool> gBroughtOtherProcessToFront{false};

// A window contains itself; the walk goes up from hwnd through its parents.
bool Contains(Window* ancestor, HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

}  // namespace

void ActivateWindow(Window* w, int how) {
  if (!w || w->destroyed) return;
  w = TopLevelOf(w);
  // Ends the recursion when a handler calls back into activation or focus for the same window.
  if (gActive == w->hwnd) return;
  if (w->hwnd == PlatformGetSoftKeyBarWindow()) return;  // it serves the active window
  HWND hwnd = w->hwnd;
  HWND old = Find(gActive) ? gActive : nullptr;
  // Set before any message goes out, so handlers already see the new active window.
  gActive = hwnd;
  // SetForegroundWindow uses this to bring up the owner's popup when asked.
  if (Window* owner = Find(w->owner)) owner->lastActivePopup = hwnd;
  MarkScreenDirty();
  if (old) CallHandle(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(hwnd));
  // The old window's handler may have activated another window or destroyed this one; the
  // activation is then no longer ours to finish.
  if (gActive != hwnd || !Find(hwnd)) return;
  CallHandle(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), LPARAM(old));
  // The focus never stays in a window that is no longer active.
  Window* active = Find(gActive);
  if (gFocus && active && !Contains(active, gFocus)) SetFocus(nullptr);
}

void ForgetWindowInFocus(Window* w) {
  if (gFocus && Contains(w, gFocus)) {
    HWND old = gFocus;
    // Cleared before the message, so GetFocus answers null inside the handler.
    gFocus = nullptr;
    CallHandle(old, WM_KILLFOCUS, 0, 0);
  }
  if (gActive == w->hwnd) {
    gActive = nullptr;
    CallHandle(w->hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    // The window going away hands on the activation. A visible owner that is not being destroyed
    // comes before the window NextToActivate offers.
    Window* next = NextToActivate(w);
    if (Window* owner = Find(w->owner))
      if ((owner->style & WS_VISIBLE) && !owner->destroyed) next = owner;
    if (next && next != w) ActivateWindow(next, WA_ACTIVE);
    MarkScreenDirty();
  }
}

void ResetFocus() {
  gActive = nullptr;
  gFocus = nullptr;
}

}  // namespace win

using namespace win;

HWND SetFocus(HWND hwnd) {
  HWND old = Find(gFocus) ? gFocus : nullptr;
  if (!hwnd) {
    gFocus = nullptr;
    if (old) CallHandle(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = Find(hwnd);
  if (!w || w->destroyed) return nullptr;
  Window* top = TopLevelOf(w);
  if (gActive != top->hwnd) ActivateWindow(top, WA_ACTIVE);
  // Read again, because activating the top-level window may itself have moved the focus, as the
  // default WM_ACTIVATE handling does.
  old = Find(gFocus) ? gFocus : nullptr;
  if (old == hwnd || !Find(hwnd)) return old;
  gFocus = hwnd;
  if (old) CallHandle(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  // Skipped if the WM_KILLFOCUS handler moved the focus elsewhere, so a window is not told of a
  // focus it has lost.
  if (gFocus == hwnd) CallHandle(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

HWND GetFocus() {
  return Find(gFocus) ? gFocus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  ActivateWindow(w, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  return Find(gActive) ? gActive : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  HWND plain = HWND(uintptr_t(hwnd) & ~uintptr_t(1));
  Window* w = Find(plain);
  if (!w) {
    if (!IsRemoteWindow(plain) || !RemoteSetForegroundWindow(hwnd)) return FALSE;
    gBroughtOtherProcessToFront = true;
    return TRUE;
  }
  if (uintptr_t(hwnd) & 1) {
    Window* popup = Find(w->lastActivePopup);
    if (popup && (popup->style & WS_VISIBLE)) w = popup;
  }
  HWND target = w->hwnd;
  PlaceInZOrder(w, HWND_TOP);
  if ((w = Find(target))) ActivateWindow(w, WA_ACTIVE);
  return TRUE;
}

bool PlatformBroughtAnotherProcessToFront() {
  return gBroughtOtherProcessToFront.load();
}

HWND GetForegroundWindow() {
  return GetActiveWindow();
}
