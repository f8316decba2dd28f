// The default window procedure, system colours and rectangle helpers.
#include <algorithm>

#include "platform/gdi/window_link_internal.h"
#include "platform/win/surface_internal.h"
#include "platform/win/window_internal.h"

using namespace win;

namespace {

COLORREF BrushColor(HBRUSH brush) {
  uintptr_t value = uintptr_t(brush);
  // A class may give a system colour index plus one in place of a brush; the added one keeps index
  // 0 apart from a null brush. A value of 6 asks for index 5.
  if (value > 0 && value <= 32) return GetSysColor(int(value) - 1);  // (COLOR_x + 1)
  COLORREF color;
  if (PlatformBrushColor(brush, &color)) return color;
  return GetSysColor(COLOR_WINDOW);
}

void EraseBackground(Window* w) {
  // Without a class brush or a surface the old pixels stay. Otherwise only the update rectangle is
  // filled, and the SOURCE operator replaces pixels instead of blending over them.
  if (!w->cls->wc.hbrBackground || !w->surface) return;
  COLORREF c = BrushColor(w->cls->wc.hbrBackground);
  cairo_t* cr = cairo_create(w->surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, w->update.left, w->update.top, w->update.right - w->update.left,
                  w->update.bottom - w->update.top);
  cairo_fill(cr);
  cairo_destroy(cr);
}

LRESULT CopyText(Window* w, WPARAM maxCount, LPWSTR buffer) {
  if (!buffer || maxCount == 0) return 0;
  // maxCount includes the terminator: "Inbox" with room for 4 is copied as "Inb" and the answer is
  // 3.
  size_t n = std::min(w->text.size(), size_t(maxCount) - 1);
  wmemcpy(buffer, w->text.c_str(), n);
  buffer[n] = 0;
  return LRESULT(n);
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_PAINT: {
      RECT r;
      BOOL erased;
      if (PlatformBeginPaint(hwnd, &r, &erased)) PlatformEndPaint(hwnd);
      return 0;
    }
    case WM_ERASEBKGND:
      EraseBackground(w);
      // Answers 1 even when EraseBackground had nothing to fill.
      return 1;
    case WM_CLOSE:
      // A window that wants to ask first or stay open must handle WM_CLOSE itself and not pass it
      // on.
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT:
      // A null text empties the title.
      w->text = lParam ? LPCWSTR(lParam) : L"";
      if (!w->IsChild()) MarkScreenDirty();  // the taskbar shows top-level titles
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w, wParam, LPWSTR(lParam));
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_ACTIVATE:
      // ActivateWindow records the new active window before it sends this message, so SetFocus
      // does not start a second activation.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hwnd);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0x31, 0x6A, 0xC5);
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(0xD6, 0xD3, 0xCE);
    // An unlisted index answers white, the same as COLOR_WINDOW.
    default:
      return RGB(255, 255, 255);
  }
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) {
  return SetRect(r, 0, 0, 0, 0);
}

BOOL IsRectEmpty(const RECT* r) {
  // Null and inverted rectangles count as empty too.
  return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL PtInRect(const RECT* r, POINT p) {
  // Left and top belong to the rectangle, right and bottom do not: from 0 to 10 the last point
  // inside is 9, so of two adjoining rectangles only one claims a point on the shared edge.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// Negative amounts shrink, and may turn the rectangle inside out: 0 to 10 with dx -6 becomes 6 to
// 4, which IsRectEmpty reports as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Worked out in a local, so dst may be one of the sources. 0 to 10 and 5 to 20 share 5 to 10;
  // rectangles that merely touch share nothing, and dst is then set to zeros.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle must not stretch the result: zeros joined with 50 to 60 would otherwise
  // give 0 to 60.
  if (IsRectEmpty(a)) {
    *dst = *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(dst);
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
