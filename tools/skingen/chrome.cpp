/*
 * Draws the frame parts of the skin with Cairo, from gradients, one-pixel lines and simple
 * outlines. A function gets a context and a size and draws from the origin, so a caller can move
 * the result by translating first, as ComposeButton does with HeaderStrip. The context is the
 * state they share: current path, source colour and line width carry over from one step to the
 * next. The code counts on FillGloss and FillVertical leaving the path in place, which lets one
 * outline be filled and then stroked, and calls cairo_new_path where the path must not go on.
 */
#include "tools/skingen/chrome.h"

#include <cmath>

#include "tools/skingen/shapes.h"

namespace skingen {

using namespace palette;

// Two darker lines close the strip. At a height of 53 they lie in rows 51 and 52, the upper one in
// a mixed colour that leads over to the edge.
void HeaderStrip(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  FillGloss(cr, 0, height, kHeaderTop, kHeaderMid, kHeaderMidLow, kHeaderBottom);
  // Drops the strip's rectangle, which the gradient fill left as the current path, so that it
  // cannot join the lines drawn next.
  cairo_new_path(cr);
  HLine(cr, 0, width, 0, kWhite);
  HLine(cr, 0, width, height - 2, Mix(kHeaderBottom, kHeaderEdge, 0.4));
  HLine(cr, 0, width, height - 1, kHeaderEdge);
}

void StatusStrip(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  FillVertical(cr, 0, height, Hex(0xF4F6F9), Hex(0xDCE3EB));
  cairo_new_path(cr);
  HLine(cr, 0, width, 0, Hex(0xB4C1CF));
  // The light row right under the dark top line makes the edge look raised.
  HLine(cr, 0, width, 1, kWhite, 0.9);
}

void SelectedRow(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  FillGloss(cr, 0, height, kSelectTop, kSelectMid, kSelectMidLow, kSelectBottom);
  cairo_new_path(cr);
  HLine(cr, 0, width, 0, Hex(0x7DB8F2));
  HLine(cr, 0, width, height - 1, kSelectEdge);
}

void PressedRow(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  FillGloss(cr, 0, height, kPressTop, kPressMid, kPressMidLow, kPressBottom);
  cairo_new_path(cr);
  // An inner shadow at the top: the row looks pushed in.
  cairo_rectangle(cr, 0, 0, width, 5);
  // Black fades from 35 percent at the top edge to nothing at y 5, about 17 percent halfway. The
  // pattern and the rectangle must have the same height, or the shadow would end in a visible
  // step.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 5);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.35);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this releases just the one from its
  // creation.
  cairo_pattern_destroy(p);
  HLine(cr, 0, width, height - 1, kPressEdge);
}

void PlainRow(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  SetColor(cr, kWhite);
  // A plain cairo_fill clears the path, so no cairo_new_path is needed here.
  cairo_fill(cr);
  HLine(cr, 0, width, height - 1, kSeparator);
}

namespace {

// The triangle is 9 wide and 5 high, with (cx, cy) at the middle of that box.
void DropTriangle(cairo_t* cr, double cx, double cy, Rgb color) {
  cairo_move_to(cr, cx - 4.5, cy - 2.5);
  cairo_line_to(cr, cx + 4.5, cy - 2.5);
  cairo_line_to(cr, cx, cy + 2.5);
  cairo_close_path(cr);
  SetColor(cr, color);
  cairo_fill(cr);
}

// The half-pixel inset puts a line of width 1 on whole pixels and keeps it sharp. A 97-pixel
// button has its outline at x 1.5 and 95.5, which fills pixel columns 1 and 95.
void ButtonShape(cairo_t* cr, int width, int height) {
  RoundedRect(cr, 1.5, 1.5, width - 3, height - 3, 7);
}

}  // namespace

// Builds the button from back to front: shadow, face, outline, separator, triangle. The disabled
// face has a weaker shadow, a plain two-colour gradient and no separator.
void TextButton(cairo_t* cr, int width, int height, Face face) {
  // Puts the triangle at x 85 on the 97-pixel button and at x 156 on the 167-pixel one. The
  // separator follows 9 pixels to its left.
  double arrowX = width < 120 ? width - 12 : width - 11;
  // Soft drop shadow under the face.
  RoundedRect(cr, 1.5, 2.5, width - 3, height - 3, 7);
  SetColor(cr, Hex(0x000000), face == Face::Disabled ? 0.05 : 0.12);
  cairo_fill(cr);
  ButtonShape(cr, width, height);
  switch (face) {
    case Face::Normal:
      FillGloss(cr, 1.5, height - 1.5, kWhite, Hex(0xF1F5F9), Hex(0xE4EAF1), Hex(0xD6DFE9));
      SetColor(cr, Hex(0x8FA3BA));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      // A separator between caption and triangle.
      cairo_rectangle(cr, arrowX - 9, 8, 1, height - 16);
      SetColor(cr, Hex(0xB9C6D5));
      cairo_fill(cr);
      DropTriangle(cr, arrowX, height / 2.0, Hex(0x4A5D73));
      break;
    case Face::Pressed:
      FillGloss(cr, 1.5, height - 1.5, kSelectTop, kSelectMid, kSelectMidLow, kSelectBottom);
      SetColor(cr, kSelectEdge);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_rectangle(cr, arrowX - 9, 8, 1, height - 16);
      SetColor(cr, kWhite, 0.35);
      cairo_fill(cr);
      // One pixel lower than on the normal face, so the triangle seems to move down with the
      // press.
      DropTriangle(cr, arrowX, height / 2.0 + 1, kWhite);
      break;
    case Face::Disabled:
      FillVertical(cr, 1.5, height - 1.5, Hex(0xF7F8FA), Hex(0xE9EDF1));
      SetColor(cr, Hex(0xC6CFD9));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      DropTriangle(cr, arrowX, height / 2.0, Hex(0xB7C1CC));
      break;
  }
  cairo_new_path(cr);
}

namespace {

// A pencil writing on a note: the compose glyph.
void ComposeGlyph(cairo_t* cr, double cx, double cy, bool onBlue) {
  Rgb ink = onBlue ? kWhite : Hex(0x2D5F9E);
  // The sheet is centred a little left of cx, which leaves room for the pencil.
  RoundedRect(cr, cx - 10, cy - 9, 16, 19, 2);
  SetColor(cr, ink);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) {
    // Three lines of writing, 4.5 apart, in the ink colour still set from the outline. The last is
    // 6 wide instead of 10, like the end of a paragraph.
    cairo_rectangle(cr, cx - 7, cy - 4.5 + i * 4.5, i == 2 ? 6 : 10, 1.4);
    cairo_fill(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, cx + 4, cy - 1);
  // Cairo's y axis points down, so a negative angle turns the pencil's x axis up and to the right.
  // The tip at x 8 ends about 5.7 pixels right of and above the pivot.
  cairo_rotate(cr, -M_PI / 4);
  cairo_rectangle(cr, -8, -2.4, 12, 4.8);
  SetColor(cr, onBlue ? kWhite : kOrange);
  cairo_fill_preserve(cr);
  SetColor(cr, onBlue ? Hex(0x1A5CB0) : Hex(0x9A5A0C));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_move_to(cr, 4, -2.4);
  cairo_line_to(cr, 8, 0);
  cairo_line_to(cr, 4, 2.4);
  cairo_close_path(cr);
  SetColor(cr, onBlue ? kWhite : Hex(0xF5D6A8));
  cairo_fill_preserve(cr);
  SetColor(cr, onBlue ? Hex(0x1A5CB0) : Hex(0x9A5A0C));
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

void ComposeButton(cairo_t* cr, int width, int height, bool pressed, int headerTop,
                   int headerHeight) {
  if (headerTop >= 0) {
    cairo_save(cr);
    // Moves the strip up so that its row headerTop falls on row 0 of the button. With headerTop 5
    // a button 41 high shows rows 5 to 45 of the strip. The restore below brings the button back
    // to the origin.
    cairo_translate(cr, 0, -headerTop);
    HeaderStrip(cr, width, headerHeight);
    cairo_restore(cr);
  }
  RoundedRect(cr, 1.5, 2.5, width - 3, height - 3, 7);
  SetColor(cr, Hex(0x000000), 0.12);
  cairo_fill(cr);
  ButtonShape(cr, width, height);
  // Both branches fill the outline from ButtonShape and set the line colour; the shared stroke
  // after them uses both.
  if (pressed) {
    FillGloss(cr, 1.5, height - 1.5, kSelectTop, kSelectMid, kSelectMidLow, kSelectBottom);
    SetColor(cr, kSelectEdge);
  } else {
    FillGloss(cr, 1.5, height - 1.5, kWhite, Hex(0xF1F5F9), Hex(0xE4EAF1), Hex(0xD6DFE9));
    SetColor(cr, Hex(0x8FA3BA));
  }
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  ComposeGlyph(cr, width / 2.0, height / 2.0, pressed);
}

void RowDeleteButton(cairo_t* cr, int width, int height, bool pressed) {
  // In a box of 53 x 49 this gives x 7.5 and y 9.5, so the one-pixel outline is sharp. An even box
  // size would put it on whole coordinates and blur it over two pixels.
  double w = 38, h = 30, x = (width - w) / 2, y = (height - h) / 2;
  RoundedRect(cr, x, y + 1.5, w, h, 8);
  SetColor(cr, Hex(0x000000), 0.18);
  cairo_fill(cr);
  RoundedRect(cr, x, y, w, h, 8);
  if (pressed) {
    FillGloss(cr, y, y + h, Hex(0xC9372D), Hex(0xB52A21), Hex(0xA0221A), Hex(0x8A1C15));
  } else {
    FillGloss(cr, y, y + h, Hex(0xFF8A7E), Hex(0xF0594D), Hex(0xE0443A), Hex(0xC7342B));
  }
  SetColor(cr, Hex(0x8A1C15));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  double cx = width / 2.0, cy = height / 2.0, r = 6;
  cairo_move_to(cr, cx - r, cy - r);
  cairo_line_to(cr, cx + r, cy + r);
  cairo_move_to(cr, cx + r, cy - r);
  cairo_line_to(cr, cx - r, cy + r);
  SetColor(cr, kWhite);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

void ListScrollTrack(cairo_t* cr, int width, int height) {
  // White covers the corners outside the rounded track, as this image has to be opaque.
  cairo_rectangle(cr, 0, 0, width, height);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  RoundedRect(cr, 1.5, 0.5, width - 2, height - 1, 2.5);
  cairo_pattern_t* p = cairo_pattern_create_linear(1, 0, width - 1, 0);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.86, 0.88, 0.91);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.93, 0.94, 0.96);
  cairo_set_source(cr, p);
  // Keeps the outline for the stroke below.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  SetColor(cr, Hex(0xCBD3DC));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

namespace {

// Paints one full-height column per colour, from the left. The array must hold at least count
// colours.
void HorizontalPixels(cairo_t* cr, int height, const Rgb* colors, int count) {
  for (int x = 0; x < count; ++x) {
    cairo_rectangle(cr, x, 0, 1, height);
    SetColor(cr, colors[x]);
    cairo_fill(cr);
  }
}

}  // namespace

void ThumbBody(cairo_t* cr, int width, int height) {
  const Rgb colors[4] = {Hex(0x7D8A99), Hex(0x5D6B7C), Hex(0x566475), Hex(0x72808F)};
  // The limit keeps the loop inside the four colours; in a wider image the columns from x 4 on
  // stay unpainted.
  HorizontalPixels(cr, height, colors, width < 4 ? width : 4);
}

void ThumbEnd(cairo_t* cr, int width, int height) {
  const Rgb colors[4] = {Hex(0xC9CFD6), Hex(0x8894A2), Hex(0x828E9C), Hex(0xBFC6CE)};
  HorizontalPixels(cr, height, colors, width < 4 ? width : 4);
}

void SkinScrollTrack(cairo_t* cr, int width, int height) {
  // The radius is half the track's width, so both ends are half circles: 5 wide with radius 2.5 in
  // a 7-pixel image. The thumb uses the same formula and thus fits the track exactly.
  RoundedRect(cr, 1, 0, width - 2, height, (width - 2) / 2.0);
  SetColor(cr, Hex(0x8A97A6), 0.18);
  cairo_fill(cr);
}

void SkinScrollThumb(cairo_t* cr, int width, int height) {
  RoundedRect(cr, 1, 0, width - 2, height, (width - 2) / 2.0);
  cairo_pattern_t* p = cairo_pattern_create_linear(1, 0, width - 1, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.45, 0.51, 0.58, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.33, 0.39, 0.46, 0.85);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void DropdownLine(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  SetColor(cr, Hex(0x6F86A3));
  cairo_fill(cr);
}

void DropdownShadow(cairo_t* cr, int width, int height) {
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.05, 0.1, 0.2, 0.38);
  // The middle stop makes the shadow fall off quickly at first: in 8 rows it drops from 0.38 to
  // 0.16 within the first 2.8, then fades slowly to nothing.
  cairo_pattern_add_color_stop_rgba(p, 0.35, 0.05, 0.1, 0.2, 0.16);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.05, 0.1, 0.2, 0);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void ExpanderArrow(cairo_t* cr, int width, int height, bool expanded, bool focus) {
  if (expanded) {
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, width - 0.5, 0.5);
    cairo_line_to(cr, width / 2.0, height - 0.5);
  } else {
    // Pointing right, in the left part of the box, as the collapsed band is narrower.
    cairo_move_to(cr, 1, 0);
    cairo_line_to(cr, 6.5, height / 2.0);
    cairo_line_to(cr, 1, height);
  }
  cairo_close_path(cr);
  SetColor(cr, focus ? kWhite : Hex(0x4A5D73));
  cairo_fill(cr);
}

void AppIcon(cairo_t* cr, int width, int height) {
  // The icon is designed on a 32 x 32 grid and scaled to the size asked for. The scale is not
  // undone, so a caller that draws on with the same context needs its own save and restore.
  double s = width / 32.0;
  cairo_scale(cr, s, height / 32.0);
  RoundedRect(cr, 1, 1, 30, 30, 6);
  FillGloss(cr, 1, 31, kSelectTop, kSelectMid, kSelectMidLow, kSelectBottom);
  SetColor(cr, kSelectEdge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundedRect(cr, 6.5, 10.5, 19, 13, 1.5);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  // The flap is an open line from corner to corner through (16, 18), drawn in a blue of the
  // background.
  cairo_move_to(cr, 7, 11);
  cairo_line_to(cr, 16, 18);
  cairo_line_to(cr, 25, 11);
  SetColor(cr, kSelectBottom);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
}

}  // namespace skingen
