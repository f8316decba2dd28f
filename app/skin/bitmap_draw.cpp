// Resource bitmaps drawn opaque, with per-pixel alpha or stretched, and straight lines.
// Each call creates and deletes its own GDI objects.
#include "app/skin/bitmap_draw.h"

#include "app/skin/font_table.h"
#include "platform/win/resource.h"

namespace {

enum class BitmapMode { Copy, Alpha, Stretch };

BOOL DrawResourceBitmap(HDC hdc, int x, int y, int cx, int cy, UINT uBitmapId, HINSTANCE hModule,
                        BitmapMode mode) {
  HBITMAP hBitmap = LoadBitmapW(hModule, MAKEINTRESOURCEW(uBitmapId));
  if (hBitmap == nullptr) return FALSE;
  HDC hdcMem = CreateCompatibleDC(hdc);
  if (hdcMem == nullptr) {
    DeleteObject(hBitmap);
    return FALSE;
  }
  HGDIOBJ hOld = SelectObject(hdcMem, hBitmap);
  BITMAP bm = {};
  GetObjectW(hBitmap, sizeof(bm), &bm);
  BOOL bOk = FALSE;
  switch (mode) {
    case BitmapMode::Copy:
      bOk = BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
      break;
    case BitmapMode::Alpha: {
      BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      bOk =
          AlphaBlend(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, bm.bmWidth, bm.bmHeight, bf);
      break;
    }
    case BitmapMode::Stretch:
      bOk = StretchBlt(hdc, x, y, cx, cy, hdcMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      break;
  }
  SelectObject(hdcMem, hOld);
  DeleteDC(hdcMem);
  DeleteObject(hBitmap);
  return bOk;
}

}  // namespace

BOOL DrawBitmap(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule) {
  return DrawResourceBitmap(hdc, x, y, 0, 0, uBitmapId, hModule, BitmapMode::Copy);
}

BOOL DrawBitmapAlpha(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule) {
  return DrawResourceBitmap(hdc, x, y, 0, 0, uBitmapId, hModule, BitmapMode::Alpha);
}

BOOL StretchBitmap(HDC hdc, int x, int y, int cx, int cy, UINT uBitmapId, HINSTANCE hModule) {
  return DrawResourceBitmap(hdc, x, y, cx, cy, uBitmapId, hModule, BitmapMode::Stretch);
}

BOOL DrawLine(HDC hdc, int x1, int y1, int x2, int y2, int nPenStyle, int nPenWidth,
              COLORREF crColor) {
  HPEN hPen = CreatePen(nPenStyle, nPenWidth, crColor);
  if (hPen == nullptr) return FALSE;
  HGDIOBJ hOld = SelectObject(hdc, hPen);
  MoveToEx(hdc, x1, y1, nullptr);
  BOOL bOk = LineTo(hdc, x2, y2);
  if (hOld != nullptr) SelectObject(hdc, hOld);
  DeleteObject(hPen);
  return bOk;
}
