// Composes the visible windows in z-order (children over their parents, clipped to them),
// the soft-key bar area and the taskbar into the screen frame, and presents it.
#include <atomic>
#include <ctime>

#include "platform/backend/clock.h"
#include "platform/win/screen.h"
#include "platform/win/surface_internal.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

cairo_surface_t* gScreen = nullptr;
// Windows of any thread mark the screen; only the UI thread composes it.
std::atomic<bool> gDirty{true};
// No real minute has this value, so the first check finds a new minute.
uint64_t gLastMinute = UINT64_MAX;
std::atomic<uint64_t> gPresentedFrames{0};

// Keeps the frame while the backend's size is unchanged. A new size gets a new surface without the
// old pixels, which is why ComposeNow repaints everything.
void EnsureScreen() {
  Backend* b = GetBackend();
  int w = b->ScreenWidth(), h = b->ScreenHeight();
  if (gScreen && cairo_image_surface_get_width(gScreen) == w &&
      cairo_image_surface_get_height(gScreen) == h)
    return;
  if (gScreen) cairo_surface_destroy(gScreen);
  gScreen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// Takes x and y in screen coordinates, while a child's rect is relative to its parent: a child at
// (5, 6) in a parent at (10, 20) is drawn at (15, 26). Each clip narrows the one before, so a
// child cannot show outside any of its ancestors. A hidden window hides its whole subtree.
void DrawWindow(cairo_t* cr, Window* w, double x, double y) {
  if (!(w->style & WS_VISIBLE) || w->destroyed) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w->Width(), w->Height());
  cairo_clip(cr);
  if (w->surface) {
    cairo_set_source_surface(cr, w->surface, x, y);
    cairo_paint(cr);
  }
  for (Window* c : w->children) DrawWindow(cr, c, x + c->rect.left, y + c->rect.top);
  cairo_restore(cr);
}

uint64_t CurrentMinute() {
  return PlatformClockNowMs() / 60000;
}

}  // namespace

void MarkScreenDirty() {
  gDirty = true;
}

void ComposeIfDirty() {
  // A new minute forces a frame even if no window asked for one.
  if (gDirty || CurrentMinute() != gLastMinute) ComposeNow();
}

void ComposeNow() {
  // Cleared before drawing, so that a mark set by another thread meanwhile survives and leads to
  // another frame.
  gDirty = false;
  gLastMinute = CurrentMinute();
  EnsureScreen();
  int width = cairo_image_surface_get_width(gScreen);
  cairo_t* cr = cairo_create(gScreen);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  RECT bar = PlatformSoftKeyBarRect();
  cairo_set_source_rgb(cr, 0.13, 0.16, 0.22);
  cairo_rectangle(cr, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
  cairo_fill(cr);
  {
    // The lock covers only the walk over the windows; presenting happens after it is released.
    std::lock_guard<std::recursive_mutex> tree(TreeLock());
    for (Window* w : TopLevels()) DrawWindow(cr, w, w->rect.left, w->rect.top);
  }
  DrawTaskbar(cr, width);
  cairo_destroy(cr);
  // Cairo must finish pending drawing before the pixels are read directly.
  cairo_surface_flush(gScreen);
  GetBackend()->Present(cairo_image_surface_get_data(gScreen), width,
                        cairo_image_surface_get_height(gScreen),
                        cairo_image_surface_get_stride(gScreen));
  ++gPresentedFrames;
}

void ResetScreen() {
  // The next use creates the frame again through EnsureScreen.
  if (gScreen) cairo_surface_destroy(gScreen);
  gScreen = nullptr;
  gDirty = true;
}

}  // namespace win

cairo_surface_t* PlatformScreenSurface() {
  win::EnsureScreen();
  return win::gScreen;
}

uint64_t PlatformPresentedFrames() {
  return win::gPresentedFrames.load();
}
