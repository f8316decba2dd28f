// PNG bytes to a cairo surface, for compiled-in bitmaps and for image files alike.
#pragma once

#include <cairo.h>

#include <cstddef>

// Decodes PNG bytes into a new ARGB32 (premultiplied) surface; null when they are not a
// whole PNG image.
cairo_surface_t* DecodePngBuffer(const unsigned char* data, size_t size);
