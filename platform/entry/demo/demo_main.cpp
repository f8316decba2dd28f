// A tiny program for the platform's smoke tests and manual checks: a white window that
// draws a red square where it is tapped and a bar that grows with a timer.
#include <cairo.h>

#include <vector>

#include "platform/entry/entry.h"
#include "platform/win/surface_internal.h"
#include "platform/win/win.h"

namespace {

const UINT_PTR ID_TIMER_GROW = 1;
// Client coordinates of the taps so far, oldest first. Nothing removes an entry, so each repaint
// draws every square again.
std::vector<POINT> gTaps;
int gTicks = 0;

// Rebuilds the whole picture from gTaps and gTicks. The update rectangle is fetched but not used:
// the white fill comes first, so the squares and the bar must both be drawn again after it.
void Paint(HWND hwnd) {
  RECT update;
  BOOL erased;
  if (!PlatformBeginPaint(hwnd, &update, &erased)) return;
  RECT client;
  GetClientRect(hwnd, &client);
  cairo_t* cr = cairo_create(PlatformWindowSurface(hwnd));
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  for (const POINT& p : gTaps) cairo_rectangle(cr, p.x - 10, p.y - 10, 20, 20);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0.5, 0);
  // The modulo starts the bar over after 100 ticks. With client.right 240 and gTicks 125 the width
  // is 25 * 240 / 100.0 = 60 pixels; dividing by a double keeps fractions of a pixel.
  cairo_rectangle(cr, 0, client.bottom - 6, (gTicks % 100) * client.right / 100.0, 6);
  cairo_fill(cr);
  cairo_destroy(cr);
  PlatformEndPaint(hwnd);
}

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      SetTimer(hwnd, ID_TIMER_GROW, 50, nullptr);
      return 0;
    case WM_LBUTTONDOWN:
      gTaps.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_TIMER:
      ++gTicks;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    // Reports the background as erased, because Paint fills it white itself and a separate erase
    // could flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      PostQuitMessage(1);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int showCmd) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = hInstance;
  wc.lpszClassName = L"MorvaneDemo";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"MorvaneDemo", L"Demo", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, hInstance, nullptr);
  if (!hwnd) return 0;
  ShowWindow(hwnd, showCmd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return int(msg.wParam);
}
