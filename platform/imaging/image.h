// Internal to platform/imaging: the image object behind IImage.
#pragma once

#include <cairo.h>

#include <atomic>

#include "platform/imaging/imaging.h"

class CImage : public IImage {
 public:
  // Takes over a reference to an ARGB32 premultiplied surface.
  explicit CImage(cairo_surface_t* surface) : m_surface(surface) {}
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetImageInfo(ImageInfo* info) override;
  HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) override;

 private:
  ~CImage();
  // The image scaled to width x height, kept for the next draw of the same size.
  cairo_surface_t* ScaledTo(const RECT& src, int width, int height);

  std::atomic<ULONG> m_cRef{1};
  cairo_surface_t* m_surface;
  cairo_surface_t* m_scaled = nullptr;
  RECT m_scaledSrc{0, 0, 0, 0};
};

