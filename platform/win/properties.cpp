// Window geometry, visibility, texts and window longs.
#include <algorithm>
#include <cstring>

#include "platform/win/window_internal.h"

using namespace win;

namespace {

// Geometry changes run through SetWindowPos, which stores the new rectangle, reorders, and then
// has this helper replace the surface, invalidate and send WM_SIZE before WM_MOVE. A child's
// rectangle is relative to its parent, a top-level window's to the screen. Window procedures
// called on the way may destroy the window, so code looks the handle up again before using the
// pointer further. Hit tests and the choice of the next active window walk their lists from the
// back, where the topmost window is.
void NotifyMoveAndSize(HWND hwnd, bool moved, bool sized) {
  Window* w = Find(hwnd);
  if (w && sized) {
    ResizeSurface(w);
    InvalidateRect(hwnd, nullptr, TRUE);
    Call(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->Width(), w->Height()));
  }
  if ((w = Find(hwnd)) && moved) Call(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
}

// Skips `except`, so a window about to lose activation is not chosen as its own successor.
Window* FirstVisibleTopLevel(Window* except) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  auto& tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (*it != except && ((*it)->style & WS_VISIBLE) && !(*it)->destroyed) return *it;
  return nullptr;
}

// Goes down to the deepest visible child under p, shifting p into each child's coordinates: p
// (30,25) over a child at (20,10) becomes (10,15). A disabled child gives the hit to its parent,
// and siblings beneath it are not tried.
Window* ChildAt(Window* w, POINT p) {  // p in w's client coordinates
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = *it;
    if ((c->style & WS_VISIBLE) && PtInRect(&c->rect, p)) {
      POINT inner{p.x - c->rect.left, p.y - c->rect.top};
      if (c->style & WS_DISABLED) return w;
      return ChildAt(c, inner);
    }
  }
  return w;
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Minimizing is handled as hiding; the other commands show the window.
  bool show = cmdShow != SW_HIDE && cmdShow != SW_MINIMIZE;
  if (show != wasVisible) {
    // Sent while the style still holds the old visibility, and only on a real change.
    Call(w, WM_SHOWWINDOW, show, 0);
    if (!(w = Find(hwnd))) return wasVisible;
    if (show) {
      SetStyle(w, w->style | WS_VISIBLE);
      InvalidateRect(hwnd, nullptr, TRUE);
    } else {
      SetStyle(w, w->style & ~DWORD(WS_VISIBLE));
      ForgetWindowInFocus(w);
    }
    MarkScreenDirty();
  }
  // Runs even if the window was already visible, so showing it again still activates it. Children,
  // disabled windows and SW_SHOWNA are left out.
  if ((w = Find(hwnd)) && show && !w->IsChild() && cmdShow != SW_SHOWNA &&
      !(w->style & WS_DISABLED))
    ActivateWindow(w, WA_ACTIVE);
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && IsReallyVisible(w);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Already in the requested state: no style change and no WM_ENABLE.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  SetStyle(w, enable ? w->style & ~DWORD(WS_DISABLED) : w->style | WS_DISABLED);
  // A disabled window must not keep the focus. From here on the handle is used instead of w, since
  // changing the focus can run window procedures.
  if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
  CallHandle(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Leaves the z-order and the activation as they are.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT r = w->rect;
  // Shifts the whole rectangle, so the size is kept: (10,10,110,60) moved to 30,20 becomes
  // (30,20,130,70). The new size is then measured from the shifted corner.
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    // A negative size becomes 0, so the rectangle never turns inside out.
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  // Both comparisons need the old rectangle and so come before it is overwritten.
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  bool sized = r.right - r.left != w->Width() || r.bottom - r.top != w->Height();
  {
    std::lock_guard<std::recursive_mutex> tree(TreeLock());
    // Under the tree lock because WindowFromPoint reads the rectangles under it.
    w->rect = r;
  }
  if (!(flags & SWP_NOZORDER)) PlaceInZOrder(w, insertAfter);
  if (moved || sized) MarkScreenDirty();
  NotifyMoveAndSize(hwnd, moved, sized);
  // The notifications above may have destroyed the window, so showing and hiding go by handle.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if ((w = Find(hwnd)) && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !w->IsChild() &&
      (w->style & WS_VISIBLE))
    ActivateWindow(w, WA_ACTIVE);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  PlaceInZOrder(w, HWND_TOP);
  if (!w->IsChild() && (w->style & WS_VISIBLE)) ActivateWindow(w, WA_ACTIVE);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  SetRect(rect, 0, 0, w->Width(), w->Height());
  return TRUE;
}

// Same size as the client rectangle, only placed on the screen: no frame is added around the
// client area.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  POINT o = ScreenOrigin(w);
  SetRect(rect, o.x, o.y, o.x + w->Width(), o.y + w->Height());
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ScreenOrigin(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ScreenOrigin(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // A top-level window has no parent and answers its owner instead, which may be null.
  return w->parent ? w->parent->hwnd : w->owner;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  // Looks at direct children only; with duplicate ids the first in the list wins.
  for (Window* c : w->children)
    if (c->id == id) return c->hwnd;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? int(w->id) : 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!Find(hwnd)) return FALSE;
  return BOOL(SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : L"")));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // Terminated first, so the buffer holds an empty text if the window is unknown.
  buffer[0] = 0;
  if (!Find(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(maxCount), LPARAM(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!Find(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return LONG_PTR(w->proc);
    case GWL_ID:
      return w->id;
    case GWL_STYLE:
      // The cast through LONG keeps the sign, so a style with the top bit set comes back negative.
      return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
      return LONG_PTR(LONG(w->exStyle));
    case GWL_USERDATA:
      return w->userData;
  }
  // The whole value must fit into the extra bytes: with 16 bytes and an 8-byte LONG_PTR, index 8
  // is accepted and 9 is not. Negative indexes are refused before the conversion to size_t, which
  // would make them huge.
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
  LONG_PTR value;
  // Copied bytewise, as index need not be aligned for a LONG_PTR.
  memcpy(&value, &w->extra[index], sizeof value);
  return value;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Read before anything is stored. A result of 0 can mean failure or a previous value of 0.
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      w->proc = WNDPROC(value);
      return old;
    case GWL_ID:
      w->id = value;
      return old;
    case GWL_STYLE:
      SetStyle(w, DWORD(value));
      MarkScreenDirty();
      return old;
    case GWL_EXSTYLE: {
      std::lock_guard<std::recursive_mutex> tree(TreeLock());
      w->exStyle = DWORD(value);
    }
      MarkScreenDirty();
      return old;
    case GWL_USERDATA:
      w->userData = value;
      return old;
  }
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
  memcpy(&w->extra[index], &value, sizeof value);
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  return LONG(GetWindowLongPtrW(hwnd, index));
}
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return LONG(SetWindowLongPtrW(hwnd, index, value));
}

HWND WindowFromPoint(POINT p) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  auto& tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = *it;
    if (!(w->style & WS_VISIBLE) || w->destroyed || !PtInRect(&w->rect, p)) continue;
    // A disabled top-level window is still returned; only disabled children pass the hit on.
    return ChildAt(w, POINT{p.x - w->rect.left, p.y - w->rect.top})->hwnd;
  }
  return nullptr;
}

namespace win {
Window* NextToActivate(Window* leaving) {
  return FirstVisibleTopLevel(leaving);
}
}  // namespace win
