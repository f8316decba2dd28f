// The image object: a decoded picture, scaled and blended into device contexts.
#include "platform/imaging/image.h"

#include "platform/gdi/surface_blend.h"

// ScaledTo never stores m_surface in m_scaled, so the two are separate references and each is
// destroyed once.
CImage::~CImage() {
  if (m_scaled != nullptr) cairo_surface_destroy(m_scaled);
  cairo_surface_destroy(m_surface);
}

HRESULT CImage::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IImage || iid == IID_IUnknown) {
    *object = static_cast<IImage*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CImage::AddRef() {
  return ++m_cRef;
}

ULONG CImage::Release() {
  ULONG n = --m_cRef;
  if (n == 0) delete this;
  return n;
}

HRESULT CImage::GetImageInfo(ImageInfo* info) {
  if (info == nullptr) return E_POINTER;
  info->Width = UINT(cairo_image_surface_get_width(m_surface));
  info->Height = UINT(cairo_image_surface_get_height(m_surface));
  info->Flags = 0;
  return S_OK;
}

// The answer is borrowed: either m_surface itself or the cached copy, which a later call with
// another size or part destroys. Width and height must be positive and src not empty, as Draw has
// checked.
cairo_surface_t* CImage::ScaledTo(const RECT& src, int width, int height) {
  // The whole image at its own size needs no copy: a 32 x 32 image drawn into a 32 x 32 rectangle
  // comes back as m_surface.
  if (src.left == 0 && src.top == 0 && src.right == width && src.bottom == height &&
      cairo_image_surface_get_width(m_surface) == width &&
      cairo_image_surface_get_height(m_surface) == height) {
    return m_surface;
  }
  // One scaled copy is kept; size and source part must both match, since two parts can be scaled
  // to the same size.
  if (m_scaled != nullptr && cairo_image_surface_get_width(m_scaled) == width &&
      cairo_image_surface_get_height(m_scaled) == height && src.left == m_scaledSrc.left &&
      src.top == m_scaledSrc.top && src.right == m_scaledSrc.right &&
      src.bottom == m_scaledSrc.bottom) {
    return m_scaled;
  }
  if (m_scaled != nullptr) cairo_surface_destroy(m_scaled);
  m_scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(m_scaled);
  cairo_scale(cr, double(width) / (src.right - src.left), double(height) / (src.bottom - src.top));
  cairo_set_source_surface(cr, m_surface, -src.left, -src.top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Filtering near the border reads beyond the image; padding repeats the edge pixels there, where
  // transparent ones would fade the border.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, src.left, src.top, src.right - src.left, src.bottom - src.top);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(m_scaled);
  m_scaledSrc = src;
  return m_scaled;
}

HRESULT CImage::Draw(HDC hdc, const RECT* dst, const RECT* src) {
  if (dst == nullptr) return E_INVALIDARG;
  int width = dst->right - dst->left, height = dst->bottom - dst->top;
  // An empty or inverted destination counts as drawn, before src is even looked at.
  if (width <= 0 || height <= 0) return S_OK;
  RECT whole{0, 0, cairo_image_surface_get_width(m_surface),
             cairo_image_surface_get_height(m_surface)};
  RECT part = src != nullptr ? *src : whole;
  // A part reaching outside the image is refused, not clipped. Refusing empty parts also keeps
  // ScaledTo from dividing by zero.
  if (part.left < 0 || part.top < 0 || part.right > whole.right || part.bottom > whole.bottom ||
      part.right <= part.left || part.bottom <= part.top)
    return E_INVALIDARG;
  cairo_surface_t* scaled = ScaledTo(part, width, height);
  return PlatformBlendSurface(hdc, dst->left, dst->top, scaled) ? S_OK : E_FAIL;
}
