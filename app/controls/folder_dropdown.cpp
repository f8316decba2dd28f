#include "app/controls/folder_dropdown.h"

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "app/skin/screen_layout.h"
#include "platform/sys/systime.h"

namespace {

// Row templates: only the left and right edges place the rows.
constexpr int kRowLeft = 0;
constexpr int kRowRightPortrait = 169;
constexpr int kRowRightLandscape = 166;
// Landscape right edge of the scroll track.
constexpr int kTrackRightLandscape = 166;
// How far the window's edges move in when the rows overflow (portrait only).
constexpr int kOverflowInset = 3;
// The folder name starts this far right of the row's left edge, plus the indent per level.
constexpr int kTextIndent = 40;
constexpr int kLevelIndent = 10;
// Expander: its image, and the band of x in which a press opens or closes the folder. The
// band of a closed folder is narrower, so a press just right of its arrow picks the folder.
constexpr int kExpanderLeft = 15;
constexpr int kExpanderRight = 26;
constexpr int kExpanderTopPortrait = 20;
constexpr int kExpanderTopLandscape = 15;
constexpr int kExpanderHeight = 6;
constexpr int kOpenBandRight = 31;
constexpr int kClosedBandRight = 26;

struct RowPainter {
  HDC hdc;
  const SkinImageList* pImages;
  const CKineticScroller* pScroller;
  BOOL bLandscape;
  int nRight;
  int nAreaBottom;

  // Answers false once the rows have passed the bottom of the area: nothing below shows.
  bool PaintRow(int nRow, const FOLDERENTRY& entry, int nDepth) {
    const CKineticScroller& s = *pScroller;
    const int nTop = nRow * s.RowHeight() + static_cast<int>(s.offset);
    if (nTop >= nAreaBottom) return false;
    const RECT rcRow = {kRowLeft, nTop, nRight, nTop + s.RowHeight()};
    // Rows above the area (and the shadow of the last one) cannot show.
    if (rcRow.bottom + DROPDOWN_SHADOW_HEIGHT <= 0) return true;

    const BOOL bSelected = nRow == s.selection;
    const BOOL bPressed = bSelected && (s.tapPending || s.keyHeld);
    DrawSkinImage(*pImages, DropdownRowSlot(bSelected, bPressed, bLandscape), hdc, rcRow);
    DrawDropdownRowEdge(*pImages, hdc, rcRow, nRow == 0, nRow == s.RowCount() - 1, bLandscape);

    const int nIndent = kLevelIndent * nDepth;
    RECT rcText = {rcRow.left + kTextIndent + nIndent, rcRow.top, rcRow.right, rcRow.bottom};
    SetTextColor(hdc, DropdownRowTextColour(bSelected));
    DrawTextW(hdc, entry.strName.c_str(), -1, &rcText, DROPDOWN_TEXT_FORMAT);

    if (HasSubfolders(entry)) {
      const int nArrowTop = rcRow.top + (bLandscape ? kExpanderTopLandscape : kExpanderTopPortrait);
      const RECT rcArrow = {rcRow.left + kExpanderLeft + nIndent, nArrowTop,
                            rcRow.left + kExpanderRight + nIndent, nArrowTop + kExpanderHeight};
      int nSlot = entry.bExpanded == 1 ? DROPDOWN_SLOT_OPEN_ARROW : DROPDOWN_SLOT_CLOSED_ARROW;
      if (bSelected) ++nSlot;  // the focus twin follows each arrow
      DrawSkinImage(*pImages, nSlot, hdc, rcArrow);
    }
    return true;
  }
};

}  // namespace

CFolderDropDown::CFolderDropDown()
    : CDropDownWindow(FolderDropdownScrollParams()), m_pTree(&GetInboxContext().folderTree) {
  m_scroller.selection = GetInboxContext().nFolderIndex;
}

CFolderDropDown::~CFolderDropDown() {
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

// ---- Placement ------------------------------------------------------------------------------

RECT CFolderDropDown::WindowRectFor(BOOL bLandscape, int nRowCount, int nLayout) {
  const CGeometryTable geometry;
  RECT rc = geometry.Get(GEO_FOLDER_DROPDOWN, nLayout, bLandscape);
  if (!bLandscape && nRowCount > DROPDOWN_ROW_LIMIT_PORTRAIT) {
    rc.top += kOverflowInset;
    rc.bottom -= kOverflowInset;
  }
  return rc;
}

RECT CFolderDropDown::WindowRectNow(BOOL bLandscape, int nLayout) {
  return WindowRectFor(bLandscape, CountRows(), nLayout);
}

int CFolderDropDown::CountRows() {
  return CountVisibleFolders(&GetInboxContext().folderTree);
}

RECT CFolderDropDown::PlaceNow() const {
  return WindowRectNow(DropdownScreenIsLandscape(), DropdownScreenLayoutIndex());
}

// ---- Layout ---------------------------------------------------------------------------------

int CFolderDropDown::RowsNow() const {
  return CountVisibleFolders(m_pTree);
}

int CFolderDropDown::CurrentFolderRow() const {
  return FindRowOfFolder(m_pTree, GetInboxContext().folderEntryID);
}

void CFolderDropDown::LayOut() {
  ApplyLayout();
  // The stored index counts rows, which move when folders above are opened or closed: the
  // current folder itself is the better guide while it shows.
  const int nRow = CurrentFolderRow();
  m_scroller.selection = nRow >= 0 ? nRow : GetInboxContext().nFolderIndex;
  m_scroller.ResetToTop();
}

// ---- Engine callbacks -----------------------------------------------------------------------

BOOL CFolderDropDown::PressExpander(int nRow, int x) {
  FolderRow row;
  if (!FindFolderRow(m_pTree, nRow, &row) || !HasSubfolders(*row.pEntry)) return FALSE;
  FOLDERENTRY* pEntry = row.pEntry;
  const int nDepth = row.nDepth;
  const int nBandLeft = kLevelIndent * nDepth + kExpanderLeft;
  const int nBandRight =
      kLevelIndent * nDepth + (pEntry->bExpanded == 1 ? kOpenBandRight : kClosedBandRight);
  if (x <= nBandLeft || x >= nBandRight) return FALSE;

  pEntry->bExpanded = pEntry->bExpanded == 1 ? 0 : 1;
  const int nRows = CountVisibleFolders(m_pTree);
  if (!m_bLandscape && m_hWnd != nullptr) {
    // The place follows the new row count by the same rule as every opening, rather than
    // moving by 3 pixels from wherever the window happens to be.
    const RECT rc = FitInOwner(WindowRectFor(FALSE, nRows), GetParent(m_hWnd));
    MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  }
  SetScrollerLayout(nRows);
  return TRUE;
}

void CFolderDropDown::ActivateRow(int nRow) {
  // Without its window the dropdown has no owner to tell: a choice stored here would leave
  // the list showing another folder than the one the context names.
  if (m_hWnd == nullptr) return;
  FOLDERENTRY* pEntry = FindVisibleFolder(m_pTree, nRow);
  if (pEntry == nullptr) return;
  m_strChosenName = pEntry->strName;
  m_chosenEntry.Assign(pEntry->entryID.Size(), pEntry->entryID.Bytes());

  CInboxContext& context = GetInboxContext();
  // The folder shown already: the dropdown stays open and nothing is reported.
  if (m_chosenEntry.Equals(context.folderEntryID)) return;
  context.SetFolderEntryID(m_chosenEntry.Size(), m_chosenEntry.Bytes());
  context.nFolderIndex = nRow;
  context.strFolderName = m_strChosenName;

  Hide();
  Sleep(DROPDOWN_PICK_PAUSE_MS);
  HWND hWndParent = GetParent(m_hWnd);
  if (m_scroller.selection >= 0 && hWndParent != nullptr)
    SendMessageW(hWndParent, UM_FOLDER_PICKED, 0, 0);
}

// ---- Painting -------------------------------------------------------------------------------

void CFolderDropDown::PaintRows(HDC hdc, const RECT& rcArea) {
  // The tree may have been rebuilt since the last layout (a store change).
  const int nRows = SyncRowCount();

  const ScrollBarMetrics bar =
      DropdownScrollBarNow(m_bLandscape, kTrackRightLandscape, rcArea.bottom - rcArea.top);
  const BOOL bBar = nRows > bar.nRowLimit;
  RowPainter painter = {
      hdc,
      &m_images,
      &m_scroller,
      m_bLandscape,
      (m_bLandscape ? kRowRightLandscape : kRowRightPortrait) + (bBar ? 0 : DROPDOWN_NO_BAR_WIDEN),
      rcArea.bottom};
  ForEachVisibleFolder(m_pTree, [&](int nRow, const FolderRow& row) {
    return painter.PaintRow(nRow, *row.pEntry, row.nDepth);
  });
  DrawDropdownScrollBar(m_images, hdc, bar, nRows, m_scroller.offset);
}
