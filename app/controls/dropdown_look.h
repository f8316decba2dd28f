// What the account and folder dropdowns share: the slots they draw of their image list, the
// row look, the line over the first row and the shadow under the last, the scroll bar, the
// row font, and the off-screen canvas each paint is composed in.
#pragma once

#include "app/scroll/scroll_bar.h"
#include "app/skin/offscreen_surface.h"
#include "app/skin/screen_layout.h"  // DropdownRowHeight
#include "app/skin/skin_images.h"
#include "platform/gdi/gdi.h"

// Slots of DropdownImageNames.
enum DropdownSlot {
  DROPDOWN_SLOT_LINE = 0,
  DROPDOWN_SLOT_LINE_HOR = 1,
  DROPDOWN_SLOT_ROW = 2,
  DROPDOWN_SLOT_FOCUS = 3,
  DROPDOWN_SLOT_FOCUS_HOR = 5,
  DROPDOWN_SLOT_PRESS_HOR = 6,
  DROPDOWN_SLOT_PRESS = 7,
  DROPDOWN_SLOT_SHADOW = 8,
  DROPDOWN_SLOT_SHADOW_HOR = 9,
  DROPDOWN_SLOT_OPEN_ARROW = 10,
  DROPDOWN_SLOT_OPEN_ARROW_FOCUS = 11,
  DROPDOWN_SLOT_CLOSED_ARROW = 12,
  DROPDOWN_SLOT_CLOSED_ARROW_FOCUS = 13,
  DROPDOWN_SLOT_SCROLL_TRACK = 14,
  DROPDOWN_SLOT_SCROLL_THUMB = 15,
};

// At most this many rows show at once; longer lists scroll and draw a bar.
#define DROPDOWN_ROW_LIMIT_PORTRAIT 5
#define DROPDOWN_ROW_LIMIT_LANDSCAPE 4
// Rows of lists without a bar reach this much further right, over the bar's place.
#define DROPDOWN_NO_BAR_WIDEN 3
#define DROPDOWN_SHADOW_HEIGHT 8
// A choice is reported this long after the dropdown hid itself.
#define DROPDOWN_PICK_PAUSE_MS 100
// Row texts: one line, vertically centred, cut with an ellipsis, '&' shown as itself.
#define DROPDOWN_TEXT_FORMAT (DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX)
#define DROPDOWN_FONT_POINTS 14
#define DROPDOWN_FONT_WEIGHT 700
#define DROPDOWN_FONT_FACE L"TAHOMA"
// The window styles the dropdowns are created with: a plain child, hidden until shown.
#define DROPDOWN_WINDOW_STYLE WS_CHILD
#define DROPDOWN_WINDOW_EX_STYLE 0x80000000L

// Landscape when the screen is at least as wide as it is high.
BOOL DropdownScreenIsLandscape();
// The screen's layout index (0: 240 x 320 or 320 x 240).
int DropdownScreenLayoutIndex();
int DropdownRowLimit(BOOL bLandscape);

// The background slot of a row: pressed while the finger or Enter holds the selected row,
// focused on the selected row, plain otherwise.
int DropdownRowSlot(BOOL bSelected, BOOL bPressed, BOOL bLandscape);
COLORREF DropdownRowTextColour(BOOL bSelected);
// The line over the first row, or else the shadow under the last one.
void DrawDropdownRowEdge(const SkinImageList& images, HDC hdc, const RECT& rcRow, BOOL bFirst,
                         BOOL bLast, BOOL bLandscape);
// The scroll bar of a dropdown whose client area is nViewHeight high, on the screen now.
ScrollBarMetrics DropdownScrollBarNow(BOOL bLandscape, int nRight, int nViewHeight);
// Track and thumb; nothing for lists of no more rows than the bar's row limit.
void DrawDropdownScrollBar(const SkinImageList& images, HDC hdc, const ScrollBarMetrics& metrics,
                           int nRowCount, float fOffset);

// The row font (the caller deletes it with DeleteDropdownFont).
HFONT CreateDropdownFont();
void DeleteDropdownFont(HFONT hFont);

// The off-screen bitmap a paint is composed in, kept between paints and remade when the
// client size changes.
class CDropdownCanvas {
 public:
  CDropdownCanvas() = default;
  CDropdownCanvas(const CDropdownCanvas&) = delete;
  CDropdownCanvas& operator=(const CDropdownCanvas&) = delete;

  // A memory DC of cx x cy compatible with hdcWindow, or null when none can be made.
  HDC Prepare(HDC hdcWindow, int cx, int cy);
  void Release() { m_surface.Destroy(); }

 private:
  COffscreenSurface m_surface;
};
