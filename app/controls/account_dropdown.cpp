#include "app/controls/account_dropdown.h"

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "app/skin/screen_layout.h"
#include "platform/sys/systime.h"

namespace {

// The row's text lies between these insets from the row's edges.
constexpr int kTextLeftInset = 26;
constexpr int kTextRightInset = 5;

}  // namespace

CAccountDropDown::CAccountDropDown()
    : CDropDownWindow(AccountDropdownScrollParams()), m_pRows(&GetInboxContext().accountRows) {}

CAccountDropDown::~CAccountDropDown() {
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

// ---- Placement ------------------------------------------------------------------------------

RECT CAccountDropDown::WindowRectFor(BOOL bLandscape, int nAccountRows) {
  const CGeometryTable geometry;
  // The anchor is the same on every screen of an orientation.
  RECT rc = geometry.Get(GEO_ACCOUNT_DROPDOWN_ANCHOR, 1, bLandscape);
  const int k = nAccountRows - 1;  // the closing row is not listed
  const int nLimit = DropdownRowLimit(bLandscape);
  const int nRowHeight = DropdownRowHeight(bLandscape);
  if (k > nLimit)
    rc.bottom += nLimit * nRowHeight;
  else if (k > 0)
    rc.bottom += k * nRowHeight + DROPDOWN_SHADOW_HEIGHT;
  else
    rc.bottom += DROPDOWN_SHADOW_HEIGHT;
  return rc;
}

RECT CAccountDropDown::WindowRectNow(BOOL bLandscape) {
  return WindowRectFor(bLandscape, static_cast<int>(GetInboxContext().accountRows.size()));
}

RECT CAccountDropDown::PlaceNow() const {
  return WindowRectNow(DropdownScreenIsLandscape());
}

// ---- Layout ---------------------------------------------------------------------------------

int CAccountDropDown::RowsNow() const {
  const int nRows = static_cast<int>(m_pRows->size()) - 1;
  return nRows > 0 ? nRows : 0;
}

void CAccountDropDown::LayOut() {
  ApplyLayout();
  m_scroller.selection = GetInboxContext().nAccountIndex;
  m_scroller.ResetToTop();
}

// ---- Engine callbacks -----------------------------------------------------------------------

void CAccountDropDown::ActivateRow(int nRow) {
  CInboxContext& context = GetInboxContext();
  // Above the first row (the list pulled past its top), or the account shown already: the
  // dropdown stays open.
  if (nRow < 0 || nRow >= RowsNow() || nRow == context.nAccountIndex) return;
  context.nAccountIndex = nRow;
  Hide();
  Sleep(DROPDOWN_PICK_PAUSE_MS);
  HWND hWndParent = m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr;
  if (hWndParent != nullptr) SendMessageW(hWndParent, UM_ACCOUNT_PICKED, nRow, 0);
}

// ---- Painting -------------------------------------------------------------------------------

void CAccountDropDown::PaintRows(HDC hdc, const RECT& rcArea) {
  if (m_pRows->empty()) return;
  // The account rows may have been rebuilt since the last layout (a store added or removed).
  const int nRows = SyncRowCount();
  const CKineticScroller& s = m_scroller;
  const int h = s.RowHeight();
  const int nViewHeight = rcArea.bottom - rcArea.top;
  const ScrollBarMetrics bar = DropdownScrollBarNow(m_bLandscape, rcArea.right, nViewHeight);
  const BOOL bBar = nRows > bar.nRowLimit;

  for (int i = 0; i < nRows; ++i) {
    // Rows wholly outside the area, with a margin of one row, are not drawn.
    if (static_cast<float>(i * h + rcArea.top) + s.offset < static_cast<float>(-h)) continue;
    if (static_cast<float>((i + 1) * h + rcArea.top) + s.offset >
        static_cast<float>(nViewHeight + h))
      continue;
    const int nTop = rcArea.top + i * h + static_cast<int>(s.offset);
    const RECT rcRow = {rcArea.left, nTop, rcArea.right + (bBar ? 0 : DROPDOWN_NO_BAR_WIDEN),
                        nTop + h};
    // A selection past every row means the rows changed under the dropdown: draw nothing.
    if (s.selection > static_cast<int>(m_pRows->size())) return;

    const MessageItem& row = (*m_pRows)[i];
    const BOOL bSelected = i == s.selection;
    const BOOL bPressed = bSelected && (s.tapPending || s.keyHeld);
    DrawSkinImage(m_images, DropdownRowSlot(bSelected, bPressed, m_bLandscape), hdc, rcRow);

    // The title alone: the account page shows the unread counts.
    RECT rcText = {rcRow.left + kTextLeftInset, rcRow.top, rcRow.right - kTextRightInset,
                   rcRow.bottom};
    SetTextColor(hdc, DropdownRowTextColour(bSelected));
    DrawTextW(hdc, row.strTitle.c_str(), -1, &rcText, DROPDOWN_TEXT_FORMAT);

    DrawDropdownRowEdge(m_images, hdc, rcRow, i == 0, i == nRows - 1, m_bLandscape);
  }
  DrawDropdownScrollBar(m_images, hdc, bar, nRows, s.offset);
}
