// The dialog title line: a white strip with the bold title and a black rule under it.
#include "app/skin/dialog_title.h"

#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "platform/win/win.h"

namespace {

// Read once per process, as the title's geometry must not change under a dialog.
int g_nDpiX = 0;
int g_nDpiY = 0;

int ScreenDpiX() {
  if (g_nDpiX == 0) g_nDpiX = GetScreenDeviceCaps(LOGPIXELSX);
  return g_nDpiX;
}

int ScreenDpiY() {
  if (g_nDpiY == 0) g_nDpiY = GetScreenDeviceCaps(LOGPIXELSY);
  return g_nDpiY;
}

}  // namespace

void ForgetScreenDpi() {
  g_nDpiX = g_nDpiY = 0;
}

int TitleHeightAt(int nDpi) {
  return (nDpi * 24 + 48) / 96;
}

int TitleHeight() {
  return TitleHeightAt(ScreenDpiY());
}

void DrawDialogTitle(HDC hdc, LPCWSTR szTitle, int nHeight) {
  HFONT hBold = CreateBoldFont(nullptr);
  HGDIOBJ hOldFont = hBold != nullptr ? SelectObject(hdc, hBold) : nullptr;
  SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
  int cx = GetDeviceCaps(hdc, HORZRES);
  RECT rc = {0, 0, cx, nHeight};
  FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  int nMargin = (ScreenDpiX() + 6) * 8 / 96;
  RECT rcText = {nMargin, 0, cx, nHeight};
  DrawTextW(hdc, szTitle != nullptr ? szTitle : L"", -1, &rcText, DT_SINGLELINE | DT_VCENTER);
  if (hOldFont != nullptr) SelectObject(hdc, hOldFont);
  HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  int nLines = (ScreenDpiY() + 48) / 96;
  POINT pts[4] = {{0, nHeight}, {cx, nHeight}, {0, nHeight - 1}, {cx, nHeight - 1}};
  Polyline(hdc, pts, nLines >= 2 ? 4 : 2);
  if (hOldPen != nullptr) SelectObject(hdc, hOldPen);
  if (hBold != nullptr) DeleteObject(hBold);
}
