// Internal to platform/gdi: the objects behind the handles and the device context.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"

struct _PangoFontDescription;

namespace gdi {

enum class ObjectKind { Bitmap, Brush, Pen, Font };

struct GdiObject {
  explicit GdiObject(ObjectKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  ObjectKind kind;
  bool bStock = false;
  // DCs that hold it selected; stock objects and fonts are selected from several threads.
  std::atomic<int> nSelections{0};
};

struct GdiBitmap : GdiObject {
  GdiBitmap() : GdiObject(ObjectKind::Bitmap) {}
  ~GdiBitmap() override;
  cairo_surface_t* surface = nullptr;  // ARGB32, premultiplied
  int bitsPerPixel = 24;
  // Resource bitmaps share their decoded pixels; the first write makes a private copy.
  bool bShared = false;
  uint32_t* Pixels() const;
  int Width() const;
  int Height() const;
  int StrideWords() const;
};

struct GdiBrush : GdiObject {
  GdiBrush() : GdiObject(ObjectKind::Brush) {}
  bool bNull = false;
  COLORREF color = 0;
};

struct GdiPen : GdiObject {
  GdiPen() : GdiObject(ObjectKind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct FontFace;  // the resolved pango description and metrics (fonts.cpp)

struct GdiFont : GdiObject {
  GdiFont() : GdiObject(ObjectKind::Font) {}
  ~GdiFont() override;
  LOGFONTW logFont{};
  uint64_t serial = 0;  // never reused: keys the text caches
  // The stock system font follows the screen's dots per inch.
  bool bSystemFont = false;
  int nResolvedDpi = 0;
  _PangoFontDescription* desc = nullptr;
};

// Registered handles; a pointer not in the registry is not an object.
GdiObject* LookUp(HGDIOBJ handle);
GdiObject* LookUp(HGDIOBJ handle, ObjectKind kind);
// The registry owns the object from here on (DeleteObject destroys it).
HGDIOBJ Register(GdiObject* object);
GdiBitmap* StockBitmap();
GdiFont* SystemFont();
// The LOGFONT a font stands for (the system font's follows the screen's dpi).
LOGFONTW LogFontOf(const GdiFont* font);

inline uint32_t ArgbFromColorRef(COLORREF c) {
  return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
         uint32_t(GetBValue(c));
}

// A bitmap for width x height of the given depth, pixels cleared (transparent for 32-bit,
// opaque black for 24-bit). Null when the size is not positive or too large.
GdiBitmap* NewBitmap(int width, int height, int bitsPerPixel);

}  // namespace gdi

enum class DcKind { Memory, Window, Screen };

struct HDC__ {
  DcKind kind = DcKind::Memory;
  HWND hwnd = nullptr;
  cairo_surface_t* windowSurface = nullptr;  // window and screen DCs
  gdi::GdiBitmap* bitmap = nullptr;          // memory DCs
  gdi::GdiPen* pen = nullptr;
  gdi::GdiBrush* brush = nullptr;
  gdi::GdiFont* font = nullptr;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  POINT position{0, 0};
  POINT origin{0, 0};
  bool bClip = false;
  RECT clip{0, 0, 0, 0};  // device coordinates
};

namespace gdi {

// What a drawing operation writes into: the pixels of the DC's surface, clipped.
struct Target {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;       // in 32-bit words
  bool bOpaque = true;  // 24-bit: alpha stays 255
  RECT clip{0, 0, 0, 0};
  cairo_surface_t* surface = nullptr;
};

bool IsDc(HDC hdc);
// Flushes cairo, makes a shared bitmap private and answers the writable pixels.
bool BeginWrite(HDC hdc, Target* target);
// Marks the written rectangle (device coordinates) dirty for cairo.
void EndWrite(const Target& target, const RECT& written);
// Read access to the DC's pixels (no copy of shared bitmaps).
bool BeginRead(HDC hdc, Target* source);

// Rectangle arithmetic of our own, so the drawing layer stands without the window system.
bool Intersect(RECT* out, const RECT& a, const RECT& b);
inline bool Empty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// Clips rect (device coordinates) to the target; false when nothing is left.
bool ClipToTarget(const Target& target, RECT* rect);

inline uint32_t Opaque(uint32_t argb) {
  return argb | 0xFF000000u;
}

// Source-over of a premultiplied pixel: src + dst * (255 - srcAlpha) / 255, each channel
// rounded to nearest. Two channels are scaled at a time (each lane stays below 2^16).
inline uint32_t BlendPremultiplied(uint32_t src, uint32_t dst) {
  uint32_t inv = 255 - (src >> 24);
  uint32_t rb = (dst & 0x00FF00FFu) * inv + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return src + (rb | ag);
}

// A colour channel above the alpha is not a premultiplied pixel; blending it would carry
// into the next channel, so it is cut to the alpha.
inline uint32_t ValidPremultiplied(uint32_t p) {
  uint32_t a = p >> 24;
  uint32_t r = std::min((p >> 16) & 0xFF, a), g = std::min((p >> 8) & 0xFF, a),
           b = std::min(p & 0xFF, a);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A rectangle of premultiplied source pixels to blend over a rectangle of the target, row
// by row (strides in pixels). With spans, row y blends only the columns
// [spans[y].first + nSpanShift, spans[y].second + nSpanShift), cut to the width.
struct BlendRows {
  uint32_t* dst = nullptr;
  ptrdiff_t dstStride = 0;
  const uint32_t* src = nullptr;
  ptrdiff_t srcStride = 0;
  int width = 0;
  int height = 0;
  const std::pair<int, int>* spans = nullptr;
  int nSpanShift = 0;
};
// The rows of rectangle r of the target (device coordinates, already clipped to it) and of a
// source whose first pixel lies at (srcLeft, srcTop) of the target.
inline BlendRows RowsOver(const Target& target, const RECT& r, const uint32_t* src,
                          ptrdiff_t srcStride, int srcLeft, int srcTop) {
  BlendRows rows;
  rows.dst = target.pixels + ptrdiff_t(r.top) * target.stride + r.left;
  rows.dstStride = target.stride;
  rows.src = src + ptrdiff_t(r.top - srcTop) * srcStride + (r.left - srcLeft);
  rows.srcStride = srcStride;
  rows.width = r.right - r.left;
  rows.height = r.bottom - r.top;
  return rows;
}
// Source over target, each pixel as BlendPremultiplied.
void BlendRect(const BlendRows& rows);
// The same for source pixels that may be invalid: each is made valid first, as
// ValidPremultiplied.
void BlendRectClamped(const BlendRows& rows);
// dst[i] = src[i] over dst[i] for n premultiplied pixels.
void BlendSpan(uint32_t* dst, const uint32_t* src, size_t n);

// n copies of a pixel.
void FillSpan(uint32_t* pixels, uint32_t argb, size_t n);

// Helpers around the window system, which may be absent in a build of the drawing layer alone.
cairo_surface_t* WindowSurface(HWND hwnd);
cairo_surface_t* ScreenSurface();
bool WindowBeginPaint(HWND hwnd, RECT* update, BOOL* erased);
void WindowEndPaint(HWND hwnd);
int ScreenWidth();
int ScreenHeight();
const void* FindResource(HINSTANCE hInstance, bool icon, UINT id);

// Resolves the font's pango description for the current screen dpi.
_PangoFontDescription* FontDescription(GdiFont* font);
// The font a DC draws with (the system font when none is selected).
GdiFont* CurrentFont(HDC hdc);

// Forgets every laid-out text (benchmarks measure the uncached cost with it).
void FlushTextCache();

// UTF-32 wide text to UTF-8.
std::string Utf8FromWide(const wchar_t* text, size_t count);

}  // namespace gdi
