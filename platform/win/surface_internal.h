// Internal to the platform: what the drawing layer needs of the window system. Every window
// has a backing surface of its own size (cairo ARGB32, premultiplied); the window system
// composes the visible windows in z-order, with the taskbar and the soft-key bar, into the
// screen frame that the backend presents.
#pragma once

#include <cairo.h>

#include "platform/win/win.h"

// Null for a window that does not exist. The surface stays valid until the window is
// resized or destroyed.
cairo_surface_t* PlatformWindowSurface(HWND hwnd);
// Starts painting: answers the update rectangle (client coordinates) and clears it; sends
// WM_ERASEBKGND first when an erase is pending.
BOOL PlatformBeginPaint(HWND hwnd, RECT* updateRect, BOOL* erased);
// Marks the window's surface as changed so the next frame presents it.
void PlatformEndPaint(HWND hwnd);
// The whole screen as last composed (for screenshots and pixel tests).
cairo_surface_t* PlatformScreenSurface();
