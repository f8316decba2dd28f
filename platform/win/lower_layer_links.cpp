// What the layers below the window system need of it, registered with them when the program
// starts (before main): the drawing layer's window surfaces, painting, screen size and
// resources; the instance endpoint's answers to other processes.
#include "platform/gdi/window_link_internal.h"
#include "platform/sys/instance_endpoint.h"
#include "platform/win/lower_layer_links_internal.h"
#include "platform/win/resource.h"
#include "platform/win/surface_internal.h"
#include "platform/win/window_request_handler_internal.h"

namespace {

class CGdiWindowLink : public IGdiWindowLink {
 public:
  cairo_surface_t* WindowSurface(HWND hwnd) override { return PlatformWindowSurface(hwnd); }
  bool BeginPaint(HWND hwnd, RECT* update, BOOL* erased) override {
    return PlatformBeginPaint(hwnd, update, erased);
  }
  void EndPaint(HWND hwnd) override { PlatformEndPaint(hwnd); }
  cairo_surface_t* ScreenSurface() override { return PlatformScreenSurface(); }
  int ScreenWidth() override { return GetSystemMetrics(SM_CXSCREEN); }
  int ScreenHeight() override { return GetSystemMetrics(SM_CYSCREEN); }
  const void* FindResource(HINSTANCE hInstance, bool icon, UINT id) override {
    return FindResourceData(hInstance, icon ? ResourceType::Icon : ResourceType::Bitmap, id);
  }
};

}  // namespace

bool RegisterLowerLayerLinks() {
  // Never destroyed: the drawing layer may still ask while the process ends.
  static CGdiWindowLink* gdiLink = new CGdiWindowLink();
  PlatformSetGdiWindowLink(gdiLink);
  PlatformSetInstanceRequestHandlerMaker(MakeWindowRequestHandler);
  return true;
}
