// The shell's look, shared by soft-key bars, menus, message boxes, dialogs and controls:
// colours, the Tahoma fonts, and a few drawing steps over GDI.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

namespace shellui {

const COLORREF kTextColor = RGB(0, 0, 0);
const COLORREF kGrayTextColor = RGB(160, 160, 160);
const COLORREF kHighlightColor = RGB(0, 92, 200);
const COLORREF kHighlightTextColor = RGB(255, 255, 255);
const COLORREF kBorderColor = RGB(120, 130, 150);
const COLORREF kMenuBackColor = RGB(250, 250, 252);
const COLORREF kSeparatorColor = RGB(200, 204, 212);
const COLORREF kBarTopColor = RGB(70, 78, 92);
const COLORREF kBarBottomColor = RGB(24, 28, 36);
const COLORREF kBarTextColor = RGB(255, 255, 255);
const COLORREF kBarGrayTextColor = RGB(120, 126, 138);
const COLORREF kBarPressedColor = RGB(0, 92, 200);

// Tahoma of the given pixel height, kept for the life of the process.
HFONT ShellFont(int nPixelHeight, bool bBold);
inline HFONT ControlFont() {
  return ShellFont(12, false);
}

void FillSolid(HDC hdc, const RECT& rect, COLORREF color);
// A vertical blend from top to bottom colour, one row at a time.
void FillGradient(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom);
void FrameSolid(HDC hdc, const RECT& rect, COLORREF color);
void DrawLineSolid(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color);
// Text in a rectangle with the DrawTextW format, colour and font, transparent background.
void DrawShellText(HDC hdc, const std::wstring& text, RECT rect, UINT format, COLORREF color,
                   HFONT font);
int TextWidth(HDC hdc, const wchar_t* text, int count);

}  // namespace shellui
