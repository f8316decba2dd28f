// Message icons: an envelope (closed when unread, open when read; blue for text and e-mail,
// purple for multimedia messages) with a badge that tells the state, or a glyph of its own
// (draft, SIM). Drawn as vectors at 43 x 43.
#include "tools/skingen/icons.h"

#include <cmath>
#include <map>

#include "tools/skingen/shapes.h"

namespace skingen {
namespace {

using namespace palette;

// None stands for an icon with a drawing of its own in place of an envelope.
enum class Envelope { None, Closed, Open };
// Most values add a mark at the lower right of the envelope. Draft and Sim do not: they go with
// Envelope::None and choose the drawing that fills the icon.
enum class Badge {
  None,
  Photo,
  Reply,
  ReplyAll,
  Forward,
  High,
  Low,
  Info,
  HighInfo,
  Bell,
  Download,
  DownloadFail,
  Globe,
  Fail,
  Success,
  Outbox,
  OutboxFail,
  Draft,
  Sim
};

// The table in Specs fills these fields by position, so their order must not change without it.
struct IconSpec {
  Envelope envelope;
  bool mms;
  Badge badge;
};

// A soft ellipse on the ground under the object, centred on x 21.5, the middle of the 43-pixel
// icon. It is a unit circle stretched to 32 wide and 4.4 high, and its gradient is stretched along
// with it. The restore is needed, or whatever follows would be stretched too.
void Shadow(cairo_t* cr, double cy) {
  cairo_save(cr);
  cairo_translate(cr, 21.5, cy);
  cairo_scale(cr, 16, 2.2);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.22);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
  cairo_set_source(cr, p);
  Circle(cr, 0, 0, 1);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// Strokes the current path and clears it. Where an outline follows a fill, the fill has to leave
// the path in place.
void Stroke(cairo_t* cr, Rgb c, double width, double alpha = 1.0) {
  SetColor(cr, c, alpha);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Draws from back to front: shadow, body, folds, flap, gloss. Later parts cover earlier ones, so
// the order matters. The body runs from (4.5, 11.5) to (38.5, 35.5).
void ClosedEnvelope(cairo_t* cr, Rgb tint, Rgb tintLight) {
  Shadow(cr, 37.5);
  RoundedRect(cr, 4.5, 11.5, 34, 24, 2.5);
  FillVertical(cr, 11.5, 35.5, kPaper, kPaperShade);
  Stroke(cr, tint, 1.3);
  // Folds of the lower half.
  cairo_move_to(cr, 6, 34);
  cairo_line_to(cr, 17, 24.5);
  cairo_move_to(cr, 37, 34);
  cairo_line_to(cr, 26, 24.5);
  // Low alpha keeps the folds fainter than the outline, although both use the tint.
  Stroke(cr, tint, 1.0, 0.45);
  // The closed flap, coloured so that unread stands out.
  cairo_move_to(cr, 5.5, 12.5);
  cairo_line_to(cr, 21.5, 26);
  cairo_line_to(cr, 37.5, 12.5);
  cairo_close_path(cr);
  FillVertical(cr, 12.5, 26, tintLight, tint);
  Stroke(cr, Mix(tint, Hex(0x000000), 0.25), 1.2);
  // Gloss on the flap.
  cairo_move_to(cr, 9.5, 13.5);
  cairo_line_to(cr, 21.5, 23);
  cairo_line_to(cr, 33.5, 13.5);
  cairo_close_path(cr);
  // The gloss ends at y 20 although its triangle reaches down to 23: beyond its last stop the
  // gradient goes on with that stop's colour, which is fully transparent.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 13, 0, 20);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.55);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Draws the back with the raised flap, then the letter, then the front pocket. The pocket comes
// last because it has to hide the lower part of the letter: the letter reaches y 27.5, while the
// pocket rises to y 15.5 at the sides and dips to 27 in the middle.
void OpenEnvelope(cairo_t* cr, Rgb tint) {
  Rgb pale = Mix(tint, kWhite, 0.78);
  Shadow(cr, 38);
  // Back of the envelope and its flap, opened upward.
  cairo_move_to(cr, 4.5, 15.5);
  cairo_line_to(cr, 21.5, 3.5);
  cairo_line_to(cr, 38.5, 15.5);
  cairo_line_to(cr, 38.5, 36);
  cairo_line_to(cr, 4.5, 36);
  cairo_close_path(cr);
  FillVertical(cr, 3.5, 36, pale, Mix(pale, tint, 0.25));
  Stroke(cr, Mix(tint, kWhite, 0.2), 1.2);
  // The letter inside.
  cairo_rectangle(cr, 10.5, 7.5, 22, 20);
  SetColor(cr, kWhite);
  cairo_fill_preserve(cr);
  Stroke(cr, kGrey, 0.9);
  // The lines of the letter lie at y 12.5, 16 and 19.5; the last stops at x 24 instead of 29.
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, 14, 12.5 + i * 3.5);
    cairo_line_to(cr, i == 2 ? 24 : 29, 12.5 + i * 3.5);
  }
  Stroke(cr, Mix(kGrey, kWhite, 0.3), 1.2);
  // The front pocket.
  cairo_move_to(cr, 4.5, 15.5);
  cairo_line_to(cr, 21.5, 27);
  cairo_line_to(cr, 38.5, 15.5);
  cairo_line_to(cr, 38.5, 34);
  // Cairo's angles grow clockwise on the screen, as y points down. This arc leads from (38.5, 34)
  // to (36, 36.5), and the second one rounds the lower left corner the same way.
  cairo_arc(cr, 36, 34, 2.5, 0, M_PI / 2);
  cairo_line_to(cr, 7, 36.5);
  cairo_arc(cr, 7, 34, 2.5, M_PI / 2, M_PI);
  cairo_close_path(cr);
  FillVertical(cr, 15.5, 36.5, kPaper, kPaperShade);
  Stroke(cr, Mix(tint, kWhite, 0.2), 1.2);
}

// ---- Badges -------------------------------------------------------------------------------

constexpr double kBx = 33.0, kBy = 32.5, kBr = 8.5;

// Lays the round ground for a badge glyph, so it has to run before the glyph is drawn. A white
// ring of 1.3 pixels sets the disc off from the envelope. With the ring it reaches x 42.8 and y
// 42.3, just inside the 43-pixel icon, so a larger radius or a shifted centre would be cut off.
void BadgeDisc(cairo_t* cr, Rgb c) {
  Circle(cr, kBx, kBy, kBr + 1.3);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  Circle(cr, kBx, kBy, kBr);
  FillVertical(cr, kBy - kBr, kBy + kBr, Mix(c, kWhite, 0.35), Mix(c, Hex(0x000000), 0.12));
  // Without this the glyph's first stroke would also draw a line round the disc, whose path the
  // gradient fill left behind.
  cairo_new_path(cr);
}

// Strokes and clears the path like Stroke, but with round line ends as well. The cap setting stays
// on the context afterwards.
void WhiteStroke(cairo_t* cr, double width) {
  SetColor(cr, kWhite);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// The tip lies at the given point and the head extends backwards from it by size, with 0.85 times
// size to either side; (nx, ny) is the direction turned by a quarter. For the reply arrow the tip
// is (27.5, 30), the direction (-1, 0) and the size 3.6, so the base is at x 31.1 from y 26.94 to
// 33.06. The direction is not normalised: a longer vector makes a larger head.
void ArrowHead(cairo_t* cr, double tipX, double tipY, double dirX, double dirY, double size) {
  double nx = -dirY, ny = dirX;
  cairo_move_to(cr, tipX, tipY);
  cairo_line_to(cr, tipX - dirX * size + nx * size * 0.85, tipY - dirY * size + ny * size * 0.85);
  cairo_line_to(cr, tipX - dirX * size - nx * size * 0.85, tipY - dirY * size - ny * size * 0.85);
  cairo_close_path(cr);
  SetColor(cr, kWhite);
  cairo_fill(cr);
}

// A curved arrow turning back to the left (reply) or on to the right (forward).
void CurvedArrow(cairo_t* cr, bool left, double dx = 0) {
  // The factor s mirrors the arrow about the disc's centre. For a reply the line runs from (37.5,
  // 37) to (31.5, 30) with the tip at x 27.5; for a forward it runs from (28.5, 37) to (34.5, 30)
  // with the tip at x 38.5. The shift dx is added after mirroring, so a positive value moves
  // either arrow to the right.
  double s = left ? 1 : -1;
  cairo_move_to(cr, kBx + s * 4.5 + dx, kBy + 4.5);
  cairo_curve_to(cr, kBx + s * 4.5 + dx, kBy - 1, kBx + s * 1 + dx, kBy - 2.5, kBx - s * 1.5 + dx,
                 kBy - 2.5);
  WhiteStroke(cr, 2.2);
  ArrowHead(cr, kBx - s * 5.5 + dx, kBy - 2.5, -s, 0, 3.6);
}

// A dirY of 1 points up and -1 points down, the reverse of Cairo's y axis. With 1 the shaft runs
// from y 37 up to y 31 and the tip is at y 27.
void StraightArrow(cairo_t* cr, double dirY) {
  cairo_move_to(cr, kBx, kBy + dirY * 4.5);
  cairo_line_to(cr, kBx, kBy - dirY * 1.5);
  WhiteStroke(cr, 2.4);
  ArrowHead(cr, kBx, kBy - dirY * 5.5, 0, -dirY, 3.8);
}

// Both diagonals are put into one path and drawn by one stroke; r is half the side of the square
// they span.
void CrossMark(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx - r, cy - r);
  cairo_line_to(cr, cx + r, cy + r);
  cairo_move_to(cr, cx + r, cy - r);
  cairo_line_to(cr, cx - r, cy + r);
  WhiteStroke(cr, 2.3);
}

// The factor s scales the line width together with the shape, so a larger mark keeps its
// proportions.
void CheckMark(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx - 4.2 * s, cy + 0.2 * s);
  cairo_line_to(cr, cx - 1.2 * s, cy + 3.4 * s);
  cairo_line_to(cr, cx + 4.4 * s, cy - 3.6 * s);
  WhiteStroke(cr, 2.4 * s);
}

void LetterI(cairo_t* cr) {
  Circle(cr, kBx, kBy - 4.2, 1.5);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  RoundedRect(cr, kBx - 1.3, kBy - 1.6, 2.6, 7.0, 0.8);
  // Uses the white set for the dot, since a fill keeps the source colour.
  cairo_fill(cr);
}

void Bell(cairo_t* cr) {
  cairo_move_to(cr, kBx - 5.2, kBy + 3.2);
  // The two curves mirror each other about kBx: up the left side to the top, then down the right
  // side. Change their control points in pairs.
  cairo_curve_to(cr, kBx - 3.6, kBy + 1.8, kBx - 4.2, kBy - 5.5, kBx, kBy - 5.5);
  cairo_curve_to(cr, kBx + 4.2, kBy - 5.5, kBx + 3.6, kBy + 1.8, kBx + 5.2, kBy + 3.2);
  cairo_close_path(cr);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  Circle(cr, kBx, kBy + 4.6, 1.5);
  cairo_fill(cr);
}

void Globe(cairo_t* cr) {
  Circle(cr, kBx, kBy, 5.6);
  cairo_move_to(cr, kBx - 5.6, kBy);
  cairo_line_to(cr, kBx + 5.6, kBy);
  WhiteStroke(cr, 1.3);
  cairo_save(cr);
  cairo_translate(cr, kBx, kBy);
  cairo_scale(cr, 2.4, 5.6);
  Circle(cr, 0, 0, 1);
  // Restored before the stroke on purpose: the path keeps its ellipse shape, but the pen is no
  // longer stretched, so the meridian has the same thickness all round.
  cairo_restore(cr);
  WhiteStroke(cr, 1.2);
}

// Stands on a white frame of its own instead of the badge disc. The picture is 18 x 15 from (23.5,
// 23.5), and the frame ends at x 42.7, close to the icon's edge.
void Photo(cairo_t* cr) {
  double x = 23.5, y = 23.5, w = 18, h = 15;
  RoundedRect(cr, x - 1.2, y - 1.2, w + 2.4, h + 2.4, 2.5);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  RoundedRect(cr, x, y, w, h, 1.5);
  FillVertical(cr, y, y + h, Hex(0x7CC4F5), Hex(0xCDEBFF));
  cairo_new_path(cr);
  cairo_save(cr);
  RoundedRect(cr, x, y, w, h, 1.5);
  // The hills start one pixel left of the picture and end one pixel right of it; the clip trims
  // them to its rounded corners. The restore below lifts the clip, which would otherwise cut off
  // the outer half of the purple outline.
  cairo_clip(cr);
  Circle(cr, x + 13.5, y + 4.5, 2.3);
  SetColor(cr, Hex(0xFFC83A));
  cairo_fill(cr);
  cairo_move_to(cr, x - 1, y + h);
  cairo_line_to(cr, x + 6, y + 6.5);
  cairo_line_to(cr, x + 10.5, y + 11);
  cairo_line_to(cr, x + 13, y + 8.5);
  cairo_line_to(cr, x + w + 1, y + h);
  cairo_close_path(cr);
  FillVertical(cr, y + 6, y + h, Hex(0x4DB35E), Hex(0x2B8A3E));
  // The path is not part of what cairo_restore brings back, so the hills have to be dropped here
  // or they would be outlined in purple.
  cairo_new_path(cr);
  cairo_restore(cr);
  RoundedRect(cr, x, y, w, h, 1.5);
  Stroke(cr, kPurple, 1.2);
}

// A standalone mark beside the envelope: the red exclamation of high priority, the blue
// arrow of low priority.
void PriorityMark(cairo_t* cr, bool high) {
  double x = 34.5;
  if (high) {
    cairo_move_to(cr, x - 2.6, 17);
    cairo_line_to(cr, x + 2.6, 17);
    cairo_line_to(cr, x + 1.6, 33);
    cairo_line_to(cr, x - 1.6, 33);
    cairo_close_path(cr);
    Circle(cr, x, 38, 2.6);
    SetColor(cr, kWhite);
    cairo_set_line_width(cr, 2.6);
    // The white line goes under the fill. It is 2.6 wide and centred on the edge, so after the
    // fill covers its inner half a rim of 1.3 pixels remains outside. The path is preserved for
    // that fill.
    cairo_stroke_preserve(cr);
    // One gradient runs over bar and dot together, from y 17 to 41; the dot ends at 40.6.
    FillVertical(cr, 17, 41, Hex(0xFF6B5E), kRed);
    cairo_new_path(cr);
  } else {
    cairo_move_to(cr, x - 2, 19);
    cairo_line_to(cr, x + 2, 19);
    cairo_line_to(cr, x + 2, 31);
    cairo_line_to(cr, x + 6, 31);
    cairo_line_to(cr, x, 40);
    cairo_line_to(cr, x - 6, 31);
    cairo_line_to(cr, x - 2, 31);
    cairo_close_path(cr);
    SetColor(cr, kWhite);
    cairo_set_line_width(cr, 2.6);
    cairo_stroke_preserve(cr);
    FillVertical(cr, 19, 40, kBlueLight, kBlue);
    cairo_new_path(cr);
  }
}

void WarningTriangle(cairo_t* cr) {
  double cx = 32.5, top = 22, bottom = 41.5;
  cairo_move_to(cr, cx, top);
  cairo_line_to(cr, cx + 10.5, bottom);
  cairo_line_to(cr, cx - 10.5, bottom);
  cairo_close_path(cr);
  SetColor(cr, kWhite);
  cairo_set_line_width(cr, 2.6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Same layering as in PriorityMark: the white rim first, then the red fill over its inner half.
  cairo_stroke_preserve(cr);
  FillVertical(cr, top, bottom, Hex(0xFF6B5E), kRed);
  cairo_new_path(cr);
  // Stem and dot of the exclamation mark share one path and one fill. They are placed from the
  // triangle's top and bottom, so they move with those values.
  RoundedRect(cr, cx - 1.3, top + 6.5, 2.6, 7.5, 0.8);
  Circle(cr, cx, bottom - 3.2, 1.5);
  SetColor(cr, kWhite);
  cairo_fill(cr);
}

void DraftGlyph(cairo_t* cr) {
  Shadow(cr, 39);
  // A sheet with a folded corner.
  cairo_move_to(cr, 8.5, 4.5);
  cairo_line_to(cr, 26.5, 4.5);
  cairo_line_to(cr, 33.5, 11.5);
  cairo_line_to(cr, 33.5, 37.5);
  cairo_line_to(cr, 8.5, 37.5);
  cairo_close_path(cr);
  FillVertical(cr, 4.5, 37.5, kWhite, kPaperShade);
  Stroke(cr, kGrey, 1.2);
  // The folded corner covers the slanted edge of the sheet, from (26.5, 4.5) to (33.5, 11.5).
  cairo_move_to(cr, 26.5, 4.5);
  cairo_line_to(cr, 26.5, 11.5);
  cairo_line_to(cr, 33.5, 11.5);
  cairo_close_path(cr);
  SetColor(cr, kPaperShade);
  cairo_fill_preserve(cr);
  Stroke(cr, kGrey, 1.0);
  // Five lines of text, 4.2 apart, from y 15.5 to 32.3. The pencil drawn later crosses them.
  for (int i = 0; i < 5; ++i) {
    cairo_move_to(cr, 12.5, 15.5 + i * 4.2);
    cairo_line_to(cr, i == 4 ? 21 : 29.5, 15.5 + i * 4.2);
  }
  Stroke(cr, Mix(kBlue, kWhite, 0.55), 1.2);
  // The pencil, lying across the sheet.
  cairo_save(cr);
  // The pencil is built along the x axis around its own origin and then turned, so its parts need
  // no slanted coordinates. The negative angle points the tip up and to the right: local (12, 0)
  // lands near (35.5, 18.5).
  cairo_translate(cr, 27, 27);
  cairo_rotate(cr, -M_PI / 4);
  // With len 22 the body runs from x -11 to 5, the eraser lies before it from -15, and the wooden
  // tip goes on from 5 to 12.
  double len = 22, w = 6;
  cairo_rectangle(cr, -len / 2, -w / 2, len - 6, w);
  FillVertical(cr, -w / 2, w / 2, Hex(0xFFC34D), Hex(0xE8901A));
  Stroke(cr, Hex(0x9A5A0C), 1.0);
  cairo_rectangle(cr, -len / 2 - 4, -w / 2, 4, w);
  SetColor(cr, Hex(0xF08A9A));
  cairo_fill_preserve(cr);
  Stroke(cr, Hex(0x9A5A0C), 1.0);
  cairo_move_to(cr, len / 2 - 6, -w / 2);
  cairo_line_to(cr, len / 2 + 1, 0);
  cairo_line_to(cr, len / 2 - 6, w / 2);
  cairo_close_path(cr);
  SetColor(cr, Hex(0xF5D6A8));
  cairo_fill_preserve(cr);
  Stroke(cr, Hex(0x9A5A0C), 1.0);
  // The lead starts 1.6 before len / 2, at x 9.4, where the wooden tip is about 1.1 high on either
  // side. That is why its corners at -1.1 and 1.1 lie on the edges of the wood; a new tip length
  // would need new values here.
  cairo_move_to(cr, len / 2 - 1.6, -1.1);
  cairo_line_to(cr, len / 2 + 1, 0);
  cairo_line_to(cr, len / 2 - 1.6, 1.1);
  cairo_close_path(cr);
  SetColor(cr, Hex(0x333333));
  cairo_fill(cr);
  cairo_restore(cr);
}

// Traces the card clockwise from the top left. The upper right corner is cut off at a slant as on
// a real card, and the other three are rounded by arcs.
void SimGlyph(cairo_t* cr) {
  Shadow(cr, 39);
  cairo_move_to(cr, 10.5, 4.5);
  cairo_line_to(cr, 26, 4.5);
  cairo_line_to(cr, 33.5, 12);
  cairo_line_to(cr, 33.5, 35);
  cairo_arc(cr, 31, 35, 2.5, 0, M_PI / 2);
  cairo_line_to(cr, 10.5, 37.5);
  cairo_arc(cr, 10.5, 35, 2.5, M_PI / 2, M_PI);
  cairo_line_to(cr, 8, 7);
  // Ends at (10.5, 4.5), where the outline began, so closing the path adds no visible edge.
  cairo_arc(cr, 10.5, 7, 2.5, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  FillVertical(cr, 4.5, 37.5, Hex(0x5C9BE0), Hex(0x2A5EA8));
  Stroke(cr, Hex(0x1D467F), 1.2);
  // The gold contacts.
  RoundedRect(cr, 13.5, 17.5, 15, 13, 2);
  FillVertical(cr, 17.5, 30.5, Hex(0xFFE38A), Hex(0xD9A531));
  Stroke(cr, Hex(0x9C7316), 1.0);
  // Two horizontal lines and one vertical line divide the gold plate into six contacts.
  cairo_move_to(cr, 13.5, 22);
  cairo_line_to(cr, 28.5, 22);
  cairo_move_to(cr, 13.5, 26);
  cairo_line_to(cr, 28.5, 26);
  cairo_move_to(cr, 21, 17.5);
  cairo_line_to(cr, 21, 30.5);
  Stroke(cr, Hex(0x9C7316), 0.9);
}

// The glyphs drawn in white need BadgeDisc before them to be visible. Photo, the priority marks
// and the warning triangle bring their own white rim and go without it. There is no default case,
// so a new Badge value draws nothing until it gets one.
void DrawBadge(cairo_t* cr, Badge badge) {
  switch (badge) {
    case Badge::None:
    // These two icons are already complete when DrawMessageIcon gets here.
    case Badge::Draft:
    case Badge::Sim:
      return;
    case Badge::Photo:
      return Photo(cr);
    case Badge::Reply:
      BadgeDisc(cr, kBlue);
      return CurvedArrow(cr, true);
    case Badge::ReplyAll:
      BadgeDisc(cr, kBlue);
      // Moving the arrow right by 1.2 makes room for a second head. The tips are then at x 28.7
      // and 25.8, which gives the double arrow of reply to all.
      CurvedArrow(cr, true, 1.2);
      ArrowHead(cr, kBx - 7.2, kBy - 2.5, -1, 0, 3.0);
      return;
    case Badge::Forward:
      BadgeDisc(cr, kGreen);
      return CurvedArrow(cr, false);
    case Badge::High:
      return PriorityMark(cr, true);
    case Badge::Low:
      return PriorityMark(cr, false);
    case Badge::Info:
      BadgeDisc(cr, kBlue);
      return LetterI(cr);
    case Badge::HighInfo:
      BadgeDisc(cr, kRed);
      return LetterI(cr);
    case Badge::Bell:
      BadgeDisc(cr, kAmber);
      return Bell(cr);
    case Badge::Download:
      BadgeDisc(cr, kGreen);
      // Down for a download; the outbox cases pass 1 for up.
      return StraightArrow(cr, -1);
    case Badge::DownloadFail:
      BadgeDisc(cr, kRed);
      return CrossMark(cr, kBx, kBy, 3.4);
    case Badge::Globe:
      BadgeDisc(cr, kTeal);
      return Globe(cr);
    case Badge::Fail:
      return WarningTriangle(cr);
    case Badge::Success:
      BadgeDisc(cr, kGreen);
      return CheckMark(cr, kBx, kBy, 1.0);
    case Badge::Outbox:
      BadgeDisc(cr, kOrange);
      return StraightArrow(cr, 1);
    case Badge::OutboxFail:
      BadgeDisc(cr, kRed);
      return StraightArrow(cr, 1);
  }
}

// The table is built on the first call and shared from then on. A key is the PNG name without its
// extension, and it serves both as the list of files to make and as the lookup for drawing them. A
// row decides the look: {Closed, true, Photo} gives a closed purple envelope with a picture.
const std::map<std::string, IconSpec>& Specs() {
  static const std::map<std::string, IconSpec> specs = {
      {"draft_folder_mms_msg", {Envelope::None, false, Badge::Draft}},
      {"fail_msg", {Envelope::Closed, false, Badge::Fail}},
      {"notification_download_msg", {Envelope::Closed, true, Badge::Download}},
      {"outbox_transform_mms_msg", {Envelope::Closed, true, Badge::Outbox}},
      {"outbox_transform_mms_msg_fail", {Envelope::Closed, true, Badge::OutboxFail}},
      {"read_download_fail", {Envelope::Open, true, Badge::DownloadFail}},
      {"read_high_info_mms_msg", {Envelope::Open, true, Badge::HighInfo}},
      {"read_high_priority_msg", {Envelope::Open, true, Badge::High}},
      {"read_info_mms_msg", {Envelope::Open, true, Badge::Info}},
      {"read_low_priority_msg", {Envelope::Open, true, Badge::Low}},
      {"read_mms_msg", {Envelope::Open, true, Badge::Photo}},
      {"read_mms_msg_forward", {Envelope::Open, true, Badge::Forward}},
      {"read_mms_msg_reply", {Envelope::Open, true, Badge::Reply}},
      {"read_mms_reply_all", {Envelope::Open, true, Badge::ReplyAll}},
      {"read_notification_msg", {Envelope::Open, true, Badge::Bell}},
      {"read_sms_msg", {Envelope::Open, false, Badge::None}},
      {"read_sms_msg_forward", {Envelope::Open, false, Badge::Forward}},
      {"read_sms_msg_reply", {Envelope::Open, false, Badge::Reply}},
      {"read_sms_reply_all", {Envelope::Open, false, Badge::ReplyAll}},
      {"read_wap_push_msg", {Envelope::Open, false, Badge::Globe}},
      {"sim_mms_msg", {Envelope::None, false, Badge::Sim}},
      {"success_msg", {Envelope::Closed, false, Badge::Success}},
      {"unread_download_fail", {Envelope::Closed, true, Badge::DownloadFail}},
      {"unread_high_info_mms_msg", {Envelope::Closed, true, Badge::HighInfo}},
      {"unread_high_priority_msg", {Envelope::Closed, true, Badge::High}},
      {"unread_info_mms_msg", {Envelope::Closed, true, Badge::Info}},
      {"unread_low_priority_msg", {Envelope::Closed, true, Badge::Low}},
      {"unread_mms_msg", {Envelope::Closed, true, Badge::Photo}},
      {"unread_mms_msg_forward", {Envelope::Closed, true, Badge::Forward}},
      {"unread_mms_msg_reply", {Envelope::Closed, true, Badge::Reply}},
      {"unread_mms_reply_all", {Envelope::Closed, true, Badge::ReplyAll}},
      {"unread_notification_msg", {Envelope::Closed, true, Badge::Bell}},
      {"unread_sms_msg", {Envelope::Closed, false, Badge::None}},
      {"unread_sms_msg_forward", {Envelope::Closed, false, Badge::Forward}},
      {"unread_sms_msg_reply", {Envelope::Closed, false, Badge::Reply}},
      {"unread_sms_reply_all", {Envelope::Closed, false, Badge::ReplyAll}},
      {"unread_wap_push_msg", {Envelope::Closed, false, Badge::Globe}},
  };
  return specs;
}

// ---- Account icons --------------------------------------------------------------------------

void SpeechBubble(cairo_t* cr) {
  Shadow(cr, 39);
  RoundedRect(cr, 4.5, 6.5, 34, 24, 8);
  // The tail is left open. Filling closes it by itself, but the stroke leaves out the edge between
  // (19, 30) and (11, 29), where the tail meets the bubble.
  cairo_move_to(cr, 11, 29);
  cairo_line_to(cr, 8.5, 37.5);
  cairo_line_to(cr, 19, 30);
  FillVertical(cr, 6.5, 37.5, Hex(0x6BD47F), kGreen);
  Stroke(cr, Hex(0x1F7434), 1.2);
  RoundedRect(cr, 4.5, 6.5, 34, 24, 8);
  cairo_new_path(cr);
  // The dots lie at x 14, 21.5 and 29, centred in the icon, and are filled together.
  for (int i = 0; i < 3; ++i) Circle(cr, 14 + i * 7.5, 18.5, 2.4);
  SetColor(cr, kWhite);
  cairo_fill(cr);
}

void AtSign(cairo_t* cr) {
  BadgeDisc(cr, kBlue);
  Circle(cr, kBx, kBy, 2.4);
  WhiteStroke(cr, 1.6);
  // The outer ring runs clockwise from 18 to 351 degrees and so leaves a gap at the right. The
  // stroke below goes down from the inner ring and curves out to meet the ring's start, which
  // completes the sign.
  cairo_arc(cr, kBx, kBy, 5.4, M_PI * 0.1, M_PI * 1.95);
  WhiteStroke(cr, 1.6);
  cairo_move_to(cr, kBx + 2.4, kBy - 1.5);
  cairo_line_to(cr, kBx + 2.4, kBy + 1.6);
  cairo_curve_to(cr, kBx + 2.4, kBy + 3.6, kBx + 5.4, kBy + 3.6, kBx + 5.4, kBy + 0.8);
  WhiteStroke(cr, 1.6);
}

void SyncArrows(cairo_t* cr) {
  BadgeDisc(cr, Hex(0x1467B8));
  // The upper arc and its head, then the lower pair, which is the same turned by half a circle:
  // the angles differ by pi and the offsets change sign. The right head points down and the left
  // one up, so the arrows circle clockwise. Keep both halves in step when changing one.
  cairo_arc(cr, kBx, kBy, 4.6, M_PI * 1.1, M_PI * 1.85);
  WhiteStroke(cr, 1.8);
  ArrowHead(cr, kBx + 4.8, kBy - 0.6, 0.3, 1, 2.8);
  cairo_arc(cr, kBx, kBy, 4.6, M_PI * 0.1, M_PI * 0.85);
  WhiteStroke(cr, 1.8);
  ArrowHead(cr, kBx - 4.8, kBy + 0.6, -0.3, -1, 2.8);
}

void PlusBadge(cairo_t* cr) {
  BadgeDisc(cr, kGreen);
  cairo_move_to(cr, kBx - 4.5, kBy);
  cairo_line_to(cr, kBx + 4.5, kBy);
  cairo_move_to(cr, kBx, kBy - 4.5);
  cairo_line_to(cr, kBx, kBy + 4.5);
  WhiteStroke(cr, 2.6);
}

}  // namespace

// The names come in the map's sorted order, so the list is the same on every run.
std::vector<std::string> MessageIconNames() {
  std::vector<std::string> names;
  for (const auto& entry : Specs()) names.push_back(entry.first);
  return names;
}

// Draws at fixed coordinates for a 43 x 43 image; for another size the caller has to scale the
// context. An unknown name returns false before anything is drawn.
bool DrawMessageIcon(cairo_t* cr, const std::string& name) {
  auto found = Specs().find(name);
  if (found == Specs().end()) return false;
  const IconSpec& spec = found->second;
  Rgb tint = spec.mms ? kPurple : kBlue;
  Rgb tintLight = spec.mms ? kPurpleLight : kBlueLight;
  switch (spec.envelope) {
    case Envelope::Closed:
      ClosedEnvelope(cr, tint, tintLight);
      break;
    case Envelope::Open:
      OpenEnvelope(cr, tint);
      break;
    case Envelope::None:
      // Without an envelope just these two badges have a drawing; another badge in such a row
      // would appear alone.
      if (spec.badge == Badge::Draft) DraftGlyph(cr);
      if (spec.badge == Badge::Sim) SimGlyph(cr);
      break;
  }
  // Comes last, since the badge overlaps the lower right of the envelope.
  DrawBadge(cr, spec.badge);
  return true;
}

// Reuses the envelopes and the badge disc of the message icons, so a change to those shapes shows
// here as well. An unknown name returns false with nothing drawn.
bool DrawAccountIcon(cairo_t* cr, const std::string& name) {
  if (name == "newaccount_message") {
    SpeechBubble(cr);
  } else if (name == "newaccount_outlook") {
    ClosedEnvelope(cr, Hex(0x1467B8), Hex(0x5FA4EA));
    SyncArrows(cr);
  } else if (name == "newaccount_email") {
    ClosedEnvelope(cr, kBlue, kBlueLight);
    AtSign(cr);
  } else if (name == "newaccount_newaccount") {
    OpenEnvelope(cr, kGrey);
    PlusBadge(cr);
  } else {
    return false;
  }
  return true;
}

// The "_focus" ending means two things: a ticked box for the check icon, and the darker, pressed
// look for the delete icon. Both shapes are centred on (21.5, 21.5).
bool DrawMarkIcon(cairo_t* cr, const std::string& name) {
  if (name == "icon_check" || name == "icon_check_focus") {
    bool checked = name == "icon_check_focus";
    RoundedRect(cr, 10.5, 10.5, 22, 22, 4);
    if (checked) {
      FillVertical(cr, 10.5, 32.5, kBlueLight, kBlue);
      Stroke(cr, Hex(0x1D4F93), 1.2);
      CheckMark(cr, 21.5, 21.5, 1.5);
    } else {
      FillVertical(cr, 10.5, 32.5, kWhite, kPaperShade);
      Stroke(cr, kGrey, 1.4);
    }
    return true;
  }
  if (name == "icon_delete" || name == "icon_delete_focus") {
    bool pressed = name == "icon_delete_focus";
    Circle(cr, 21.5, 21.5, 13);
    Rgb top = pressed ? Hex(0xB8281F) : Hex(0xFF7A6E);
    Rgb bottom = pressed ? Hex(0x8E1B14) : kRed;
    // The gradient covers the disc exactly: centre 21.5 and radius 13 give y 8.5 to 34.5. It has
    // to follow if the radius changes.
    FillVertical(cr, 8.5, 34.5, top, bottom);
    Stroke(cr, Hex(0x7A1610), 1.2);
    CrossMark(cr, 21.5, 21.5, 5);
    return true;
  }
  return false;
}

}  // namespace skingen
