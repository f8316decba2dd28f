// The shared Tahoma fonts, point-size and bold fonts, and the screen's capabilities.
#include "app/skin/font_table.h"

#include <algorithm>
#include <cwchar>

#include "app/skin/bitmap_draw.h"

namespace {

const LONG kTableWeights[FONT_TABLE_WEIGHTS] = {FW_NORMAL, FW_SEMIBOLD, FW_BOLD, FW_HEAVY};

// Rounds down to the heaviest table weight not above nWeight: 650 gives index 1 (600), and
// everything below 600, 0 included, gives index 0.
int WeightIndex(int nWeight) {
  for (int i = FONT_TABLE_WEIGHTS - 1; i > 0; --i) {
    if (nWeight >= kTableWeights[i]) return i;
  }
  return 0;
}

}  // namespace

int FontTableIndex(int nWeight, int nHeight) {
  // Heights outside the table would index past it; they take the nearest size.
  int h = std::min(FONT_TABLE_MAX_HEIGHT, std::max(FONT_TABLE_MIN_HEIGHT, nHeight));
  // Example: weight 700 and height 12 give 2 x 15 + (12 - 10) = entry 32.
  return WeightIndex(nWeight) * FONT_TABLE_HEIGHTS + (h - FONT_TABLE_MIN_HEIGHT);
}

void CreateFontTable(FontTable& table) {
  for (int w = 0; w < FONT_TABLE_WEIGHTS; ++w) {
    for (int h = 0; h < FONT_TABLE_HEIGHTS; ++h) {
      LOGFONTW lf = {};
      // A negative height asks GDI for the character height, without the internal leading that a
      // positive cell height would include.
      lf.lfHeight = -(FONT_TABLE_MIN_HEIGHT + h);
      lf.lfWeight = kTableWeights[w];
      lf.lfCharSet = DEFAULT_CHARSET;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      wcscpy(lf.lfFaceName, L"Tahoma");
      table.hFonts[w * FONT_TABLE_HEIGHTS + h] = CreateFontIndirectW(&lf);
    }
  }
}

// No font may still be selected into a DC here, so a CTableTextWriter on this table must have
// ended first. The slots are nulled, so a second call finds nothing to delete.
void DeleteFontTable(FontTable& table) {
  for (HFONT& hFont : table.hFonts) {
    if (hFont != nullptr) DeleteObject(hFont);
    hFont = nullptr;
  }
}

int DrawTableText(const FontTable& table, HDC hdc, LPCWSTR szText, int cchText, RECT* prc,
                  UINT uFormat, COLORREF crColor, int nHeight, int nWeight) {
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, crColor);
  HGDIOBJ hOld = SelectObject(hdc, table.hFonts[FontTableIndex(nWeight, nHeight)]);
  int nResult = DrawTextW(hdc, szText, cchText, prc, uFormat);
  if (hOld != nullptr) SelectObject(hdc, hOld);
  return nResult;
}

CTableTextWriter::~CTableTextWriter() {
  if (m_hOldFont != nullptr) SelectObject(m_hdc, m_hOldFont);
}

int CTableTextWriter::Draw(LPCWSTR szText, int cchText, RECT* prc, UINT uFormat, COLORREF crColor,
                           int nHeight, int nWeight) {
  // The colour alone cannot tell whether anything was drawn yet: m_crColor starts as 0, which is
  // also black, so without m_bStarted a first black text would leave the DC's old colour and
  // background mode in place.
  if (!m_bStarted || crColor != m_crColor) {
    if (!m_bStarted) SetBkMode(m_hdc, TRANSPARENT);
    SetTextColor(m_hdc, crColor);
    m_crColor = crColor;
    m_bStarted = true;
  }
  HFONT hFont = m_table.hFonts[FontTableIndex(nWeight, nHeight)];
  if (hFont != m_hFont) {
    HGDIOBJ hPrevious = SelectObject(m_hdc, hFont);
    // Only the first selection displaces the DC's own font, which the destructor puts back; later
    // ones displace fonts of the table.
    if (m_hFont == nullptr) m_hOldFont = hPrevious;
    m_hFont = hFont;
  }
  return DrawTextW(m_hdc, szText, cchText, prc, uFormat);
}

HFONT CreatePointFont(HDC hdc, int nPoints, LPCWSTR szFace, int nWeight) {
  LOGFONTW lf = {};
  // 12 points at 96 dots per inch give 12 x 96 / 72 = 16 pixels; the product is formed in 64 bits
  // so that it cannot overflow.
  lf.lfHeight = LONG(int64_t(nPoints) * GetDeviceCaps(hdc, LOGPIXELSY) / 72);
  // The structure is zeroed, so copying at most LF_FACESIZE - 1 characters leaves a terminator
  // even after a longer name, which is cut.
  if (szFace != nullptr) wcsncpy(lf.lfFaceName, szFace, LF_FACESIZE - 1);
  lf.lfQuality = CLEARTYPE_QUALITY;
  lf.lfWeight = nWeight;
  HFONT hFont = CreateFontIndirectW(&lf);
  // The caller can delete the result in both cases, because deleting a stock object does no harm.
  return hFont != nullptr ? hFont : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

HFONT CreateBoldFont(HFONT hFont) {
  if (hFont == nullptr) hFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf = {};
  // GetObject answers the number of bytes it stored; any other size means that the handle did not
  // yield a full font description.
  if (GetObjectW(hFont, sizeof(lf), &lf) != int(sizeof(lf))) return nullptr;
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&lf);
}

int GetScreenDeviceCaps(int nIndex) {
  HDC hdc = GetDC(nullptr);
  if (hdc == nullptr) return -1;
  int nValue = GetDeviceCaps(hdc, nIndex);
  ReleaseDC(nullptr, hdc);
  return nValue;
}
