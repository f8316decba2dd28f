// Invalidation, WM_PAINT generation and the windows' backing surfaces.
#include "platform/win/surface_internal.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Painting is driven by flags, not by queued messages: InvalidateRect grows the window's update
// rectangle and sets updatePending, and the message loop asks FindWindowToPaint for a window with
// that flag whenever nothing more urgent is waiting. The flag stays set until ValidateRect or
// PlatformBeginPaint clears it, so a window that does neither is found again. UpdateWindow skips
// the loop and calls the window at once. Backing surfaces are made on resize or first use.
bool MatchesFilter(Window* w, HWND filter) {
  if (!filter) return true;
  for (; w; w = w->parent)
    if (w->hwnd == filter) return true;
  return false;
}

// Depth first, parent before children. A hidden or destroyed window rules out its whole subtree,
// while one owned by another thread is passed over and its children are still searched.
Window* FindPending(Window* w, HWND filter, DWORD thread) {
  if (!(w->style & WS_VISIBLE) || w->destroyed) return nullptr;
  if (w->updatePending && w->threadId == thread && MatchesFilter(w, filter)) return w;
  for (Window* c : w->children)
    if (Window* found = FindPending(c, filter, thread)) return found;
  return nullptr;
}

}  // namespace

// The compositor reads the surface of every window under the tree lock.
void ResizeSurface(Window* w) {
  // FreeSurface takes this lock again, which works because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  FreeSurface(w);
  w->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w->Width(), w->Height());
}

void FreeSurface(Window* w) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  if (w->surface) cairo_surface_destroy(w->surface);
  w->surface = nullptr;
}

bool FindWindowToPaint(HWND filter, HWND* hwnd) {
  DWORD thread = GetCurrentThreadId();
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  for (Window* w : TopLevels())
    if (Window* found = FindPending(w, filter, thread)) {
      *hwnd = found->hwnd;
      return true;
    }
  return false;
}

}  // namespace win

using namespace win;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // Without a window, each top-level window is invalidated in full and rect is ignored.
    for (HWND top : TopLevelHandles()) InvalidateRect(top, nullptr, erase);
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT client{0, 0, w->Width(), w->Height()};
  RECT r = client;
  if (rect && !IntersectRect(&r, rect, &client)) return TRUE;
  if (IsRectEmpty(&r)) return TRUE;
  // The union is a bounding box: (0,0,10,10) joined with (90,40,100,50) gives (0,0,100,50).
  if (w->updatePending)
    UnionRect(&w->update, &w->update, &r);
  else
    w->update = r;
  w->updatePending = true;
  if (erase) w->erasePending = true;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT inter;
  // Only a rectangle covering the whole update area validates; a partial one changes nothing.
  bool covers = !rect || (IntersectRect(&inter, rect, &w->update) && EqualRect(&inter, &w->update));
  if (covers) {
    w->updatePending = false;
    w->erasePending = false;
    SetRectEmpty(&w->update);
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (w->updatePending && IsReallyVisible(w)) Call(w, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (rect) {
    if (w->updatePending)
      *rect = w->update;
    else
      SetRectEmpty(rect);
  }
  return w->updatePending;
}

cairo_surface_t* PlatformWindowSurface(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (!w->surface) ResizeSurface(w);
  return w->surface;
}

BOOL PlatformBeginPaint(HWND hwnd, RECT* updateRect, BOOL* erased) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL didErase = FALSE;
  if (w->erasePending && w->updatePending) {
    // Cleared before the call, so a nested begin-paint in the handler does not erase again. The
    // handler may also destroy the window, hence the second lookup.
    w->erasePending = false;
    didErase = Call(w, WM_ERASEBKGND, 0, 0) != 0;
    if (!(w = Find(hwnd))) return FALSE;
  }
  if (updateRect) {
    if (w->updatePending)
      *updateRect = w->update;
    else
      SetRectEmpty(updateRect);
  }
  if (erased) *erased = didErase;
  w->updatePending = false;
  w->erasePending = false;
  SetRectEmpty(&w->update);
  return TRUE;
}

void PlatformEndPaint(HWND hwnd) {
  if (Find(hwnd)) MarkScreenDirty();
}
