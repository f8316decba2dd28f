// Internal to the platform: drawing a cairo image into a device context, for the imaging
// library, which keeps its decoded pictures as cairo surfaces.
#pragma once

#include <cairo.h>

#include "platform/gdi/gdi.h"

// Blends an ARGB32 premultiplied surface with its alpha at (x, y) of the DC (logical
// coordinates), clipped to the DC. FALSE when hdc is not a DC or the surface is not ARGB32.
BOOL PlatformBlendSurface(HDC hdc, int x, int y, cairo_surface_t* surface);
