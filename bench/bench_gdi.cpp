// One frame of the message list as it paints it: seven rows, each with two separator lines,
// a row background blit, three ellipsised texts and a 43 x 43 icon scaled from its image,
// into a 240 x 400 buffer; beside it a plain copy of a 240 x 400 x 4 frame, and the same
// frame with the text cache emptied before each frame (every text laid out anew).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/resources/bitmaps.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/imaging/imaging.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 400;
constexpr int kRowHeight = 54;
constexpr int kListTop = 53;

struct Row {
  std::wstring strName, strTime, strSubject;
};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A 64 x 64 icon, so that drawing it into 43 x 43 scales it.
IImage* MakeIcon() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.2, 0.45, 0.8, 0.9);
  cairo_arc(cr, 32, 32, 28, 0, 6.283);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  cairo_surface_write_to_png_stream(s, Append, &png);
  cairo_surface_destroy(s);
  IImagingFactory* factory = nullptr;
  CreateImagingFactory(&factory);
  IImage* image = nullptr;
  factory->CreateImageFromBuffer(png.data(), UINT(png.size()), &image);
  factory->Release();
  return image;
}

class ListFrame {
 public:
  ListFrame() {
    static int anchor;
    m_hInstance = reinterpret_cast<HINSTANCE>(&anchor);
    RegisterBitmapResources(m_hInstance);
    CreateFontTable(m_fonts);
    HDC screen = GetDC(nullptr);
    m_hdc = CreateCompatibleDC(screen);
    m_hbm = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    m_old = SelectObject(m_hdc, m_hbm);
    m_icon = MakeIcon();
    for (int i = 0; i < 7; ++i) {
      m_rows.push_back({L"Sender number " + std::to_wstring(i) + L" with a long name",
                        L"12:0" + std::to_wstring(i) + L" PM",
                        L"Subject of message " + std::to_wstring(i) +
                            L", long enough to need an ellipsis at the end"});
    }
  }
  ~ListFrame() {
    m_icon->Release();
    SelectObject(m_hdc, m_old);
    DeleteDC(m_hdc);
    DeleteObject(m_hbm);
    DeleteFontTable(m_fonts);
  }

  void Paint() {
    RECT area{0, kListTop, kWidth, kHeight};
    FillRect(m_hdc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < 7; ++i) {
      int top = kListTop + i * kRowHeight, bottom = top + kRowHeight;
      DrawLine(m_hdc, 0, top, kWidth, top, PS_SOLID, 1, 0xE6E6E6);
      DrawLine(m_hdc, 0, bottom, kWidth, bottom, PS_SOLID, 1, 0xE6E6E6);
      DrawBitmap(m_hdc, 0, top + 1, 210, m_hInstance);
      const Row& row = m_rows[i];
      RECT name{50, top + 5, 150, top + 35}, time{kWidth - 80, top + 5, kWidth, top + 35},
          subject{50, top + 35, kWidth, top + 55};
      DrawTableText(m_fonts, m_hdc, row.strName.c_str(), -1, &name, 0x40000, 0xFFFFFF, 16, 400);
      DrawTableText(m_fonts, m_hdc, row.strTime.c_str(), -1, &time, 0x40000, 0xFFFFFF, 16, 400);
      DrawTableText(m_fonts, m_hdc, row.strSubject.c_str(), -1, &subject, 0x40000, 0xFFFFFF, 16,
                    400);
      RECT icon{5, top + 5, 48, top + 48};
      m_icon->Draw(m_hdc, &icon, nullptr);
    }
  }

 private:
  HINSTANCE m_hInstance;
  FontTable m_fonts;
  HDC m_hdc;
  HBITMAP m_hbm;
  HGDIOBJ m_old;
  IImage* m_icon;
  std::vector<Row> m_rows;
};

void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFF336699u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy);

void BM_ListFrame(benchmark::State& state) {
  ListFrame frame;
  frame.Paint();  // the first frame lays out the texts
  for (auto _ : state) frame.Paint();
}
BENCHMARK(BM_ListFrame);

void BM_ListFrameUncachedText(benchmark::State& state) {
  ListFrame frame;
  for (auto _ : state) {
    gdi::FlushTextCache();
    frame.Paint();
  }
}
BENCHMARK(BM_ListFrameUncachedText);

}  // namespace

BENCHMARK_MAIN();
