#include "app/shell/title_area.h"

#include "app/resources/resource_ids.h"
#include "app/shell/bounded_text.h"
#include "app/skin/drawing.h"
#include "platform/win/resource.h"

namespace {

std::wstring LoadText(HINSTANCE hInstance, UINT uId) {
  WCHAR sz[SHELL_TEXT_CHARS] = {0};
  LoadStringW(hInstance, uId, sz, SHELL_TEXT_CHARS);
  return sz;
}

// The layout index does not change these entries; only the title text has one per layout.
RECT Entry(const CGeometryTable& geometry, GeometryEntry entry, const ScreenLayout& layout) {
  return geometry.Get(entry, layout.nLayout, layout.bLandscape);
}

// Transparent background, a Tahoma font of that size and black text for the drawing
// inside; everything is put back when it ends.
class CTextScope {
 public:
  CTextScope(HDC hdc, int nPoints) : m_hdc(hdc) {
    m_nOldBkMode = SetBkMode(hdc, TRANSPARENT);
    m_crOldText = SetTextColor(hdc, RGB(0, 0, 0));
    m_hFont = CreatePointFont(hdc, nPoints, L"Tahoma", FW_NORMAL);
    m_hOldFont = SelectObject(hdc, m_hFont);
  }
  ~CTextScope() {
    SelectObject(m_hdc, m_hOldFont);
    SetTextColor(m_hdc, m_crOldText);
    SetBkMode(m_hdc, m_nOldBkMode);
    // The stock font that stands in for a font that could not be made is not ours.
    if (m_hFont != GetStockObject(SYSTEM_FONT)) DeleteObject(m_hFont);
  }
  CTextScope(const CTextScope&) = delete;
  CTextScope& operator=(const CTextScope&) = delete;

 private:
  HDC m_hdc;
  int m_nOldBkMode;
  COLORREF m_crOldText;
  HFONT m_hFont;
  HGDIOBJ m_hOldFont;
};

}  // namespace

AccountTexts LoadAccountTexts(HINSTANCE hInstance) {
  AccountTexts texts;
  texts.strMessages = LoadText(hInstance, IDS_MESSAGES);
  texts.strOutlookEmail = LoadText(hInstance, IDS_OUTLOOK_EMAIL);
  texts.strUnread = LoadText(hInstance, IDS_UNREAD);
  texts.strItems = LoadText(hInstance, IDS_ITEMS);
  return texts;
}

std::wstring AccountDisplayName(const std::wstring& strAccount, const AccountTexts& texts) {
  if (strAccount == L"SMS") return texts.strMessages;
  if (strAccount == L"ActiveSync") return texts.strOutlookEmail;
  return BoundText(strAccount);
}

std::wstring ComposeStatusText(const std::wstring& strAccount, int nItems, int nUnread,
                               const AccountTexts& texts) {
  bool bPlatformAccount = strAccount == L"SMS" || strAccount == L"ActiveSync";
  std::wstring strName = AccountDisplayName(strAccount, texts);
  // The platform's own accounts end their counts with a full stop; e-mail accounts do not.
  if (bPlatformAccount) {
    if (nUnread > 0)
      return FormatBounded(L"%s %d %s,%d %s.", strName.c_str(), nItems, texts.strItems.c_str(),
                           nUnread, texts.strUnread.c_str());
    return FormatBounded(L"%s %d %s.", strName.c_str(), nItems, texts.strItems.c_str());
  }
  if (nUnread > 0)
    return FormatBounded(L"%s %d %s,%d %s", strName.c_str(), nItems, texts.strItems.c_str(),
                         nUnread, texts.strUnread.c_str());
  return FormatBounded(L"%s %d %s", strName.c_str(), nItems, texts.strItems.c_str());
}

void DrawTitleArea(HDC hdc, HINSTANCE hInstance, const CGeometryTable& geometry,
                   const ScreenLayout& layout, BOOL bShowButtons, LPCWSTR szTitle,
                   const TitleButtonsPainter& drawButtons) {
  DrawBitmap(hdc, 0, 0, layout.bLandscape ? IDB_HEADER_LANDSCAPE : IDB_HEADER_PORTRAIT, hInstance);
  CTextScope scope(hdc, 16);
  if (bShowButtons) {
    if (drawButtons) drawButtons(hdc, layout.bLandscape);
    return;
  }
  if (szTitle == nullptr) return;
  RECT rcTitle = Entry(geometry, GEO_TITLE_TEXT, layout);
  std::wstring strTitle = BoundText(szTitle);
  DrawTextW(hdc, strTitle.c_str(), -1, &rcTitle, TITLE_TEXT_FORMAT);
}

void DrawStatusStrip(HDC hdc, const SkinImageList& images, const CGeometryTable& geometry,
                     const ScreenLayout& layout, LPCWSTR szStatus) {
  CTextScope scope(hdc, 12);
  RECT rcStrip = Entry(geometry, GEO_STATUS_STRIP, layout);
  // Without its image the strip stays plain white, and its counts are still read.
  if (!DrawSkinImage(images, STATUS_STRIP_IMAGE_SLOT, hdc, rcStrip))
    FillRect(hdc, &rcStrip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (szStatus == nullptr) return;
  RECT rcText = Entry(geometry, GEO_STATUS_TEXT, layout);
  std::wstring strStatus = BoundText(szStatus);
  DrawTextW(hdc, strStatus.c_str(), -1, &rcText, TITLE_TEXT_FORMAT);
}

RECT AccountDropdownRect(const CGeometryTable& geometry, int k, int bLandscape) {
  RECT rc = geometry.Get(GEO_ACCOUNT_DROPDOWN_ANCHOR, 0, bLandscape);
  int nRowHeight = DropdownRowHeight(bLandscape);
  int nMaxRows = bLandscape ? 4 : 5;
  if (k > nMaxRows)
    rc.bottom += nMaxRows * nRowHeight;
  else if (k > 0)
    rc.bottom += k * nRowHeight + 8;
  else
    rc.bottom += 8;
  return rc;
}

RECT FolderDropdownRect(const CGeometryTable& geometry, int nRows, int bLandscape) {
  RECT rc = geometry.Get(GEO_FOLDER_DROPDOWN, 0, bLandscape);
  if (!bLandscape && nRows > 5) {
    rc.top += 3;
    rc.bottom -= 3;
  }
  return rc;
}
