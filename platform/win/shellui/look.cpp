/*
 * Draws plain shapes and text on a device context the caller supplies, and hands out the fonts for
 * it. Brushes and pens are made for one call and deleted at its end, while fonts stay in a cache
 * shared by all callers. Gradients and frames are built from FillSolid.
 */
#include "platform/win/shellui/look.h"

#include <map>
#include <mutex>
#include <utility>

namespace shellui {

HFONT ShellFont(int nPixelHeight, bool bBold) {
  static std::mutex lock;
  static std::map<std::pair<int, bool>, HFONT>* fonts = new std::map<std::pair<int, bool>, HFONT>;
  std::lock_guard<std::mutex> guard(lock);
  // A new key starts as null and is filled below; if creation fails, the null stays and the next
  // call tries again. The cache keeps the handle, so callers must not delete it.
  HFONT& font = (*fonts)[{nPixelHeight, bBold}];
  if (font == nullptr) {
    LOGFONTW lf = {};
    // A negative height asks for the character height, without internal leading.
    lf.lfHeight = -nPixelHeight;
    lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    wcscpy(lf.lfFaceName, L"Tahoma");
    font = CreateFontIndirectW(&lf);
  }
  return font;
}

void FillSolid(HDC hdc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

void FillGradient(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom) {
  int height = rect.bottom - rect.top;
  for (int row = 0; row < height; ++row) {
    // Runs from 0 to 255 so the first row is exactly top and the last exactly bottom; 5 rows give
    // 0, 63, 127, 191, 255. A single row takes top and avoids dividing by zero.
    int t = height > 1 ? row * 255 / (height - 1) : 0;
    auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
    COLORREF color =
        RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
            mix(GetBValue(top), GetBValue(bottom)));
    RECT line = {rect.left, rect.top + row, rect.right, rect.top + row + 1};
    FillSolid(hdc, line, color);
  }
}

// The edges lie inside the rectangle, whose right and bottom are exclusive.
void FrameSolid(HDC hdc, const RECT& rect, COLORREF color) {
  RECT edges[] = {{rect.left, rect.top, rect.right, rect.top + 1},
                  {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                  {rect.left, rect.top, rect.left + 1, rect.bottom},
                  {rect.right - 1, rect.top, rect.right, rect.bottom}};
  for (const RECT& edge : edges) FillSolid(hdc, edge, color);
}

void DrawLineSolid(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, x1, y1, nullptr);
  LineTo(hdc, x2, y2);
  // The pen has to leave the device context before it is deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// Puts back font, background mode and colour. DT_NOPREFIX makes '&' appear as itself.
void DrawShellText(HDC hdc, const std::wstring& text, RECT rect, UINT format, COLORREF color,
                   HFONT font) {
  HGDIOBJ oldFont = SelectObject(hdc, font);
  int oldMode = SetBkMode(hdc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(hdc, color);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
  SetTextColor(hdc, oldColor);
  SetBkMode(hdc, oldMode);
  SelectObject(hdc, oldFont);
}

int TextWidth(HDC hdc, const wchar_t* text, int count) {
  if (count <= 0) return 0;
  // Zeroed first, so a failed measurement counts as no width.
  SIZE size = {0, 0};
  GetTextExtentPoint32W(hdc, text, count, &size);
  return size.cx;
}

}  // namespace shellui
