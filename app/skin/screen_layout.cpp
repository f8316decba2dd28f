/*
 * Turns a screen size into a layout index and a landscape flag, and those two into fixed pixel
 * rectangles and row heights. The constructor fills four tables once, and Get only picks one of
 * them and copies the rectangle out. Row heights, the row marker and the button width follow the
 * same two values but are kept outside the tables, so a change to a list or dropdown area has to
 * be matched there by hand.
 */
#include "app/skin/screen_layout.h"

// Uses the longer side, so turning the screen keeps the index: 240 x 320 and 320 x 240 both give
// 0, 240 x 400 and 400 x 240 both give 1. The limit 360 lies midway between 320 and 400 and itself
// counts as 0.
int LayoutIndexForScreen(int width, int height) {
  int longSide = width > height ? width : height;
  return longSide <= 360 ? 0 : 1;
}

int LandscapeFlagForScreen(int width, int height) {
  return width >= height ? 1 : 0;
}

ScreenLayout ScreenLayoutForScreen(int width, int height) {
  ScreenLayout layout;
  layout.nLayout = LayoutIndexForScreen(width, height);
  layout.bLandscape = LandscapeFlagForScreen(width, height);
  return layout;
}

namespace {

RECT R(LONG l, LONG t, LONG r, LONG b) {
  return RECT{l, t, r, b};
}

// These entries are filled only in m_rcByLayout and the others only in the three remaining tables.
// An entry listed here but filled there, or the reverse, would come back from Get as an empty
// rectangle.
bool IsByLayout(GeometryEntry entry) {
  return entry == GEO_TITLE_TEXT || entry == GEO_LIST_AREA || entry == GEO_STATUS_STRIP ||
         entry == GEO_STATUS_TEXT;
}

}  // namespace

CGeometryTable::CGeometryTable()
    : rcAccountDropdown{0, 0, 0, 0},
      m_rcPortrait{},
      m_rcLandscape{},
      m_rcShortLandscape{},
      m_rcByLayout{} {
  m_rcPortrait[GEO_HEADER] = R(0, 0, 240, 54);
  m_rcLandscape[GEO_HEADER] = R(0, 0, 400, 47);
  m_rcPortrait[GEO_ACCOUNT_BUTTON] = R(0, 5, 97, 46);
  m_rcLandscape[GEO_ACCOUNT_BUTTON] = R(10, 3, 172, 44);
  m_rcPortrait[GEO_ACCOUNT_BUTTON_TEXT] = R(5, 12, 75, 32);
  m_rcLandscape[GEO_ACCOUNT_BUTTON_TEXT] = R(25, 10, 160, 30);
  m_rcPortrait[GEO_FOLDER_BUTTON] = R(99, 5, 196, 46);
  m_rcLandscape[GEO_FOLDER_BUTTON] = R(174, 3, 336, 44);
  m_rcPortrait[GEO_FOLDER_BUTTON_TEXT] = R(105, 12, 175, 32);
  m_rcLandscape[GEO_FOLDER_BUTTON_TEXT] = R(190, 10, 320, 30);
  m_rcPortrait[GEO_NEW_MESSAGE_BUTTON] = R(197, 5, 238, 46);
  m_rcLandscape[GEO_NEW_MESSAGE_BUTTON] = R(337, 3, 391, 44);
  // The anchor has no height: top and bottom are both 45, so it gives only a position and a width.
  m_rcPortrait[GEO_ACCOUNT_DROPDOWN_ANCHOR] = R(0, 45, 169, 45);
  m_rcLandscape[GEO_ACCOUNT_DROPDOWN_ANCHOR] = R(10, 42, 176, 42);
  m_rcPortrait[GEO_FOLDER_DROPDOWN] = R(28, 45, 197, 290);
  m_rcLandscape[GEO_FOLDER_DROPDOWN] = R(174, 42, 340, 186);
  // 320 x 240: the narrow button faces at the landscape header's height, the new-message
  // button as far from the right edge as on a 400-wide screen, the dropdowns below their
  // buttons.
  m_rcShortLandscape[GEO_HEADER] = R(0, 0, 320, 47);
  m_rcShortLandscape[GEO_ACCOUNT_BUTTON] = R(10, 3, 107, 44);
  m_rcShortLandscape[GEO_ACCOUNT_BUTTON_TEXT] = R(15, 10, 85, 30);
  m_rcShortLandscape[GEO_FOLDER_BUTTON] = R(109, 3, 206, 44);
  m_rcShortLandscape[GEO_FOLDER_BUTTON_TEXT] = R(115, 10, 185, 30);
  m_rcShortLandscape[GEO_NEW_MESSAGE_BUTTON] = R(270, 3, 311, 44);
  m_rcShortLandscape[GEO_ACCOUNT_DROPDOWN_ANCHOR] = R(10, 42, 176, 42);
  m_rcShortLandscape[GEO_FOLDER_DROPDOWN] = R(109, 42, 275, 186);
  // Sets what both layouts share, with 400-wide landscape areas. The layout 0 landscape lines
  // after the loop replace three of these with 320-wide ones, so they must stay behind it.
  for (int layout = 0; layout < 2; ++layout) {
    m_rcByLayout[layout][0][GEO_TITLE_TEXT] = R(20, 15, 240, 40);
    m_rcByLayout[layout][1][GEO_TITLE_TEXT] = R(20, 15, 320, 40);
    m_rcByLayout[layout][1][GEO_LIST_AREA] = R(0, 47, 400, 188);
    m_rcByLayout[layout][1][GEO_STATUS_STRIP] = R(0, 155, 400, 188);
    m_rcByLayout[layout][1][GEO_STATUS_TEXT] = R(5, 158, 400, 188);
  }
  m_rcByLayout[0][1][GEO_LIST_AREA] = R(0, 47, 320, 188);
  m_rcByLayout[0][1][GEO_STATUS_STRIP] = R(0, 155, 320, 188);
  m_rcByLayout[0][1][GEO_STATUS_TEXT] = R(5, 158, 320, 188);
  m_rcByLayout[1][0][GEO_LIST_AREA] = R(0, 53, 240, 348);
  m_rcByLayout[1][0][GEO_STATUS_STRIP] = R(0, 324, 240, 350);
  m_rcByLayout[1][0][GEO_STATUS_TEXT] = R(5, 324, 240, 350);
  // A 240 x 320 screen leaves a work area 268 pixels high: the list and the strip end
  // there, as they end at 348 on a 240 x 400 screen, or the last rows could never be seen.
  m_rcByLayout[0][0][GEO_LIST_AREA] = R(0, 53, 240, 268);
  m_rcByLayout[0][0][GEO_STATUS_STRIP] = R(0, 244, 240, 270);
  m_rcByLayout[0][0][GEO_STATUS_TEXT] = R(5, 244, 240, 270);
}

RECT CGeometryTable::Get(GeometryEntry entry, int nLayout, int bLandscape) const {
  // Both values are reduced to 0 or 1, so no layout or flag can index past the tables; entry is
  // not checked and must be below GEO_COUNT.
  int layout = nLayout == 0 ? 0 : 1;
  int landscape = bLandscape ? 1 : 0;
  if (IsByLayout(entry)) return m_rcByLayout[layout][landscape][entry];
  if (layout == 0 && landscape) return m_rcShortLandscape[entry];
  return landscape ? m_rcLandscape[entry] : m_rcPortrait[entry];
}

// The heights fit the list areas: 3 x 47 = 141 fills 47 to 188 in landscape, and 5 x 59 = 295
// fills 53 to 348 in portrait layout 1. In portrait layout 0, 4 x 54 = 216 is one pixel more than
// the 215 from 53 to 268.
int ListRowHeight(int nLayout, int bLandscape) {
  if (bLandscape) return 47;
  return nLayout == 0 ? 54 : 59;
}

// Whole rows fill the folder dropdown: 4 x 36 = 144 from 42 to 186 in landscape, 5 x 49 = 245 from
// 45 to 290 in portrait.
int DropdownRowHeight(int bLandscape) {
  return bLandscape ? 36 : 49;
}

RECT RowMarkerRect(int bLandscape) {
  return bLandscape ? RECT{338, 0, 391, 47} : RECT{180, 7, 233, 49};
}

RECT RowMarkerRect(int nLayout, int bLandscape) {
  // Moved 80 pixels left of the 400-wide place, which keeps the gap of 9 pixels at the right: 320
  // - 311 = 400 - 391.
  if (nLayout == 0 && bLandscape) return RECT{258, 0, 311, 47};
  return RowMarkerRect(bLandscape);
}

int WideTitleButtons(int nLayout, int bLandscape) {
  return bLandscape && nLayout != 0 ? 1 : 0;
}
