// Every image of the skin: the PNG files of the two skin folders and the images compiled
// into the program (bitmaps 201-225, icon 128), with their sizes and how to draw them.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace skingen {

// What the contact sheet shows an image on: the highlighted twins on the blue selection.
enum class Ground { White, Blue };

struct Art {
  std::string folder;  // "inbox", "inbox/inbox_icon", or "" for a compiled-in image
  std::string name;    // the file name, or "bitmap 201", "icon 128"
  int width = 0;
  int height = 0;
  int resourceId = 0;  // bitmaps and the icon
  bool icon = false;
  int bitsPerPixel = 32;  // 24: opaque
  Ground ground = Ground::White;
  std::function<void(cairo_t*, int, int)> draw;
};

std::vector<Art> Catalogue();
// Renders an image into a new ARGB32 surface (opaque images are laid on white).
cairo_surface_t* Render(const Art& art);

}  // namespace skingen
