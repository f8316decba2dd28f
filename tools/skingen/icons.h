// The 43 x 43 icons of the message list: message states, accounts, check and delete marks.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace skingen {

// The icon names of the message list (without ".png" and without "_press").
std::vector<std::string> MessageIconNames();
// Draws the icon of that name into a 43 x 43 area at the origin; false for unknown names.
bool DrawMessageIcon(cairo_t* cr, const std::string& name);
bool DrawAccountIcon(cairo_t* cr, const std::string& name);
// "icon_check", "icon_check_focus", "icon_delete", "icon_delete_focus".
bool DrawMarkIcon(cairo_t* cr, const std::string& name);

// Draws `draw` with a white halo around its shape, so that the icon stays legible on the
// blue selected or pressed row.
template <typename F>
void WithHalo(cairo_t* cr, int width, int height, F draw);

}  // namespace skingen

#include <cmath>

namespace skingen {

template <typename F>
void WithHalo(cairo_t* cr, int width, int height, F draw) {
  cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* sc = cairo_create(shape);
  draw(sc);
  cairo_destroy(sc);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  const double radii[2] = {1.0, 2.0};
  for (double r : radii) {
    for (int i = 0; i < 12; ++i) {
      double a = i * M_PI / 6;
      cairo_mask_surface(cr, shape, r * std::cos(a), r * std::sin(a));
    }
  }
  cairo_set_source_surface(cr, shape, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(shape);
}

}  // namespace skingen
