// Fuzz entry: a skin image of any contents through the imaging factory, decoded and drawn
// scaled into a small bitmap as the inbox draws its skin.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static IImagingFactory* factory = [] {
    IImagingFactory* made = nullptr;
    CreateImagingFactory(&made);
    return made;
  }();
  static HDC hdc = [] {
    BITMAPINFO bitmap{};
    bitmap.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmap.bmiHeader.biWidth = 24;
    bitmap.bmiHeader.biHeight = -24;
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 24;
    HDC made = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    SelectObject(made, CreateDIBSection(made, &bitmap, DIB_RGB_COLORS, &bits, nullptr, 0));
    return made;
  }();
  IImage* image = nullptr;
  if (FAILED(factory->CreateImageFromBuffer(data, static_cast<UINT>(size), &image))) return 0;
  ImageInfo info = {};
  image->GetImageInfo(&info);
  RECT whole = {0, 0, 24, 24};
  image->Draw(hdc, &whole, nullptr);
  RECT part = {1, 1, 3, 2};
  RECT dst = {2, 3, 20, 11};
  image->Draw(hdc, &dst, &part);
  image->Release();
  return 0;
}
