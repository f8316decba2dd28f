// The platform's imaging library: images decoded from PNG files, drawn scaled into a
// rectangle of a device context with their alpha. Reached through COM (CoCreateInstance of
// CLSID_ImagingFactory) or directly with CreateImagingFactory.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/sys/com.h"

// {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
extern const CLSID CLSID_ImagingFactory;
// {327ABDA7-072B-11D3-9D7B-0000F81EF32E}
extern const IID IID_IImagingFactory;
extern const IID IID_IImage;

struct ImageInfo {
  UINT Width;  // pixels
  UINT Height;
  UINT Flags;
};

struct IImage : public IUnknown {
  virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
  // Scales the image (or the part src of it, in image pixels) into dst, blended by its
  // alpha. A null src is the whole image.
  virtual HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) = 0;
};

struct IImagingFactory : public IUnknown {
  // Decodes a PNG file. A path may separate its folders with '\' as on the phone.
  // Missing, unreadable, truncated or non-PNG files fail (E_FAIL or E_INVALIDARG).
  virtual HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) = 0;
  virtual HRESULT CreateImageFromBuffer(const void* data, UINT size, IImage** image) = 0;
};

// A new factory with one reference.
HRESULT CreateImagingFactory(IImagingFactory** factory);
