// Drawing primitives shared by every window of the inbox: resource bitmaps drawn opaque, with
// alpha or stretched, and lines.
#pragma once

#include "platform/gdi/gdi.h"

// Resource bitmaps, loaded from the module at their first use on a thread and kept loaded
// for that thread's later calls.
BOOL DrawBitmap(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule);
BOOL DrawBitmapAlpha(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule);
BOOL StretchBitmap(HDC hdc, int x, int y, int cx, int cy, UINT uBitmapId, HINSTANCE hModule);

BOOL DrawLine(HDC hdc, int x1, int y1, int x2, int y2, int nPenStyle, int nPenWidth,
              COLORREF crColor);
