// Window DCs on the headless screen.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/win/testing.h"

namespace {

// Takes one window through creation, painting and release and checks the result on the simulated
// screen. The window procedure fills a fixed red rectangle on WM_PAINT, and pumping messages until
// idle lets that paint happen before pixels are read.
LRESULT PaintRed(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r{10, 10, 30, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &r, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(WindowDcTest, PaintingReachesTheScreen) {
  HeadlessScreen screen(240, 400);
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintRed;
  wc.lpszClassName = L"GdiPaintRed";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"GdiPaintRed", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(nullptr, hwnd);
  screen.PumpUntilIdle();
  POINT origin{0, 0};
  // The window does not start at the screen's top, so client positions have to be shifted before
  // reading screen pixels.
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(RGB(255, 0, 0), screen.Pixel(origin.x + 10, origin.y + 10));
  EXPECT_EQ(RGB(255, 0, 0), screen.Pixel(origin.x + 29, origin.y + 19));
  // Right and bottom are exclusive, so this point already shows the white class brush.
  EXPECT_EQ(RGB(255, 255, 255), screen.Pixel(origin.x + 30, origin.y + 20));

  HDC hdc = GetDC(hwnd);
  ASSERT_NE(nullptr, hdc);
  EXPECT_EQ(240, GetDeviceCaps(hdc, HORZRES));
  // The DC answers the screen's height, not the window's 348.
  EXPECT_EQ(400, GetDeviceCaps(hdc, VERTRES));
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
  DestroyWindow(hwnd);
}

}  // namespace
