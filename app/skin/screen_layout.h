// The screen-layout rule and the main window's fixed geometry. Nothing is scaled: every
// rectangle is a fixed pixel value chosen by the landscape flag and, for a few entries and
// for the 320 x 240 screen (layout 0 in landscape), by the layout index as well.
#pragma once

#include "platform/sys/types.h"

struct ScreenLayout {
  int nLayout = 1;     // 0: 240 x 320 or 320 x 240; 1: 240 x 400 or 400 x 240
  int bLandscape = 0;  // 1 when the screen is at least as wide as it is high
};

// Screens of other sizes take the layout whose height in portrait is nearest (a short
// screen gets layout 0, anything taller layout 1).
int LayoutIndexForScreen(int width, int height);
int LandscapeFlagForScreen(int width, int height);
ScreenLayout ScreenLayoutForScreen(int width, int height);

enum GeometryEntry {
  GEO_HEADER,
  GEO_ACCOUNT_BUTTON,
  GEO_ACCOUNT_BUTTON_TEXT,
  GEO_FOLDER_BUTTON,
  GEO_FOLDER_BUTTON_TEXT,
  GEO_NEW_MESSAGE_BUTTON,
  GEO_ACCOUNT_DROPDOWN_ANCHOR,
  GEO_FOLDER_DROPDOWN,
  GEO_STATUS_STRIP,
  GEO_STATUS_TEXT,
  GEO_TITLE_TEXT,
  GEO_LIST_AREA,
  GEO_COUNT
};

class CGeometryTable {
 public:
  CGeometryTable();
  // The entry for the given layout and landscape flag.
  RECT Get(GeometryEntry entry, int nLayout, int bLandscape) const;

  // The computed account dropdown rectangle, recomputed at each opening.
  RECT rcAccountDropdown;

 private:
  RECT m_rcPortrait[GEO_COUNT];
  RECT m_rcLandscape[GEO_COUNT];
  // A 320 x 240 screen: the 400-wide title area would be cut off at 320 pixels.
  RECT m_rcShortLandscape[GEO_COUNT];
  RECT m_rcByLayout[2][2][GEO_COUNT];  // [layout][landscape]
};

int ListRowHeight(int nLayout, int bLandscape);
int DropdownRowHeight(int bLandscape);
// The delete button's place in a row of a 240- or 400-wide list; its fourth value is its
// height.
RECT RowMarkerRect(int bLandscape);
// The same for the layout: on a 320 x 240 screen it sits at the right end of a 320-wide row.
RECT RowMarkerRect(int nLayout, int bLandscape);
// The wide title-button faces fit only a 400-pixel title area; a 320 x 240 screen takes the
// narrow ones.
int WideTitleButtons(int nLayout, int bLandscape);
