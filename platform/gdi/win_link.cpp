// What the drawing layer needs of the window system. A build of the drawing layer alone
// (its own tests and benchmarks) has no window system: then windows have no surfaces, the
// screen has no size and no resources are registered.
#include "platform/gdi/gdi_internal.h"
#include "platform/win/resource.h"
#include "platform/win/surface.h"

#ifndef MORVANE_GDI_WITH_WIN
extern cairo_surface_t* PlatformWindowSurface(HWND hwnd) __attribute__((weak));
extern BOOL PlatformBeginPaint(HWND hwnd, RECT* updateRect, BOOL* erased) __attribute__((weak));
extern void PlatformEndPaint(HWND hwnd) __attribute__((weak));
extern cairo_surface_t* PlatformScreenSurface() __attribute__((weak));
extern int GetSystemMetrics(int index) __attribute__((weak));
extern const void* FindResourceData(HINSTANCE hInstance, ResourceType type, UINT id)
    __attribute__((weak));
#define MORVANE_HAVE(fn) (&fn != nullptr)
#else
#define MORVANE_HAVE(fn) true
#endif

namespace gdi {

cairo_surface_t* WindowSurface(HWND hwnd) {
  return MORVANE_HAVE(PlatformWindowSurface) ? PlatformWindowSurface(hwnd) : nullptr;
}

cairo_surface_t* ScreenSurface() {
  return MORVANE_HAVE(PlatformScreenSurface) ? PlatformScreenSurface() : nullptr;
}

bool WindowBeginPaint(HWND hwnd, RECT* update, BOOL* erased) {
  return MORVANE_HAVE(PlatformBeginPaint) && PlatformBeginPaint(hwnd, update, erased);
}

void WindowEndPaint(HWND hwnd) {
  if (MORVANE_HAVE(PlatformEndPaint)) PlatformEndPaint(hwnd);
}

int ScreenWidth() {
  return MORVANE_HAVE(GetSystemMetrics) ? GetSystemMetrics(SM_CXSCREEN) : 0;
}
int ScreenHeight() {
  return MORVANE_HAVE(GetSystemMetrics) ? GetSystemMetrics(SM_CYSCREEN) : 0;
}

const void* FindResource(HINSTANCE hInstance, bool icon, UINT id) {
  if (!MORVANE_HAVE(FindResourceData)) return nullptr;
  return FindResourceData(hInstance, icon ? ResourceType::Icon : ResourceType::Bitmap, id);
}

}  // namespace gdi
