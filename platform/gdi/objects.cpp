// The handle registry, stock objects, selection, deletion and object descriptions.
#include <pango/pango.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/window_link_internal.h"
#include "platform/sys/handle_registry.h"

namespace gdi {
namespace {

// Applies to each side on its own. It keeps the int products y * stride in range: 16384 rows of
// 16384 words are 268435456, well below 2^31.
constexpr int kMaxBitmapSide = 16384;

typedef CHandleRegistry<GdiObject, std::unique_ptr<GdiObject>> ObjectTable;

// A handle is its object's address; the table owns every live object.
ObjectTable& Registry() {
  // Created on first use and never destroyed, so handles still resolve while static objects are
  // torn down at exit.
  static auto* objects = new ObjectTable(HandleValues::Addresses);
  return *objects;
}

// The raw pointer stays valid after Register takes ownership, because DeleteObject refuses objects
// with bStock set.
GdiBrush* MakeStockBrush(bool null, COLORREF color) {
  auto* brush = new GdiBrush();
  brush->bStock = true;
  brush->bNull = null;
  brush->color = color;
  Register(brush);
  return brush;
}

GdiPen* MakeStockPen(int style, COLORREF color) {
  auto* pen = new GdiPen();
  pen->bStock = true;
  pen->style = style;
  pen->color = color;
  Register(pen);
  return pen;
}

// Indices without an object (9 to 12 and 14 to 16) stay null, and GetStockObject answers them as
// they are. Both font indices share one GdiFont.
struct StockObjects {
  GdiObject* byIndex[DEFAULT_GUI_FONT + 1] = {};
  GdiBitmap* bitmap = nullptr;
  GdiFont* systemFont = nullptr;

  // Runs inside the initialisation of the static in Stock(), so nothing called from here may reach
  // Stock() again. Register goes straight to the table; LookUp would re-enter.
  StockObjects() {
    byIndex[WHITE_BRUSH] = MakeStockBrush(false, RGB(255, 255, 255));
    byIndex[LTGRAY_BRUSH] = MakeStockBrush(false, RGB(192, 192, 192));
    byIndex[GRAY_BRUSH] = MakeStockBrush(false, RGB(128, 128, 128));
    byIndex[DKGRAY_BRUSH] = MakeStockBrush(false, RGB(64, 64, 64));
    byIndex[BLACK_BRUSH] = MakeStockBrush(false, RGB(0, 0, 0));
    byIndex[NULL_BRUSH] = MakeStockBrush(true, 0);
    byIndex[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    byIndex[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    byIndex[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    systemFont = new GdiFont();
    systemFont->bStock = true;
    systemFont->bSystemFont = true;
    Register(systemFont);
    byIndex[SYSTEM_FONT] = systemFont;
    byIndex[DEFAULT_GUI_FONT] = systemFont;
    bitmap = NewBitmap(1, 1, 24);
    bitmap->bStock = true;
    Register(bitmap);
  }
};

StockObjects& Stock() {
  static auto* stock = new StockObjects();
  return *stock;
}

// Registered before main, so it runs after everything else at exit.
const bool g_releaseAtExit = (std::atexit(ReleaseTextSystem), true);

}  // namespace

// Drops this bitmap's reference; cairo frees the pixels when the last reference to the surface
// goes.
GdiBitmap::~GdiBitmap() {
  if (surface != nullptr) cairo_surface_destroy(surface);
}

uint32_t* GdiBitmap::Pixels() const {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
}
int GdiBitmap::Width() const {
  return cairo_image_surface_get_width(surface);
}
int GdiBitmap::Height() const {
  return cairo_image_surface_get_height(surface);
}
// Cairo counts the stride in bytes; pixel indexing here is in 32-bit words.
int GdiBitmap::StrideWords() const {
  return cairo_image_surface_get_stride(surface) / 4;
}

GdiFont::~GdiFont() {
  if (desc != nullptr) pango_font_description_free(desc);
}

GdiObject* LookUp(HGDIOBJ handle) {
  if (handle == nullptr) return nullptr;
  // Puts the stock objects into the table before the first search.
  Stock();
  return Registry().Find(handle);
}

// The kind is the tag that Register stored with the object. Callers downcast the result with
// static_cast, so that tag has to match the real type.
GdiObject* LookUp(HGDIOBJ handle, ObjectKind kind) {
  if (handle == nullptr) return nullptr;
  Stock();
  return Registry().Find(handle, int(kind));
}

// Takes ownership, so the caller must not delete the object afterwards. The kind must already be
// final, since it is stored as the lookup tag.
HGDIOBJ Register(GdiObject* object) {
  if (object == nullptr) return nullptr;
  return Registry().Add(std::unique_ptr<GdiObject>(object), int(object->kind));
}

GdiBitmap* StockBitmap() {
  return Stock().bitmap;
}
GdiFont* SystemFont() {
  return Stock().systemFont;
}

// The result is not registered yet: the caller owns it until it passes it to Register.
GdiBitmap* NewBitmap(int width, int height, int bitsPerPixel) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    return nullptr;
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through the status of an error surface, not through a null pointer, and
  // that surface is still released.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto* bitmap = new GdiBitmap();
  bitmap->surface = surface;
  bitmap->bitsPerPixel = bitsPerPixel;
  // Direct pixel access has to sit between a flush and a mark_dirty, or cairo may work from stale
  // contents.
  cairo_surface_flush(surface);
  uint32_t fill = bitsPerPixel == 24 ? 0xFF000000u : 0u;
  uint32_t* pixels = bitmap->Pixels();
  int stride = bitmap->StrideWords();
  // Rows are addressed by stride, which need not equal the width; only the visible width is
  // filled.
  for (int y = 0; y < height; ++y)
    std::fill(pixels + y * stride, pixels + y * stride + width, fill);
  cairo_surface_mark_dirty(surface);
  return bitmap;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return Stock().byIndex[index];
}

DWORD GetObjectType(HGDIOBJ obj) {
  // A handle may name a DC or a registered object, so the DC test comes first. Window and screen
  // DCs both answer OBJ_DC.
  if (IsDc(static_cast<HDC>(obj))) {
    return static_cast<HDC>(obj)->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  GdiObject* object = LookUp(obj);
  if (object == nullptr) return 0;
  switch (object->kind) {
    case ObjectKind::Bitmap:
      return OBJ_BITMAP;
    case ObjectKind::Brush:
      return OBJ_BRUSH;
    case ObjectKind::Pen:
      return OBJ_PEN;
    case ObjectKind::Font:
      return OBJ_FONT;
  }
  return 0;
}

namespace {

// A short buffer receives the leading bytes only: with cbBuffer 4 the first 4 bytes are copied and
// 4 is answered. T is copied bytewise, so it must be a plain structure.
template <typename T>
int CopyOut(const T& value, int cbBuffer, LPVOID buffer) {
  if (buffer == nullptr) return int(sizeof(T));
  if (cbBuffer <= 0) return 0;
  int n = std::min<int>(cbBuffer, int(sizeof(T)));
  std::memcpy(buffer, &value, size_t(n));
  return n;
}

LOGFONTW SystemLogFont() {
  LOGFONTW lf{};
  // 12 pixels at 96 dpi, scaled and rounded to nearest by the added 48: 96 dpi gives -(1200) / 96
  // = -12, 100 dpi gives -(1248) / 96 = -13. The negative sign asks for the character height, not
  // the cell height.
  lf.lfHeight = -(12 * PlatformScreenDpi() + 48) / 96;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wcscpy(lf.lfFaceName, L"Tahoma");
  return lf;
}

}  // namespace

namespace gdi {
// The LOGFONT a font stands for (the system font's follows the dpi).
LOGFONTW LogFontOf(const GdiFont* font) {
  // The system font's own logFont stays zeroed, so descriptions should be read through here, not
  // from the field.
  return font->bSystemFont ? SystemLogFont() : font->logFont;
}
}  // namespace gdi

int GetObjectW(HGDIOBJ obj, int cbBuffer, LPVOID buffer) {
  GdiObject* object = LookUp(obj);
  if (object == nullptr) return 0;
  switch (object->kind) {
    case ObjectKind::Bitmap: {
      auto* bitmap = static_cast<GdiBitmap*>(object);
      BITMAP bm{};
      bm.bmWidth = bitmap->Width();
      bm.bmHeight = bitmap->Height();
      // The real row size, 4 bytes a pixel even when bmBitsPixel says 24: a 10-pixel row takes 40
      // bytes, not 30.
      bm.bmWidthBytes = bitmap->StrideWords() * 4;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = WORD(bitmap->bitsPerPixel);
      bm.bmBits = bitmap->Pixels();
      return CopyOut(bm, cbBuffer, buffer);
    }
    case ObjectKind::Brush: {
      auto* brush = static_cast<GdiBrush*>(object);
      LOGBRUSH lb{brush->bNull ? UINT(BS_NULL) : UINT(BS_SOLID), brush->color, 0};
      return CopyOut(lb, cbBuffer, buffer);
    }
    case ObjectKind::Pen: {
      auto* pen = static_cast<GdiPen*>(object);
      // The pen width travels in the x of lopnWidth; y is 0.
      LOGPEN lp{UINT(pen->style), {pen->width, 0}, pen->color};
      return CopyOut(lp, cbBuffer, buffer);
    }
    case ObjectKind::Font:
      return CopyOut(LogFontOf(static_cast<GdiFont*>(object)), cbBuffer, buffer);
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* object = LookUp(obj);
  // DCs hold plain pointers to their selected objects, so destroying one with a selection count
  // above zero would leave a DC pointing at freed memory.
  if (object == nullptr || object->bStock || object->nSelections > 0) return FALSE;
  Registry().Remove(object);  // destroys it
  return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* brush = new GdiBrush();
  // Keeps the three colour bytes only: 0xFF0000FF is stored as 0x000000FF.
  brush->color = color & 0x00FFFFFFu;
  return Register(brush);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
  auto* pen = new GdiPen();
  pen->style = style;
  // Zero and negative widths become 1, so Plot always has at least one pixel to cover.
  pen->width = width < 1 ? 1 : width;
  pen->color = color & 0x00FFFFFFu;
  return Register(pen);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1) return nullptr;
  GdiBitmap* bitmap = NewBitmap(width, height, int(bitsPerPixel));
  if (bitmap == nullptr) return nullptr;
  if (bits != nullptr) {
    const auto* src = static_cast<const uint32_t*>(bits);
    uint32_t* dst = bitmap->Pixels();
    int stride = bitmap->StrideWords();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The caller's rows are packed at width words, while the surface's rows are stride words
        // apart.
        uint32_t p = src[y * width + x];
        dst[y * stride + x] = bitsPerPixel == 24 ? Opaque(p) : p;
      }
    }
    // The pixels were written behind cairo's back, so it has to be told.
    cairo_surface_mark_dirty(bitmap->surface);
  }
  return Register(bitmap);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!IsDc(hdc)) return nullptr;
  // The depth comes from the selected bitmap, not the DC. A fresh memory DC still holds the 24-bit
  // stock bitmap, so a 32-bit result needs a 32-bit bitmap selected first.
  int bits = hdc->kind == DcKind::Memory && hdc->bitmap != nullptr ? hdc->bitmap->bitsPerPixel : 24;
  GdiBitmap* bitmap = NewBitmap(width, height, bits);
  return bitmap != nullptr ? Register(bitmap) : nullptr;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared before any check, so each failure below leaves the caller with null.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != BI_RGB || h.biPlanes != 1 || h.biHeight >= 0) return nullptr;
  // The height is negative here, so -20 makes a bitmap of 20 rows.
  GdiBitmap* bitmap = NewBitmap(h.biWidth, -h.biHeight, h.biBitCount);
  if (bitmap == nullptr) return nullptr;
  // The pointer leads into the bitmap's own surface and is valid only until the bitmap is
  // destroyed.
  if (bits != nullptr) *bits = bitmap->Pixels();
  return Register(bitmap);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  if (!IsDc(hdc)) return nullptr;
  GdiObject* object = LookUp(obj);
  if (object == nullptr) return nullptr;
  GdiObject* previous = nullptr;
  switch (object->kind) {
    case ObjectKind::Bitmap: {
      auto* bitmap = static_cast<GdiBitmap*>(object);
      if (hdc->kind != DcKind::Memory) return nullptr;
      // Reselecting the current bitmap must come before the next test, which would otherwise
      // refuse it for its own selection. The count stays unchanged.
      if (bitmap == hdc->bitmap) return bitmap;
      // The stock bitmap is exempt, since many memory DCs can hold it at once.
      if (bitmap->nSelections > 0 && !bitmap->bStock) return nullptr;
      previous = hdc->bitmap;
      hdc->bitmap = bitmap;
      break;
    }
    case ObjectKind::Brush:
      previous = hdc->brush;
      hdc->brush = static_cast<GdiBrush*>(object);
      break;
    case ObjectKind::Pen:
      previous = hdc->pen;
      hdc->pen = static_cast<GdiPen*>(object);
      break;
    case ObjectKind::Font:
      previous = hdc->font;
      hdc->font = static_cast<GdiFont*>(object);
      break;
  }
  // Counting up before down keeps a reselected brush, pen or font from touching zero: its count
  // goes 1, 2, 1. These counts are what DeleteObject checks.
  object->nSelections++;
  if (previous != nullptr) previous->nSelections--;
  return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT objectType) {
  if (!IsDc(hdc)) return nullptr;
  switch (objectType) {
    case OBJ_BITMAP:
      // An object's address is its handle, so the pointer can be answered directly.
      return hdc->bitmap;
    case OBJ_BRUSH:
      return hdc->brush;
    case OBJ_PEN:
      return hdc->pen;
    case OBJ_FONT:
      return hdc->font;
  }
  return nullptr;
}

// Fontconfig (and the desktop bus library, which SDL uses for its input methods) keep some of what
// it allocates while reading its configuration until the process ends, unreachable; leak checking
// of sanitizer builds is told to pass over it. The one place that says so: every program that
// draws text or shows a window has the drawing layer's objects.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  // One leak:pattern entry per line, the format LeakSanitizer expects.
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

BOOL PlatformBrushColor(HBRUSH brush, COLORREF* color) {
  auto* b = static_cast<GdiBrush*>(LookUp(brush, ObjectKind::Brush));
  // A null brush has no colour to give: the answer is FALSE and *color keeps its value.
  if (b == nullptr || b->bNull || color == nullptr) return FALSE;
  *color = b->color;
  return TRUE;
}
