#include "app/controls/dropdown_look.h"

#include "app/scroll/scroll_bar.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "platform/win/win.h"

BOOL DropdownScreenIsLandscape() {
  return LandscapeFlagForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

int DropdownScreenLayoutIndex() {
  return LayoutIndexForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

int DropdownRowLimit(BOOL bLandscape) {
  return bLandscape ? DROPDOWN_ROW_LIMIT_LANDSCAPE : DROPDOWN_ROW_LIMIT_PORTRAIT;
}

int DropdownRowSlot(BOOL bSelected, BOOL bPressed, BOOL bLandscape) {
  // Focus and press have an image for each orientation; the plain row uses one slot for both.
  if (!bSelected) return DROPDOWN_SLOT_ROW;
  if (bPressed) return bLandscape ? DROPDOWN_SLOT_PRESS_HOR : DROPDOWN_SLOT_PRESS;
  return bLandscape ? DROPDOWN_SLOT_FOCUS_HOR : DROPDOWN_SLOT_FOCUS;
}

COLORREF DropdownRowTextColour(BOOL bSelected) {
  return bSelected ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

void DrawDropdownRowEdge(const SkinImageList& images, HDC hdc, const RECT& rcRow, BOOL bFirst,
                         BOOL bLast, BOOL bLandscape) {
  if (bFirst) {
    const RECT rcLine = {rcRow.left, rcRow.top, rcRow.right, rcRow.top + 1};
    DrawSkinImage(images, bLandscape ? DROPDOWN_SLOT_LINE_HOR : DROPDOWN_SLOT_LINE, hdc, rcLine);
  } else if (bLast) {
    // The shadow lies below the row's own rectangle, in the extra height WindowRectFor adds when
    // the list fits without scrolling.
    const RECT rcShadow = {rcRow.left, rcRow.bottom, rcRow.right,
                           rcRow.bottom + DROPDOWN_SHADOW_HEIGHT};
    DrawSkinImage(images, bLandscape ? DROPDOWN_SLOT_SHADOW_HOR : DROPDOWN_SLOT_SHADOW, hdc,
                  rcShadow);
  }
}

ScrollBarMetrics DropdownScrollBarNow(BOOL bLandscape, int nRight, int nViewHeight) {
  return DropdownScrollBarMetrics(bLandscape, nRight, DropdownScreenLayoutIndex(), nViewHeight);
}

void DrawDropdownScrollBar(const SkinImageList& images, HDC hdc, const ScrollBarMetrics& metrics,
                           int nRowCount, float fOffset) {
  RECT rcThumb = {};
  if (!ScrollThumbRect(metrics, nRowCount, fOffset, &rcThumb)) return;
  DrawSkinImage(images, DROPDOWN_SLOT_SCROLL_TRACK, hdc, metrics.rcTrack);
  DrawSkinImage(images, DROPDOWN_SLOT_SCROLL_THUMB, hdc, rcThumb);
}

HFONT CreateDropdownFont() {
  HDC hdcScreen = GetDC(nullptr);
  HFONT hFont =
      CreatePointFont(hdcScreen, DROPDOWN_FONT_POINTS, DROPDOWN_FONT_FACE, DROPDOWN_FONT_WEIGHT);
  if (hdcScreen != nullptr) ReleaseDC(nullptr, hdcScreen);
  return hFont;
}

void DeleteDropdownFont(HFONT hFont) {
  // The stock font stands in when the font could not be made; it is not ours to delete.
  if (hFont != nullptr && hFont != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
    DeleteObject(hFont);
}

HDC CDropdownCanvas::Prepare(HDC hdcWindow, int cx, int cy) {
  if (cx <= 0 || cy <= 0) return nullptr;
  // The bitmap is reused only at exactly the same size; otherwise it is destroyed before a new one
  // is made. A null result makes OnPaint skip the drawing.
  if (m_surface.GetDC() != nullptr && m_surface.Width() == cx && m_surface.Height() == cy)
    return m_surface.GetDC();
  m_surface.Destroy();
  return m_surface.Create(hdcWindow, cx, cy) ? m_surface.GetDC() : nullptr;
}
