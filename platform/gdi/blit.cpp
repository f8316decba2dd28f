// Fills and block transfers: FillRect, Rectangle's inside, BitBlt, StretchBlt, AlphaBlend.
// All of them work on the pixels directly so that results are exact and cheap.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/surface_blend.h"

using namespace gdi;

namespace {

// Adds the DC's viewport origin to each edge. The result is neither ordered nor clipped, so
// callers pass it through ClipToTarget before touching pixels.
RECT ToDevice(HDC hdc, int left, int top, int right, int bottom) {
  return {left + hdc->origin.x, top + hdc->origin.y, right + hdc->origin.x, bottom + hdc->origin.y};
}

// The rectangle must already be clipped to the target: the row offset and the width are cast to
// size_t, so a negative value would turn into a huge one.
void FillPixels(const Target& t, const RECT& r, uint32_t argb) {
  for (int y = r.top; y < r.bottom; ++y) {
    FillSpan(t.pixels + size_t(y) * t.stride + r.left, argb, size_t(r.right - r.left));
  }
}

// Stores argb as it is, without blending. A rectangle that is clipped away entirely still counts
// as success; false means only that the DC gave no writable surface.
bool FillDevice(HDC hdc, RECT r, uint32_t argb) {
  Target t;
  if (!BeginWrite(hdc, &t)) return false;
  if (ClipToTarget(t, &r)) {
    FillPixels(t, r, argb);
    EndWrite(t, r);
  }
  return true;
}

bool InvertDevice(HDC hdc, RECT r) {
  Target t;
  if (!BeginWrite(hdc, &t)) return false;
  if (!ClipToTarget(t, &r)) return true;
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = t.pixels + size_t(y) * t.stride;
    for (int x = r.left; x < r.right; ++x) {
      // Each channel is subtracted from the pixel's own alpha, not from 255. With alpha 255 a
      // channel of 32 becomes 223; with alpha 100 it becomes 68, still within the alpha.
      uint32_t a = row[x] >> 24;
      // Inverting premultiplied colour: c' = a - c keeps it valid.
      uint32_t rr = a - ((row[x] >> 16) & 0xFF), gg = a - ((row[x] >> 8) & 0xFF),
               bb = a - (row[x] & 0xFF);
      row[x] = (a << 24) | (rr << 16) | (gg << 8) | bb;
    }
  }
  EndWrite(t, r);
  return true;
}

// Blends one premultiplied source pixel scaled by k (0..255) over a destination pixel.
inline uint32_t BlendOver(uint32_t src, uint32_t dst, uint32_t k) {
  if (k != 255) {
    // Scales two channels per multiplication, each in its own 16-bit lane, as value * k / 255
    // rounded. A channel of 200 with k 128 gives 25600 + 128 = 25728, plus its own high byte 100
    // gives 25828, and the shift leaves 100.
    uint32_t rb = (src & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((src >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    // Alpha and green were shifted down a byte for the multiplication, so their results now sit in
    // the high byte of each lane. That is their place in the pixel, and a mask is enough where red
    // and blue needed a shift.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    src = rb | ag;
  }
  return BlendPremultiplied(src, dst);
}

// Here sx and sy are the source position of dst's top left corner, in source device coordinates.
// False means that nothing was left to copy after clipping.
bool CopyPixels(const Target& d, const Target& s, RECT dst, int sx, int sy) {
  // Clip against the source surface too.
  int dx = sx - dst.left, dy = sy - dst.top;
  // The offset from target to source is fixed before any clipping, so cutting one rectangle moves
  // the other with it. With dst.left 10 and sx -3 the offset is -13; the source edge is cut from
  // -3 to 0 and dst.left becomes 13.
  RECT srcRect{dst.left + dx, dst.top + dy, dst.right + dx, dst.bottom + dy};
  RECT srcBounds{0, 0, s.width, s.height};
  if (!Intersect(&srcRect, srcRect, srcBounds)) return false;
  dst = {srcRect.left - dx, srcRect.top - dy, srcRect.right - dx, srcRect.bottom - dy};
  if (!ClipToTarget(d, &dst)) return false;
  int w = dst.right - dst.left;
  bool sameSurface = d.pixels == s.pixels;
  // When the source rows lie above the target rows on the same surface, copying downwards would
  // overwrite rows not yet read, so the rows go from the bottom up. Overlap within a row is left
  // to memmove.
  bool bottomUp = sameSurface && dy < 0;
  for (int i = 0; i < dst.bottom - dst.top; ++i) {
    int y = bottomUp ? dst.bottom - 1 - i : dst.top + i;
    uint32_t* out = d.pixels + size_t(y) * d.stride + dst.left;
    const uint32_t* in = s.pixels + size_t(y + dy) * s.stride + dst.left + dx;
    std::memmove(out, in, size_t(w) * 4);
    // An opaque target keeps alpha 255 in its pixels, but a source with an alpha channel may bring
    // in less, so the alpha byte is set again after the copy.
    if (d.bOpaque && !s.bOpaque) {
      for (int x = 0; x < w; ++x) out[x] |= 0xFF000000u;
    }
  }
  EndWrite(d, dst);
  return true;
}

// Nearest-neighbour source coordinate of destination offset i (pixel centres).
inline int SourceOffset(int i, int dstLen, int srcLen) {
  // Shrinking 4 pixels to 2 takes source pixels 1 and 3; enlarging 2 to 4 takes 0, 0, 1, 1. With
  // equal lengths every offset maps to itself. dstLen must not be zero.
  return int((int64_t(2 * i + 1) * srcLen) / (int64_t(2) * dstLen));
}

// Calls op(source, target, target opaque, source opaque) for each visible pixel and stores its
// answer. Target pixels whose source position falls outside the source surface stay as they are.
template <typename Op>
bool ScalePixels(HDC dst, RECT d, HDC src, int sx, int sy, int sw, int sh, Op op) {
  Target s;
  if (!BeginRead(src, &s)) return false;
  // Keep the source alive if it is the destination and a shared bitmap gets copied.
  cairo_surface_reference(s.surface);
  Target t;
  bool ok = BeginWrite(dst, &t);
  if (ok) {
    int w = d.right - d.left, h = d.bottom - d.top;
    // Only the copy c is clipped. Source positions are computed from the full rectangle d, so a
    // partly hidden image keeps the same scaling as a fully visible one.
    RECT c = d;
    if (ClipToTarget(t, &c)) {
      for (int y = c.top; y < c.bottom; ++y) {
        int syy = sy + SourceOffset(y - d.top, h, sh);
        if (syy < 0 || syy >= s.height) continue;
        const uint32_t* in = s.pixels + size_t(syy) * s.stride;
        uint32_t* out = t.pixels + size_t(y) * t.stride;
        for (int x = c.left; x < c.right; ++x) {
          int sxx = sx + SourceOffset(x - d.left, w, sw);
          if (sxx < 0 || sxx >= s.width) continue;
          out[x] = op(in[sxx], out[x], t.bOpaque, s.bOpaque);
        }
      }
      EndWrite(t, c);
    }
  }
  cairo_surface_destroy(s.surface);
  return ok;
}

// Handles the raster operations that need no source, which is why BitBlt and StretchBlt come here
// before they look at the source DC. Any other code answers false.
bool FillByRop(HDC hdc, const RECT& r, DWORD rop) {
  switch (rop) {
    case BLACKNESS:
      return FillDevice(hdc, r, 0xFF000000u);
    case WHITENESS:
      return FillDevice(hdc, r, 0xFFFFFFFFu);
    case DSTINVERT:
      return InvertDevice(hdc, r);
    case PATCOPY:
      // A missing or null brush paints nothing, and that is a success.
      if (hdc->brush == nullptr || hdc->brush->bNull) return true;
      return FillDevice(hdc, r, ArgbFromColorRef(hdc->brush->color));
  }
  return false;
}

}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || !IsDc(hdc)) return 0;
  auto* b = static_cast<GdiBrush*>(LookUp(brush, ObjectKind::Brush));
  if (b == nullptr) return 0;
  // A null brush succeeds without painting; 0 is kept for a bad DC, rectangle or brush and for a
  // DC that cannot be written.
  if (b->bNull) return 1;
  return FillDevice(hdc, ToDevice(hdc, rect->left, rect->top, rect->right, rect->bottom),
                    ArgbFromColorRef(b->color))
             ? 1
             : 0;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (!IsDc(hdc)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  bool pen = hdc->pen != nullptr && hdc->pen->style != PS_NULL;
  // With a pen the inside shrinks by one pixel on each side to leave room for the outline. For 0,
  // 0, 10, 6 the fill covers x 1 to 8 and y 1 to 4, and the outline runs along x 0 and 9 and y 0
  // and 5.
  int inset = pen ? 1 : 0;
  if (hdc->brush != nullptr && !hdc->brush->bNull) {
    FillDevice(hdc, ToDevice(hdc, left + inset, top + inset, right - inset, bottom - inset),
               ArgbFromColorRef(hdc->brush->color));
  }
  if (pen) {
    POINT pts[5] = {
        {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    // The current position is put back afterwards, so drawing a rectangle does not move it,
    // whatever Polyline does.
    POINT saved = hdc->position;
    Polyline(hdc, pts, 5);
    hdc->position = saved;
  }
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  if (!IsDc(dst) || width < 0 || height < 0) return FALSE;
  RECT d = ToDevice(dst, x, y, x + width, y + height);
  if (rop != SRCCOPY) return FillByRop(dst, d, rop) ? TRUE : FALSE;
  if (!IsDc(src)) return FALSE;
  Target s;
  if (!BeginRead(src, &s)) return FALSE;
  // BeginWrite can replace the surface of a shared bitmap and drop the bitmap's reference to the
  // old one. If both DCs hold that bitmap, this extra reference keeps the pixels being read alive.
  cairo_surface_reference(s.surface);
  Target t;
  bool ok = BeginWrite(dst, &t);
  // The answer is ignored because a copy that is clipped away entirely is still a success.
  if (ok) CopyPixels(t, s, d, xSrc + src->origin.x, ySrc + src->origin.y);
  cairo_surface_destroy(s.surface);
  return ok ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop) {
  if (!IsDc(dst) || width < 0 || height < 0) return FALSE;
  RECT d = ToDevice(dst, x, y, x + width, y + height);
  if (rop != SRCCOPY) return FillByRop(dst, d, rop) ? TRUE : FALSE;
  if (!IsDc(src) || widthSrc <= 0 || heightSrc <= 0) return FALSE;
  // This must come before ScalePixels, where SourceOffset divides by the target's width and
  // height.
  if (width == 0 || height == 0) return TRUE;
  auto copy = [](uint32_t in, uint32_t, bool dstOpaque, bool srcOpaque) {
    return dstOpaque && !srcOpaque ? (in | 0xFF000000u) : in;
  };
  return ScalePixels(dst, d, src, xSrc + src->origin.x, ySrc + src->origin.y, widthSrc, heightSrc,
                     copy)
             ? TRUE
             : FALSE;
}

// Source-over of an unscaled rectangle of premultiplied source pixels with full constant
// alpha: each row is made valid (no channel above alpha) and blended in one pass, which
// gives the same pixels as the pixel-by-pixel path. Answers false, with *pFailed
// false, when the source is the destination's own surface (rows could overlap); *pFailed true
// when the destination cannot be written.
static bool BlendRowsUnscaled(HDC dst, RECT d, const Target& s, int sx, int sy, bool* pFailed) {
  *pFailed = false;
  Target t;
  if (!BeginWrite(dst, &t)) {
    *pFailed = true;
    return false;
  }
  // Compared after BeginWrite, because that call may give the target a new surface of its own.
  if (t.surface == s.surface) return false;
  RECT c = d;
  if (!ClipToTarget(t, &c)) return true;
  // The last two arguments are where source pixel (0, 0) would land on the target: with d.left 50
  // and sx 20 that is x 30.
  BlendRectClamped(RowsOver(t, c, s.pixels, s.stride, d.left - sx, d.top - sy));
  EndWrite(t, c);
  return true;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, BLENDFUNCTION blend) {
  if (!IsDc(dst) || !IsDc(src)) return FALSE;
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0) return FALSE;
  if (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA) return FALSE;
  // Unlike the two blits above, an empty rectangle is a failure here.
  if (width <= 0 || height <= 0 || widthSrc <= 0 || heightSrc <= 0) return FALSE;
  Target s;
  if (!BeginRead(src, &s)) return FALSE;
  int sx = xSrc + src->origin.x, sy = ySrc + src->origin.y;
  // The source rectangle must lie inside the source.
  if (sx < 0 || sy < 0 || sx + widthSrc > s.width || sy + heightSrc > s.height) return FALSE;
  uint32_t k = blend.SourceConstantAlpha;
  bool perPixel = blend.AlphaFormat == AC_SRC_ALPHA;
  RECT d = ToDevice(dst, x, y, x + width, y + height);
  if (perPixel && k == 255 && width == widthSrc && height == heightSrc) {
    // The common case (skin images at their own size) blends whole rows at a time.
    bool done = false;
    // Despite its name, done receives the failure flag. True from the call means blended, false
    // with done set means the target cannot be written, and false with done clear falls through to
    // the pixel-by-pixel path.
    if (BlendRowsUnscaled(dst, d, s, sx, sy, &done)) return TRUE;
    if (done) return FALSE;
  }
  // Without per-pixel alpha the source counts as opaque and only k fades it. White with k 128
  // becomes 128 in all four channels, and over opaque black that gives grey 128 with alpha 255.
  auto op = [k, perPixel](uint32_t in, uint32_t out, bool dstOpaque, bool) {
    uint32_t pixel = perPixel ? ValidPremultiplied(in) : (in | 0xFF000000u);
    return BlendOver(pixel, out, k);
  };
  return ScalePixels(dst, d, src, sx, sy, widthSrc, heightSrc, op) ? TRUE : FALSE;
}

// The surface is drawn unscaled with its top left corner at x, y. Its pixels are blended without
// cutting channels to alpha, so they must be valid premultiplied values, as cairo's ARGB32 format
// defines them.
BOOL PlatformBlendSurface(HDC hdc, int x, int y, cairo_surface_t* surface) {
  if (!IsDc(hdc) || surface == nullptr ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return FALSE;
  Target t;
  if (!BeginWrite(hdc, &t)) return FALSE;
  // Cairo may still hold pending drawing for the surface; the flush brings it into memory before
  // the pixels are read directly.
  cairo_surface_flush(surface);
  const auto* src = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  int sw = cairo_image_surface_get_width(surface), sh = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface) / 4;
  int x0 = x + hdc->origin.x, y0 = y + hdc->origin.y;
  RECT r{x0, y0, x0 + sw, y0 + sh};
  if (!ClipToTarget(t, &r)) return TRUE;
  BlendRect(RowsOver(t, r, src, stride, x0, y0));
  EndWrite(t, r);
  return TRUE;
}
