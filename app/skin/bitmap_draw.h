// Drawing primitives shared by every window of the inbox: resource bitmaps drawn opaque, with
// alpha or stretched, and lines.
#pragma once

#include "platform/gdi/gdi.h"

// Resource bitmaps, loaded from the module at their first use on a thread and kept loaded
// for that thread's later calls.
BOOL DrawBitmap(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule);
BOOL DrawBitmapAlpha(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule);
BOOL StretchBitmap(HDC hdc, int x, int y, int cx, int cy, UINT uBitmapId, HINSTANCE hModule);

// A resource bitmap selected into a memory DC of its own, for drawings that keep it.
struct MemoryBitmap {
  HDC hdc = nullptr;
  HBITMAP hbm = nullptr;
  HGDIOBJ hbmOld = nullptr;
  BITMAP bm = {};
};
// Loads it into a DC compatible with hdcRef; false, with nothing left over, when the bitmap
// or the DC cannot be had. The caller selects hbmOld back and deletes both in the end.
bool LoadMemoryBitmap(HINSTANCE hModule, UINT uBitmapId, HDC hdcRef, MemoryBitmap* pBitmap);

BOOL DrawLine(HDC hdc, int x1, int y1, int x2, int y2, int nPenStyle, int nPenWidth,
              COLORREF crColor);
