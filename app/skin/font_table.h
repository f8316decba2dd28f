// Text primitives shared by every window of the inbox: the table of Tahoma fonts and its text
// drawer, point-size and bold fonts, the screen's device capabilities.
#pragma once

#include "platform/gdi/gdi.h"

#define FONT_TABLE_WEIGHTS 4
#define FONT_TABLE_HEIGHTS 15
#define FONT_TABLE_MIN_HEIGHT 10
#define FONT_TABLE_MAX_HEIGHT 24
#define FONT_TABLE_SIZE (FONT_TABLE_WEIGHTS * FONT_TABLE_HEIGHTS)

// 60 Tahoma fonts: entry = weight index x 15 + (pixel height - 10), weight index 0..3 for
// the weights 400, 600, 700 and 900, pixel heights 10 to 24.
struct FontTable {
  HFONT hFonts[FONT_TABLE_SIZE];
};

// The entry for a weight (400, 600, 700, 900) and a pixel height (10..24).
int FontTableIndex(int nWeight, int nHeight);
// Creates the 60 fonts in index order.
void CreateFontTable(FontTable& table);
void DeleteFontTable(FontTable& table);
// Draws with a transparent background in the colour and the table's font of that height
// and weight; the DC's font is selected again afterwards. Answers DrawText's result.
int DrawTableText(const FontTable& table, HDC hdc, LPCWSTR szText, int cchText, RECT* prc,
                  UINT uFormat, COLORREF crColor, int nHeight, int nWeight);

// A font of that size in points on the DC's vertical dots per inch (a cell height); the
// stock system font when it cannot be made. The caller deletes it.
HFONT CreatePointFont(HDC hdc, int nPoints, LPCWSTR szFace, int nWeight);
// The bold variant of a font (of the system font for none); null when the font cannot be
// read. The caller deletes it.
HFONT CreateBoldFont(HFONT hFont);
// The screen's value of a device capability; -1 without a screen DC.
int GetScreenDeviceCaps(int nIndex);
