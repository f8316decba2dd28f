// Pens and lines: MoveToEx, LineTo and Polyline. Lines are plotted pixel by pixel through
// the pixel centres (Bresenham) and leave out their end point, so that a polyline's corners
// are drawn once and a line from (0, y) to (w, y) fills exactly the pixels 0 to w - 1.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

using namespace gdi;

namespace {

// On/off pattern of a pen style, in pixels.
bool PatternOn(int style, int step) {
  switch (style) {
    case PS_DASH:
      return step % 8 < 6;
    case PS_DOT:
      return step % 2 == 0;
    default:
      return true;
  }
}

void Plot(const Target& t, int x, int y, int width, uint32_t argb, RECT* dirty) {
  int lo = -(width - 1) / 2;
  RECT r{x + lo, y + lo, x + lo + width, y + lo + width};
  if (!ClipToTarget(t, &r)) return;
  for (int yy = r.top; yy < r.bottom; ++yy) {
    uint32_t* row = t.pixels + size_t(yy) * t.stride;
    for (int xx = r.left; xx < r.right; ++xx) row[xx] = argb;
  }
  if (Empty(*dirty)) {
    *dirty = r;
  } else {
    dirty->left = std::min(dirty->left, r.left);
    dirty->top = std::min(dirty->top, r.top);
    dirty->right = std::max(dirty->right, r.right);
    dirty->bottom = std::max(dirty->bottom, r.bottom);
  }
}

// A solid one-pixel line along a row or a column: one clipped span.
bool DrawStraight(const Target& t, uint32_t argb, int x0, int y0, int x1, int y1, RECT* dirty) {
  if (x0 != x1 && y0 != y1) return false;
  RECT r = y0 == y1 ? RECT{std::min(x0, x1 + 1), y0, std::max(x0 + 1, x1), y0 + 1}
                    : RECT{x0, std::min(y0, y1 + 1), x0 + 1, std::max(y0 + 1, y1)};
  if (!ClipToTarget(t, &r)) return true;
  if (y0 == y1) {
    FillSpan(t.pixels + size_t(r.top) * t.stride + r.left, argb, size_t(r.right - r.left));
  } else {
    for (int y = r.top; y < r.bottom; ++y) t.pixels[size_t(y) * t.stride + r.left] = argb;
  }
  if (Empty(*dirty)) {
    *dirty = r;
  } else {
    dirty->left = std::min(dirty->left, r.left);
    dirty->top = std::min(dirty->top, r.top);
    dirty->right = std::max(dirty->right, r.right);
    dirty->bottom = std::max(dirty->bottom, r.bottom);
  }
  return true;
}

// Draws from (x0, y0) towards (x1, y1), device coordinates, end point excluded.
void DrawSegment(const Target& t, const GdiPen& pen, int x0, int y0, int x1, int y1, RECT* dirty) {
  uint32_t argb = ArgbFromColorRef(pen.color);
  if (x0 == x1 && y0 == y1) return;
  if (pen.style == PS_SOLID && pen.width == 1 && DrawStraight(t, argb, x0, y0, x1, y1, dirty))
    return;
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (int step = 0; x0 != x1 || y0 != y1; ++step) {
    if (PatternOn(pen.style, step)) Plot(t, x0, y0, pen.width, argb, dirty);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += stepX;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += stepY;
    }
  }
}

BOOL DrawPath(HDC hdc, const POINT* points, int count) {
  GdiPen* pen = hdc->pen;
  if (pen == nullptr || pen->style == PS_NULL) return TRUE;
  Target t;
  if (!BeginWrite(hdc, &t)) return FALSE;
  RECT dirty{0, 0, 0, 0};
  for (int i = 0; i + 1 < count; ++i) {
    DrawSegment(t, *pen, points[i].x + hdc->origin.x, points[i].y + hdc->origin.y,
                points[i + 1].x + hdc->origin.x, points[i + 1].y + hdc->origin.y, &dirty);
  }
  EndWrite(t, dirty);
  return TRUE;
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  if (!IsDc(hdc)) return FALSE;
  if (previous != nullptr) *previous = hdc->position;
  hdc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  if (!IsDc(hdc)) return FALSE;
  POINT points[2] = {hdc->position, {x, y}};
  BOOL ok = DrawPath(hdc, points, 2);
  hdc->position = {x, y};
  return ok;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!IsDc(hdc) || points == nullptr || count < 2) return FALSE;
  return DrawPath(hdc, points, count);
}
