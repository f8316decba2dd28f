// Bitmap and icon resources: PNG images compiled into the program, decoded once and shared
// by every bitmap loaded from them (a bitmap that is drawn into gets its own copy first).
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/png_decode.h"
#include "platform/sys/handle_registry.h"

using namespace gdi;

// Holds one reference to its surface, which may be the very surface the decode cache holds.
// Copying is deleted because two records would release the same reference twice.
struct HICON__ {
  explicit HICON__(cairo_surface_t* pixels) : surface(pixels) {}
  HICON__(const HICON__&) = delete;
  HICON__& operator=(const HICON__&) = delete;
  ~HICON__() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;  // ARGB32, premultiplied
};

namespace {

// The resource's pixels as an ARGB32 surface (a new reference), or null.
cairo_surface_t* Decode(const BitmapResource* res) {
  if (res->png == nullptr || res->pngSize == 0) return nullptr;
  cairo_surface_t* surface = DecodePngBuffer(res->png, res->pngSize);
  if (surface == nullptr) return nullptr;
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // A 24-bit resource has no transparency, so its alpha is forced to 255 and the colour bytes
  // stay: 0x00102030 becomes 0xFF102030.
  if (res->bitsPerPixel == 24) {
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // The stride is in bytes and px counts 4-byte pixels, hence the division.
    int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * stride + x] |= 0xFF000000u;
    // The pixels were changed behind cairo's back; it must be told before it draws from them
    // again.
    cairo_surface_mark_dirty(surface);
  }
  return surface;
}

std::mutex& ResourceLock() {
  static std::mutex lock;
  return lock;
}

// Keyed by the record's address, so a resource must stay at one place. Decoding happens under the
// lock, which keeps two threads from decoding the same image. A failed decode is not remembered
// and is tried again on the next call.
cairo_surface_t* Decoded(const BitmapResource* res) {
  static auto* cache = new std::unordered_map<const BitmapResource*, cairo_surface_t*>();
  std::lock_guard<std::mutex> guard(ResourceLock());
  auto found = cache->find(res);
  if (found != cache->end()) return cairo_surface_reference(found->second);
  cairo_surface_t* surface = Decode(res);
  if (surface == nullptr) return nullptr;
  (*cache)[res] = surface;
  // The cache keeps the reference that Decode made and the caller gets a second one, which it must
  // release.
  return cairo_surface_reference(surface);
}

typedef CHandleRegistry<HICON__, std::unique_ptr<HICON__>> IconTable;

// An icon's handle is its record's address; the table owns every live icon.
IconTable& Icons() {
  static auto* icons = new IconTable(HandleValues::Addresses);
  return *icons;
}

bool IsIcon(HICON icon) {
  return Icons().Contains(icon);
}

// Resources are found by number only: the id travels in the pointer value itself, and a real
// string name gives null.
const BitmapResource* Find(HINSTANCE hInstance, LPCWSTR name, bool icon) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  return static_cast<const BitmapResource*>(
      FindResource(hInstance, icon, UINT(reinterpret_cast<uintptr_t>(name))));
}

// A copy of surface scaled to width x height (bilinear), or a new reference when the size
// is already right.
cairo_surface_t* Scaled(cairo_surface_t* surface, int width, int height) {
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // Zero keeps the natural size on that axis: a 32x32 image asked for at 16x0 comes out 16x32.
  if ((width == 0 || width == w) && (height == 0 || height == h))
    return cairo_surface_reference(surface);
  if (width == 0) width = w;
  if (height == 0) height = h;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_scale(cr, double(width) / w, double(height) / h);
  cairo_set_source_surface(cr, surface, 0, 0);
  // Filter and extend belong to the source pattern, so they are set after the source is. Padding
  // repeats the border pixels, where the default would fade the edges into transparency.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

// Accepts a null resource, so callers pass the result of Find straight in. Negative sizes are
// refused before anything is decoded.
HICON NewIcon(const BitmapResource* res, int width, int height) {
  if (res == nullptr || width < 0 || height < 0) return nullptr;
  cairo_surface_t* decoded = Decoded(res);
  if (decoded == nullptr) return nullptr;
  auto icon = std::make_unique<HICON__>(Scaled(decoded, width, height));
  // Scaled returned a reference of its own, so the one from Decoded can go.
  cairo_surface_destroy(decoded);
  return static_cast<HICON>(Icons().Add(std::move(icon)));
}

HBITMAP NewBitmapFrom(const BitmapResource* res, int width, int height) {
  if (res == nullptr || width < 0 || height < 0) return nullptr;
  cairo_surface_t* decoded = Decoded(res);
  if (decoded == nullptr) return nullptr;
  auto* bitmap = new GdiBitmap();
  bitmap->surface = Scaled(decoded, width, height);
  // Scaled returns the same pointer only when the size did not change. Those pixels are the
  // cache's, and the flag marks the bitmap as sharing them; a resized one has its own.
  bitmap->bShared = bitmap->surface == decoded;
  bitmap->bitsPerPixel = res->bitsPerPixel == 32 ? 32 : 24;
  cairo_surface_destroy(decoded);
  return Register(bitmap);
}

}  // namespace

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR name) {
  return NewBitmapFrom(Find(hInstance, name, false), 0, 0);
}

HANDLE LoadImageW(HINSTANCE hInstance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (type == IMAGE_ICON) return NewIcon(Find(hInstance, name, true), width, height);
  if (type == IMAGE_BITMAP) return NewBitmapFrom(Find(hInstance, name, false), width, height);
  return nullptr;
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR name) {
  return NewIcon(Find(hInstance, name, true), 0, 0);
}

BOOL DestroyIcon(HICON icon) {
  // The record drops just its own reference, so the cached decode stays for the next load.
  return Icons().Remove(icon) != nullptr ? TRUE : FALSE;  // destroys it
}

BOOL PlatformGetIconSize(HICON icon, SIZE* size) {
  // The handle is an address, so it is looked up in the table before it is dereferenced.
  if (size == nullptr || !IsIcon(icon)) return FALSE;
  size->cx = cairo_image_surface_get_width(icon->surface);
  size->cy = cairo_image_surface_get_height(icon->surface);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flickerFreeBrush, UINT flags) {
  if (!IsIcon(icon)) return FALSE;
  Target t;
  if (!BeginWrite(hdc, &t)) return FALSE;
  int w = cairo_image_surface_get_width(icon->surface);
  int h = cairo_image_surface_get_height(icon->surface);
  if (width == 0) width = w;
  if (height == 0) height = h;
  cairo_t* cr = cairo_create(t.surface);
  // The target's clip is in surface coordinates, so it is applied before the translation moves the
  // origin.
  cairo_rectangle(cr, t.clip.left, t.clip.top, t.clip.right - t.clip.left,
                  t.clip.bottom - t.clip.top);
  cairo_clip(cr);
  cairo_translate(cr, x + hdc->origin.x, y + hdc->origin.y);
  // This second clip intersects the first and holds the drawing to the icon's box. It is in
  // destination pixels, so it has to come before the scale.
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  // Maps icon pixels to the box: a 16x16 icon drawn at 32x32 is scaled by 2 on both axes.
  cairo_scale(cr, double(width) / w, double(height) / h);
  cairo_set_source_surface(cr, icon->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Text drawing writes straight into the target's pixels, so cairo's pending work has to land
  // there first.
  cairo_surface_flush(t.surface);
  return TRUE;
}
