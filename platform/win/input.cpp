// Pen and key input: routing to the capture, soft-key bar, focus or active window, key
// state, pen capture and turning key presses into characters.
#include <cstring>

#include "platform/backend/clock.h"
#include "platform/win/screen.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

HWND gCapture = nullptr;
HWND gSoftKeyBar = nullptr;
bool gTaskbarPen = false;  // the pen went down on the taskbar: it keeps the stroke
// Per key, 0x80 means held down and 1 flips at each fresh press.
BYTE gKeys[256];
// Keys held down whose character comes as a Char event of its own (the desktop's text
// input): translating the press as well would type it twice.
bool gTypedByText[256];
POINT gLastPen{0, 0};

bool KeyDown(int vk) {
  return (gKeys[vk & 0xFF] & 0x80) != 0;
}

HWND PenTarget(POINT p) {
  // A live capture takes the pen wherever it is, even over the soft-key bar; a stale handle is
  // passed over.
  if (gCapture && Find(gCapture)) return gCapture;
  RECT bar = PlatformSoftKeyBarRect();
  if (gSoftKeyBar && PtInRect(&bar, p) && IsWindowVisible(gSoftKeyBar)) return gSoftKeyBar;
  return WindowFromPoint(p);
}

// Soft keys go to the bar while it is visible. Other keys go to the focus, or to the active window
// when nothing has the focus.
HWND KeyTarget(int vk) {
  if ((vk == VK_TSOFT1 || vk == VK_TSOFT2) && gSoftKeyBar && IsWindowVisible(gSoftKeyBar))
    return gSoftKeyBar;
  if (HWND focus = GetFocus()) return focus;
  return GetActiveWindow();
}

bool PenMessage(const InputEvent& e, MSG* msg) {
  POINT p{e.x, e.y};
  gLastPen = p;
  if (e.kind == InputEvent::PenDown) {
    RECT bar = PlatformTaskbarRect();
    // Decided only when the pen goes down. A stroke begun on the taskbar stays there when it
    // leaves, and one begun in a window is not taken over when it crosses the taskbar.
    gTaskbarPen = !gCapture && PtInRect(&bar, p);
  }
  if (gTaskbarPen) {
    TaskbarPen(e.kind, p);
    if (e.kind == InputEvent::PenUp) gTaskbarPen = false;
    return false;
  }
  HWND target = PenTarget(p);
  Window* w = Find(target);
  if (!w) return false;
  if (e.kind == InputEvent::PenDown && !gCapture) {
    Window* top = TopLevelOf(w);
    if (top->style & WS_DISABLED) return false;  // a modal window owns the input
    // The soft-key bar serves the active window; tapping it must not take the activation.
    if (GetActiveWindow() != top->hwnd && top->hwnd != gSoftKeyBar)
      ActivateWindow(top, WA_CLICKACTIVE);
    // Activation runs window procedures, which may have destroyed the target; the old pointer must
    // not be used after it.
    if (!(w = Find(target))) return false;
  }
  UINT message = e.kind == InputEvent::PenDown ? WM_LBUTTONDOWN
                 : e.kind == InputEvent::PenUp ? WM_LBUTTONUP
                                               : WM_MOUSEMOVE;
  WPARAM keys = e.kind == InputEvent::PenUp ? 0 : MK_LBUTTON;
  POINT c = p;
  // With a capture the point may lie outside the target and be negative. MAKELPARAM keeps 16 bits,
  // so -3 travels as 0xFFFD and GET_X_LPARAM restores the sign.
  ScreenToClient(target, &c);
  *msg = MSG{target, message, keys, MAKELPARAM(c.x, c.y), DWORD(PlatformClockNowMs()), p};
  return true;
}

bool KeyMessage(const InputEvent& e, MSG* msg) {
  int vk = e.key & 0xFF;
  bool down = e.kind == InputEvent::KeyDown;
  // Must be read before the key state changes below. A fresh press sets 0x80 and flips bit 1, a
  // repeat flips nothing: press, release, press, release gives 0x81, 0x01, 0x80, 0x00.
  bool repeat = down && KeyDown(vk);
  if (down)
    gKeys[vk] = BYTE((gKeys[vk] | 0x80) ^ (repeat ? 0 : 1));
  else
    gKeys[vk] &= ~0x80;
  gTypedByText[vk] = down && e.textFollows;
  // Key state is updated before a target is sought, so it stays right even when no window takes
  // the key.
  HWND target = KeyTarget(vk);
  if (!target || !Find(target)) return false;
  // The second test is for the release of VK_MENU itself, whose held bit has just been cleared.
  bool sys = KeyDown(VK_MENU) || vk == VK_MENU;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The low part is a repeat count of 1. Bit 30 says the key was down before, bit 31 that it is
  // being released, so a release carries both.
  LPARAM flags = 1 | (repeat ? 0x40000000 : 0) | (down ? 0 : LPARAM(0xC0000000));
  *msg = MSG{target, message, WPARAM(vk), flags, DWORD(PlatformClockNowMs()), gLastPen};
  return true;
}

bool CharMessage(const InputEvent& e, MSG* msg) {
  HWND target = KeyTarget(0);
  if (!target || !Find(target)) return false;
  *msg = MSG{target, WM_CHAR, WPARAM(e.key), 1, DWORD(PlatformClockNowMs()), gLastPen};
  return true;
}

void CloseTopLevels() {
  // Runs before the tree is locked and before any window hears of the closing.
  if (CloseHook()) CloseHook()();
  bool any = false;
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  for (Window* w : TopLevels())
    if (!w->destroyed && !w->owner && w->threadId == GetCurrentThreadId()) {
      // Posted and not sent, so no window procedure runs while the list is being walked under the
      // lock. Owned windows get no message of their own here.
      PostMessageW(w->hwnd, WM_CLOSE, 0, 0);
      any = true;
    }
  // With no window to close, nothing would end the message loop, so the quit is posted directly.
  if (!any) PostQuitMessage(0);
}

}  // namespace

// True means msg was filled in for a window. False means the event was dealt with here or had no
// target, and msg must not be used.
bool InputToMessage(const InputEvent& e, MSG* msg) {
  switch (e.kind) {
    case InputEvent::PenDown:
    case InputEvent::PenMove:
    case InputEvent::PenUp:
      return PenMessage(e, msg);
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
      return KeyMessage(e, msg);
    case InputEvent::Char:
      return CharMessage(e, msg);
    case InputEvent::Rotate:
      PlatformRotateScreen();
      return false;
    case InputEvent::Close:
      CloseTopLevels();
      return false;
    case InputEvent::Call:
      if (e.call) e.call();
      return false;
  }
  return false;
}

void ForgetWindowInInput(Window* w) {
  if (gSoftKeyBar == w->hwnd) gSoftKeyBar = nullptr;
  if (!gCapture) return;
  // Walks up from the capture, so that losing a parent also frees a capture held by one of its
  // children.
  for (Window* c = Find(gCapture); c; c = c->parent)
    if (c == w) {
      ReleaseCapture();
      return;
    }
}

void ResetInput() {
  gCapture = nullptr;
  gSoftKeyBar = nullptr;
  gTaskbarPen = false;
  memset(gKeys, 0, sizeof gKeys);
  memset(gTypedByText, 0, sizeof gTypedByText);
  gLastPen = POINT{0, 0};
}

}  // namespace win

using namespace win;

HWND SetCapture(HWND hwnd) {
  HWND old = gCapture;
  // An invalid or null handle leaves the capture as it is; giving it up takes ReleaseCapture.
  if (!Find(hwnd)) return old;
  gCapture = hwnd;
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = gCapture;
  // Cleared before the message, so the handler already sees the capture gone.
  gCapture = nullptr;
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  return Find(gCapture) ? gCapture : nullptr;
}

short GetKeyState(int vk) {
  BYTE k = gKeys[vk & 0xFF];
  // The held bit becomes the sign, which is why TranslateMessage tests for less than 0; the lowest
  // bit is the toggle.
  return short(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

short GetAsyncKeyState(int vk) {
  return short((gKeys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

void PlatformSetSoftKeyBarWindow(HWND hwnd) {
  gSoftKeyBar = hwnd;
}
HWND PlatformGetSoftKeyBarWindow() {
  return Find(gSoftKeyBar) ? gSoftKeyBar : nullptr;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int vk = int(msg->wParam);
  // The character of such a key arrives as a Char event and goes through CharMessage.
  if (vk >= 0 && vk < 256 && gTypedByText[vk]) return FALSE;
  WCHAR ch = 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // Control wins over shift: C gives 3 with control, 'C' with shift and 'c' with neither.
  if (vk >= 'A' && vk <= 'Z')
    ch = ctrl ? WCHAR(vk - 'A' + 1) : WCHAR(shift ? vk : vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9')
    ch = WCHAR(vk);
  else if (vk == VK_SPACE)
    ch = L' ';
  else if (vk == VK_RETURN)
    ch = L'\r';
  else if (vk == VK_BACK)
    ch = 0x08;
  // Keys outside these ranges, such as arrows, produce no character.
  if (!ch) return FALSE;
  UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // Put at the front, so the character is handled before keys already waiting and typing keeps its
  // order.
  PostToFront(MSG{msg->hwnd, message, WPARAM(ch), msg->lParam, msg->time, msg->pt});
  return TRUE;
}
