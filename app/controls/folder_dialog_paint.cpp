// Painting the folder dialog: rows, scroll bar and header, composed in the back buffer and
// copied to the window in one block transfer.
#include "app/controls/folder_dialog.h"
#include "app/controls/folder_dialog_rows.h"
#include "app/list/inbox_context.h"
#include "app/scroll/scroll_bar.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"

namespace {

// The rows' left edge; their right edge and top are the list's.
constexpr int ROW_LEFT = 0;
// Name and arrow both move right by 10 pixels per level: at depth 2 the name starts at x = 40 + 20
// = 60 and the arrow spans 35 to 46.
constexpr int NAME_INDENT = 40;
constexpr int INDENT_PER_LEVEL = 10;
// The expander image, relative to the row's top-left at depth 0.
constexpr int ARROW_LEFT = 15;
constexpr int ARROW_RIGHT = 26;
constexpr int ARROW_TOP = 20;
constexpr int ARROW_BOTTOM = 26;

const RECT kHeaderTextPortrait = {20, 15, 240, 40};
const RECT kHeaderTextLandscape = {20, 15, 320, 40};
constexpr int HEADER_FONT_POINTS = 16;
constexpr int HEADER_FONT_WEIGHT = 400;
// DT_NOPREFIX keeps an ampersand in the caption as a plain character.
constexpr UINT HEADER_TEXT_FORMAT = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

}  // namespace

INT_PTR CFolderDialog::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  // The buffer is laid out on demand. If there is still none afterwards, the same steps draw
  // straight to the window and the final copy is skipped.
  if (m_hdcBack == nullptr) LayOut();
  HDC hdcBack = m_hdcBack != nullptr ? m_hdcBack : hdc;
  FillRect(hdcBack, &m_rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PaintRows(hdcBack);
  PaintScrollBar(hdcBack);
  // Last, so that rows scrolled above the list's top go under it.
  PaintHeader(hdcBack);
  if (hdcBack != hdc)
    BitBlt(hdc, 0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top,
           hdcBack, 0, 0, SRCCOPY);
  EndPaint(m_hWnd, &ps);
  return TRUE;
}

// Turns row numbers into pixels from the list's top and the scroll offset, which is negative once
// the list has moved up: with rows of 46 and an offset of -100, row 3 starts 38 pixels below the
// list's top.
void CFolderDialog::PaintRows(HDC hdc) {
  const int nRowHeight = m_scroller.RowHeight();
  const int nOffset = static_cast<int>(m_scroller.offset);
  const int nSelection = m_scroller.selection;
  const bool bPressedLook = m_scroller.tapPending || m_scroller.keyHeld;
  const int nRight = m_rcList.right;
  const int nLandscape = m_bLandscape ? 1 : 0;
  const int nBottomLimit = m_rcClient.bottom;

  const int nOldMode = SetBkMode(hdc, TRANSPARENT);
  HGDIOBJ hOldFont = SelectObject(hdc, m_hListFont);
  HGDIOBJ hOldPen = SelectObject(hdc, m_hSeparatorPen);
  const COLORREF crOldText = GetTextColor(hdc);
  ForEachVisibleFolder(&GetInboxContext().folderTree, [&](int nRow, const FolderRow& row) {
    RECT rc = {ROW_LEFT, m_rcList.top + nRow * nRowHeight + nOffset, nRight, 0};
    rc.bottom = rc.top + nRowHeight;
    // Rows past the window's bottom are not seen; those above go under the header.
    if (rc.top >= nBottomLimit) return false;
    // Answering true skips this row but goes on to the next, while false above ends the walk,
    // since later rows lie lower still.
    if (rc.bottom < 0) return true;
    // A row's bottom line has the same y as the next row's top line, so neighbours share one
    // separator and the last row is still closed off.
    MoveToEx(hdc, rc.left, rc.top, nullptr);
    LineTo(hdc, rc.right, rc.top);
    MoveToEx(hdc, rc.left, rc.bottom, nullptr);
    LineTo(hdc, rc.right, rc.bottom);
    const bool bFocused = nRow == nSelection;
    // Drawn after the lines and before the text, so that name and arrow stay on top. A pressed row
    // in landscape takes slot 2 + 1 = 3.
    if (bFocused)
      DrawSkinImage(m_images, (bPressedLook ? FOLDER_SLOT_PRESS : FOLDER_SLOT_FOCUS) + nLandscape,
                    hdc, rc);
    SetTextColor(hdc, bFocused ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const int nIndent = INDENT_PER_LEVEL * row.nDepth;
    RECT rcName = {rc.left + NAME_INDENT + nIndent, rc.top, rc.right, rc.bottom};
    const FOLDERENTRY& entry = *row.pEntry;
    DrawTextW(hdc, entry.strName.c_str(), -1, &rcName, DT_VCENTER);
    if (entry.nKind == FOLDER_KIND_PARENT) {
      RECT rcArrow = {rc.left + ARROW_LEFT + nIndent, rc.top + ARROW_TOP,
                      rc.left + ARROW_RIGHT + nIndent, rc.top + ARROW_BOTTOM};
      const int nSlot = entry.bExpanded == 1 ? FOLDER_SLOT_OPEN_ARROW : FOLDER_SLOT_CLOSED_ARROW;
      DrawSkinImage(m_images, nSlot + (bFocused ? 1 : 0), hdc, rcArrow);
    }
    return true;
  });
  // The back buffer's device context outlives this paint, so its old state is put back; pen and
  // font must not stay selected when they are deleted.
  SetTextColor(hdc, crOldText);
  SelectObject(hdc, hOldPen);
  SelectObject(hdc, hOldFont);
  SetBkMode(hdc, nOldMode);
}

void CFolderDialog::PaintScrollBar(HDC hdc) {
  const ScrollBarMetrics metrics = FolderDialogScrollBarMetrics(m_bLandscape, m_rcList.right);
  RECT rcThumb;
  // With no thumb to place, the track is left out too.
  if (!ScrollThumbRect(metrics, m_scroller.RowCount(), m_scroller.offset, &rcThumb)) return;
  DrawSkinImage(m_images, FOLDER_SLOT_SCROLL_TRACK, hdc, metrics.rcTrack);
  DrawSkinImage(m_images, FOLDER_SLOT_SCROLL_THUMB, hdc, rcThumb);
}

void CFolderDialog::PaintHeader(HDC hdc) {
  DrawBitmap(hdc, 0, 0, m_bLandscape ? IDB_FOLDER_HEADER_LANDSCAPE : IDB_FOLDER_HEADER_PORTRAIT,
             m_hInstance);
  HFONT hFont = CreatePointFont(hdc, HEADER_FONT_POINTS, L"TAHOMA", HEADER_FONT_WEIGHT);
  const int nOldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF crOldText = SetTextColor(hdc, RGB(0, 0, 0));
  HGDIOBJ hOldFont = SelectObject(hdc, hFont);
  RECT rcText = m_bLandscape ? kHeaderTextLandscape : kHeaderTextPortrait;
  DrawTextW(hdc, m_strCaption.c_str(), -1, &rcText, HEADER_TEXT_FORMAT);
  SelectObject(hdc, hOldFont);
  SetTextColor(hdc, crOldText);
  SetBkMode(hdc, nOldMode);
  // The font is made anew at each paint and deleted only once deselected; the stock system font,
  // if that is what came back, is not deleted.
  if (hFont != static_cast<HFONT>(GetStockObject(SYSTEM_FONT))) DeleteObject(hFont);
}
