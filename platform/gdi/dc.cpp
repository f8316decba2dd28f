// Device contexts: window, screen and memory DCs, their attributes, origin and clipping,
// and the device capabilities.
#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>

#include "platform/gdi/gdi_internal.h"
#include "platform/sys/handle_registry.h"

using namespace gdi;

namespace {

// Atomic, so it can be set and read from different threads without a lock.
std::atomic<int> g_screenDpi{96};

typedef CHandleRegistry<HDC__, std::unique_ptr<HDC__>> DcTable;

// A DC's handle is its record's address; the table owns every live DC.
DcTable& Dcs() {
  // The table is never destroyed, so DC calls made while static objects are torn down at exit
  // still find it.
  static auto* dcs = new DcTable(HandleValues::Addresses);
  return *dcs;
}

void SelectDefaults(HDC hdc) {
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  SelectObject(hdc, GetStockObject(SYSTEM_FONT));
}

// The table takes ownership of the record and Add gives the handle, so the default objects are
// selected only after that.
HDC NewDc(DcKind kind, HWND hwnd) {
  auto dc = std::make_unique<HDC__>();
  dc->kind = kind;
  dc->hwnd = hwnd;
  if (kind == DcKind::Memory) {
    dc->bitmap = StockBitmap();
    // The stock bitmap is assigned directly, so its selection is counted by hand; FreeDc takes the
    // count back.
    dc->bitmap->nSelections++;
  }
  HDC hdc = static_cast<HDC>(Dcs().Add(std::move(dc)));
  SelectDefaults(hdc);
  return hdc;
}

// Only lowers the selection count. The object itself is not deleted here and may be null.
void Release(GdiObject* object) {
  if (object != nullptr) object->nSelections--;
}

BOOL FreeDc(HDC hdc) {
  // Taking the record out of the table makes the handle invalid at once, and the record is freed
  // on return. A handle the table does not hold answers FALSE and changes no counts.
  std::unique_ptr<HDC__> dc = Dcs().Remove(hdc);
  if (dc == nullptr) return FALSE;
  Release(dc->bitmap);
  Release(dc->pen);
  Release(dc->brush);
  Release(dc->font);
  return TRUE;
}

// The surface is borrowed: a caller that needs it to outlive a change of the bitmap takes its own
// reference, as BitBlt does.
cairo_surface_t* SurfaceOf(HDC hdc) {
  switch (hdc->kind) {
    case DcKind::Memory:
      return hdc->bitmap != nullptr ? hdc->bitmap->surface : nullptr;
    case DcKind::Window:
      return WindowSurface(hdc->hwnd);
    case DcKind::Screen:
      return ScreenSurface();
  }
  return nullptr;
}

// Describes a surface for direct pixel access. False means there is no usable ARGB32 surface; an
// empty clip still answers true, and callers find out through ClipToTarget.
bool FillTarget(HDC hdc, cairo_surface_t* surface, Target* target) {
  if (surface == nullptr || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_surface_flush(surface);
  target->surface = surface;
  target->pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  target->width = cairo_image_surface_get_width(surface);
  target->height = cairo_image_surface_get_height(surface);
  // Cairo counts the stride in bytes, while the pixel code steps in 32-bit words.
  target->stride = cairo_image_surface_get_stride(surface) / 4;
  // Only a memory DC whose bitmap is not 24-bit carries meaningful alpha. The bitmap cannot be
  // null here, since a memory DC without one has no surface and was turned away above.
  target->bOpaque = hdc->kind != DcKind::Memory || hdc->bitmap->bitsPerPixel == 24;
  target->clip = {0, 0, target->width, target->height};
  if (hdc->bClip) Intersect(&target->clip, target->clip, hdc->clip);
  return target->pixels != nullptr;
}

// Copy on write: a bitmap that shares its surface gets its own copy before the first change, so
// the other holders keep their pixels. Later calls return at once.
void MakePrivate(GdiBitmap* bitmap) {
  if (!bitmap->bShared) return;
  int w = bitmap->Width(), h = bitmap->Height();
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(bitmap->surface);
  const uint32_t* src = bitmap->Pixels();
  int srcStride = bitmap->StrideWords();
  auto* dst = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(copy));
  int dstStride = cairo_image_surface_get_stride(copy) / 4;
  // Copied row by row because the two surfaces may have different strides.
  for (int y = 0; y < h; ++y)
    std::copy(src + y * srcStride, src + y * srcStride + w, dst + y * dstStride);
  cairo_surface_mark_dirty(copy);
  // Drops only this bitmap's reference; anyone who took one of their own can go on reading the old
  // pixels.
  cairo_surface_destroy(bitmap->surface);
  bitmap->surface = copy;
  bitmap->bShared = false;
}

}  // namespace

namespace gdi {

bool IsDc(HDC hdc) {
  return Dcs().Contains(hdc);
}

// The surface may be shared with others, so pixels obtained here are for reading only; writing
// needs BeginWrite.
bool BeginRead(HDC hdc, Target* source) {
  if (!IsDc(hdc)) return false;
  return FillTarget(hdc, SurfaceOf(hdc), source);
}

bool BeginWrite(HDC hdc, Target* target) {
  if (!IsDc(hdc)) return false;
  // Must come before SurfaceOf, because the private copy is a different surface and the old
  // pointer would lead to the shared pixels.
  if (hdc->kind == DcKind::Memory && hdc->bitmap != nullptr) MakePrivate(hdc->bitmap);
  return FillTarget(hdc, SurfaceOf(hdc), target);
}

// Tells cairo which pixels were changed directly, so that it does not rely on older cached
// content. An empty rectangle is skipped.
void EndWrite(const Target& target, const RECT& written) {
  if (written.right > written.left && written.bottom > written.top) {
    cairo_surface_mark_dirty_rectangle(target.surface, written.left, written.top,
                                       written.right - written.left, written.bottom - written.top);
  }
}

bool ClipToTarget(const Target& target, RECT* rect) {
  return Intersect(rect, *rect, target.clip);
}

void FillSpan(uint32_t* pixels, uint32_t argb, size_t n) {
  static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide characters are 32-bit words");
  // wmemset repeats a whole 32-bit word, where memset could only repeat a single byte.
  wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(argb), n);
}

bool Intersect(RECT* out, const RECT& a, const RECT& b) {
  // Computed in a local first, because callers pass the same rectangle as input and output. An
  // empty result is stored as all zeros, not as crossed edges.
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (Empty(r)) {
    *out = {0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

GdiFont* CurrentFont(HDC hdc) {
  return hdc->font != nullptr ? hdc->font : SystemFont();
}

}  // namespace gdi

HDC GetDC(HWND hwnd) {
  if (hwnd == nullptr) return NewDc(DcKind::Screen, nullptr);
  if (WindowSurface(hwnd) == nullptr) return nullptr;
  return NewDc(DcKind::Window, hwnd);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (!IsDc(hdc) || hdc->kind == DcKind::Memory) return 0;
  // Done before FreeDc, which destroys the record that hdc->hwnd is read from.
  if (hdc->kind == DcKind::Window) WindowEndPaint(hdc->hwnd);
  return FreeDc(hdc);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (ps == nullptr) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT update{0, 0, 0, 0};
  BOOL erased = FALSE;
  if (!WindowBeginPaint(hwnd, &update, &erased)) return nullptr;
  HDC hdc = NewDc(DcKind::Window, hwnd);
  ps->hdc = hdc;
  ps->rcPaint = update;
  ps->fErase = FALSE;
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return FALSE;
  // Painting ends for the window even if the DC in ps is no longer valid; only a live window DC is
  // freed.
  WindowEndPaint(hwnd);
  if (IsDc(ps->hdc) && ps->hdc->kind == DcKind::Window) FreeDc(ps->hdc);
  return TRUE;
}

HDC CreateCompatibleDC(HDC hdc) {
  // The given DC is only checked. The new one starts with the stock bitmap whatever DC it is meant
  // to match.
  if (hdc != nullptr && !IsDc(hdc)) return nullptr;
  return NewDc(DcKind::Memory, nullptr);
}

BOOL DeleteDC(HDC hdc) {
  return IsDc(hdc) ? FreeDc(hdc) : FALSE;
}

// The clip is kept in device coordinates, so moving the origin shifts later drawing but not a clip
// that is already set.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  if (!IsDc(hdc)) return FALSE;
  if (previous != nullptr) *previous = hdc->origin;
  hdc->origin = {x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
  if (!IsDc(hdc) || origin == nullptr) return FALSE;
  *origin = hdc->origin;
  return TRUE;
}

// The clip can only shrink here; PlatformResetClip is the way to widen it. With origin x 10, edges
// 0 and 20 become 10 and 30 on the device.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (!IsDc(hdc)) return ERROR;
  RECT r{left + hdc->origin.x, top + hdc->origin.y, right + hdc->origin.x, bottom + hdc->origin.y};
  if (hdc->bClip) {
    Intersect(&r, hdc->clip, r);
  }
  // Without an earlier clip, crossed edges arrive here unchanged and are collapsed to an empty
  // rectangle. With bClip set, an empty clip means that nothing is drawn.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  hdc->clip = r;
  hdc->bClip = true;
  return Empty(r) ? NULLREGION : SIMPLEREGION;
}

int PlatformResetClip(HDC hdc) {
  if (!IsDc(hdc)) return ERROR;
  hdc->bClip = false;
  return SIMPLEREGION;
}

// BeginRead has already cut the clip to the surface, so without a clip the answer is the whole
// surface, moved back into the DC's own coordinates.
int GetClipBox(HDC hdc, RECT* rect) {
  Target t;
  if (rect == nullptr || !BeginRead(hdc, &t)) return ERROR;
  *rect = {t.clip.left - hdc->origin.x, t.clip.top - hdc->origin.y, t.clip.right - hdc->origin.x,
           t.clip.bottom - hdc->origin.y};
  return Empty(t.clip) ? NULLREGION : SIMPLEREGION;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  if (!IsDc(hdc)) return CLR_INVALID;
  COLORREF old = hdc->textColor;
  // Clearing the top byte also keeps a stored colour from ever equalling CLR_INVALID, so callers
  // can tell an old colour from a failure.
  hdc->textColor = color & 0x00FFFFFFu;
  return old;
}
COLORREF GetTextColor(HDC hdc) {
  return IsDc(hdc) ? hdc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  if (!IsDc(hdc)) return CLR_INVALID;
  COLORREF old = hdc->bkColor;
  hdc->bkColor = color & 0x00FFFFFFu;
  return old;
}
COLORREF GetBkColor(HDC hdc) {
  return IsDc(hdc) ? hdc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  // Neither mode has the value 0, so 0 clearly means failure, and an unknown mode leaves the old
  // one in place.
  if (!IsDc(hdc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = hdc->bkMode;
  hdc->bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  return IsDc(hdc) ? hdc->bkMode : 0;
}

void PlatformSetScreenDpi(int dpi) {
  // Zero or a negative value goes back to 96. FontDescription compares this value with the one the
  // system font was built for and rebuilds its description when they differ.
  g_screenDpi = dpi > 0 ? dpi : 96;
}
int PlatformScreenDpi() {
  return g_screenDpi;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!IsDc(hdc)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return g_screenDpi;
    case BITSPIXEL:
      // Only a memory DC with a 32-bit bitmap reports 32; windows, the screen and other bitmaps
      // report 24.
      return hdc->kind == DcKind::Memory && hdc->bitmap->bitsPerPixel == 32 ? 32 : 24;
    case PLANES:
      return 1;
    case HORZRES:
    case VERTRES: {
      int screen = index == HORZRES ? ScreenWidth() : ScreenHeight();
      if (screen > 0) return screen;
      // Without a screen the DC's own surface is the device.
      Target t;
      if (!BeginRead(hdc, &t)) return 0;
      return index == HORZRES ? t.width : t.height;
    }
  }
  return 0;
}
