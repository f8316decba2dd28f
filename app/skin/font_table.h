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

// Draws several texts into one DC as one DrawTableText after the other would, but sets the
// background mode once and selects a colour or a font only when it changes: the list draws
// some twenty texts into every frame. The DC's previous font is selected again when the
// writer ends; like DrawTableText it leaves the background transparent and the text colour
// of its last text.
class CTableTextWriter {
 public:
  CTableTextWriter(const FontTable& table, HDC hdc) : m_table(table), m_hdc(hdc) {}
  ~CTableTextWriter();
  CTableTextWriter(const CTableTextWriter&) = delete;
  CTableTextWriter& operator=(const CTableTextWriter&) = delete;

  int Draw(LPCWSTR szText, int cchText, RECT* prc, UINT uFormat, COLORREF crColor, int nHeight,
           int nWeight);

 private:
  const FontTable& m_table;
  HDC m_hdc;
  bool m_bStarted = false;
  COLORREF m_crColor = 0;
  HFONT m_hFont = nullptr;
  HGDIOBJ m_hOldFont = nullptr;
};

// A font of that size in points on the DC's vertical dots per inch (a cell height); the
// stock system font when it cannot be made. The caller deletes it.
HFONT CreatePointFont(HDC hdc, int nPoints, LPCWSTR szFace, int nWeight);
// The bold variant of a font (of the system font for none); null when the font cannot be
// read. The caller deletes it.
HFONT CreateBoldFont(HFONT hFont);
// The screen's value of a device capability; -1 without a screen DC.
int GetScreenDeviceCaps(int nIndex);
