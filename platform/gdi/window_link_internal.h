// Internal to the platform: what the drawing layer needs of the window system above it. The
// window system registers its link when the program starts; without one (the drawing layer
// alone, in its own tests) windows have no surfaces, the screen has no size and no resources
// are found, so only memory DCs draw.
#pragma once

#include "platform/sys/types.h"

typedef struct _cairo_surface cairo_surface_t;

class IGdiWindowLink {
 public:
  virtual ~IGdiWindowLink() = default;
  // The window's backing surface (cairo ARGB32, premultiplied), null for a window that does
  // not exist; valid until the window is resized or destroyed.
  virtual cairo_surface_t* WindowSurface(HWND hwnd) = 0;
  // Starts painting: answers the update rectangle (client coordinates) and clears it.
  virtual bool BeginPaint(HWND hwnd, RECT* update, BOOL* erased) = 0;
  // Marks the window's surface as changed.
  virtual void EndPaint(HWND hwnd) = 0;
  // The whole screen as last composed.
  virtual cairo_surface_t* ScreenSurface() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // A registered icon or bitmap resource, or null.
  virtual const void* FindResource(HINSTANCE hInstance, bool icon, UINT id) = 0;
};

// Any thread, normally once before main: `link` stays valid for the life of the process.
void PlatformSetGdiWindowLink(IGdiWindowLink* link);

// The colour of a solid brush the drawing layer made (the window system's default erase of a
// class background uses it).
BOOL PlatformBrushColor(HBRUSH brush, COLORREF* color);
