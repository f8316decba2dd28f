// What the drawing layer needs of the window system, through the link the window system
// registers (window_link_internal.h).
#include <atomic>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/window_link_internal.h"

namespace {

// Atomic because any thread may register or read it; null until a link is registered, which each
// reader below tests for.
std::atomic<IGdiWindowLink*> g_link{nullptr};

}  // namespace

void PlatformSetGdiWindowLink(IGdiWindowLink* link) {
  g_link.store(link);
}

namespace gdi {

cairo_surface_t* WindowSurface(HWND hwnd) {
  // Loaded once into a local, so the null test and the call use the same pointer even if another
  // thread stores a new link in between.
  IGdiWindowLink* link = g_link.load();
  return link ? link->WindowSurface(hwnd) : nullptr;
}

cairo_surface_t* ScreenSurface() {
  IGdiWindowLink* link = g_link.load();
  return link ? link->ScreenSurface() : nullptr;
}

bool WindowBeginPaint(HWND hwnd, RECT* update, BOOL* erased) {
  IGdiWindowLink* link = g_link.load();
  // Without a link the call is skipped, so update and erased stay as the caller passed them.
  return link && link->BeginPaint(hwnd, update, erased);
}

void WindowEndPaint(HWND hwnd) {
  if (IGdiWindowLink* link = g_link.load()) link->EndPaint(hwnd);
}

int ScreenWidth() {
  IGdiWindowLink* link = g_link.load();
  return link ? link->ScreenWidth() : 0;
}

int ScreenHeight() {
  IGdiWindowLink* link = g_link.load();
  return link ? link->ScreenHeight() : 0;
}

const void* FindResource(HINSTANCE hInstance, bool icon, UINT id) {
  IGdiWindowLink* link = g_link.load();
  return link ? link->FindResource(hInstance, icon, id) : nullptr;
}

}  // namespace gdi
