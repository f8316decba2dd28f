// A memory DC with a bitmap selected, and pixel access for the drawing tests.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

// Gives drawing tests a bitmap that GDI draws on through dc() and that the test reads and writes
// directly in memory. The constructor selects a DIB section into a memory DC and keeps the pointer
// to its bits, which At, Set, Fill and CountWhere index without a range check.
class TestCanvas {
 public:
  TestCanvas(int width, int height, int bitsPerPixel = 24) : m_width(width), m_height(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top one, as the index y *
    // m_width + x requires.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bitsPerPixel);
    m_hdc = CreateCompatibleDC(nullptr);
    m_hbm = CreateDIBSection(m_hdc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits),
                             nullptr, 0);
    m_old = SelectObject(m_hdc, m_hbm);
  }
  ~TestCanvas() {
    // A bitmap cannot be deleted while it is selected in a DC, so the old one goes back first.
    SelectObject(m_hdc, m_old);
    DeleteDC(m_hdc);
    DeleteObject(m_hbm);
  }
  HDC dc() const { return m_hdc; }
  HBITMAP bitmap() const { return m_hbm; }
  // 0xAARRGGBB, premultiplied.
  uint32_t At(int x, int y) const { return m_bits[y * m_width + x]; }
  // The pixels, row after row, width pixels apart.
  const uint32_t* Bits() const { return m_bits; }
  void Set(int x, int y, uint32_t argb) { m_bits[y * m_width + x] = argb; }
  void Fill(uint32_t argb) {
    for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = argb;
  }
  // Takes a plain function pointer, so a lambda passed here cannot capture.
  int CountWhere(bool (*pred)(uint32_t)) const {
    int n = 0;
    for (int i = 0; i < m_width * m_height; ++i) n += pred(m_bits[i]) ? 1 : 0;
    return n;
  }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  int m_width, m_height;
  HDC m_hdc = nullptr;
  HBITMAP m_hbm = nullptr;
  HGDIOBJ m_old = nullptr;
  uint32_t* m_bits = nullptr;
};
