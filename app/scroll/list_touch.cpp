#include "app/scroll/list_touch.h"

#include "app/resources/ui_messages.h"
#include "platform/sys/debug.h"

namespace {

// Vertical travel from the press that still counts as a tap, and as a swipe.
constexpr int TAP_TRAVEL = 10;
constexpr int SWIPE_TRAVEL = 40;
// Sideways travel of the release point from the press that still activates a tapped row.
constexpr int TAP_SIDEWAYS = 20;
// A list still moving more than this many pixels a tick when the finger lands was caught,
// not tapped.
constexpr float CATCH_STEP = 3.0f;

int Abs(int n) {
  return n < 0 ? -n : n;
}

}  // namespace

CListTouch::CListTouch() : m_scroller(MessageListScrollParams(), this) {}

// ---- Set by the main window ---------------------------------------------------------------

void CListTouch::SetParentWindow(HWND hWndParent) {
  m_hWndParent = hWndParent;
  m_scroller.SetHostWindow(hWndParent);
}

void CListTouch::SetListArea(const RECT& rcList) {
  m_rcList = rcList;
  ApplyLayout(RowCount());
}

void CListTouch::SetRowHeight(int nRowHeight) {
  // A zero pitch would make every row lookup divide by zero.
  m_nRowHeight = nRowHeight > 0 ? nRowHeight : 1;
  ApplyLayout(RowCount());
}

void CListTouch::SetLandscape(BOOL bLandscape) {
  m_bLandscape = bLandscape;
  ApplyLayout(RowCount());
}

void CListTouch::EnableScrolling(BOOL bEnabled) {
  m_bScrollingEnabled = bEnabled;
  m_scroller.SetScrollingEnabled(bEnabled);
}

void CListTouch::SetSelection(int nSelection) {
  m_scroller.selection = nSelection;
  m_nSavedSelection = nSelection;
}

void CListTouch::ApplyLayout(int nRowCount) {
  m_scroller.SetLayout(m_nRowHeight, nRowCount, m_rcList.bottom - m_rcList.top, m_rcList.top,
                       m_bLandscape);
}

// ---- Operations ---------------------------------------------------------------------------

void CListTouch::SetList(int nRowCount, BOOL bResetToTop) {
  OutputDebugStringW(L"[Call Logs] SetList..\r\n");
  StopAll();
  ApplyLayout(nRowCount < 0 ? 0 : nRowCount);
  const int nRows = RowCount();
  if (bResetToTop) {
    m_scroller.offset = 0.0f;
    SetSelection(0);
  } else if (nRows > 0) {
    // Rows that went away must not leave the selection past the last one.
    if (m_scroller.selection > nRows - 1) m_scroller.selection = nRows - 1;
    if (m_nSavedSelection > nRows - 1) m_nSavedSelection = nRows - 1;
  }
  if (nRows == 0) {
    m_fVisibleFraction = 0.0f;
    m_fThumbLength = 0.0f;
  } else {
    m_fVisibleFraction = static_cast<float>(VisibleRows()) / static_cast<float>(nRows);
    m_fThumbLength = static_cast<float>(m_rcList.bottom - m_rcList.top) * m_fVisibleFraction;
  }
  OutputDebugStringW(L"[Call Logs] SetList end..\r\n");
}

void CListTouch::Settle() {
  m_scroller.Settle();
}

void CListTouch::StopAll() {
  m_scroller.StopAll();
}

void CListTouch::StopGlide() {
  m_scroller.StopGlide();
}

void CListTouch::OnScrollTimer(UINT_PTR uTimerId) {
  if (uTimerId < ID_TIMER_BOUNCE_TOP || uTimerId > ID_TIMER_REVEAL_TOP) return;
  m_scroller.OnTimer(uTimerId);
}

// ---- Pen ----------------------------------------------------------------------------------

BOOL CListTouch::InListArea(int x, int y) const {
  const POINT pt = {x, y};
  return PtInRect(&m_rcList, pt);
}

void CListTouch::EndGesture() {
  // Only a capture the list took is the list's to release: a press elsewhere in the window
  // (a title-area button) may hold it.
  if (m_bCaptured) ReleaseCapture();
  // The press took the selection away; a gesture that ended without naming a row (a swipe,
  // a drag out of the list area) gives the saved one back.
  if (m_bTouching && m_scroller.selection < 0) m_scroller.selection = m_nSavedSelection;
  m_bCaptured = false;
  m_bTouching = false;
  m_scroller.tapPending = false;
  m_bSwipePending = false;
}

void CListTouch::OnPen(UINT uMsg, int x, int y) {
  switch (uMsg) {
    case WM_LBUTTONDOWN:
      if (!InListArea(x, y)) {
        m_bCaptured = false;
        return;
      }
      PenDown(x, y);
      m_bCaptured = true;
      m_bTouching = true;
      m_scroller.tapPending = true;
      m_bSwipePending = true;
      break;
    case WM_MOUSEMOVE:
      if (m_bCaptured && InListArea(x, y)) {
        PenMove(x, y);
      } else {
        // A drag that leaves the list area ends at once, without a glide.
        EndGesture();
        Settle();
      }
      break;
    case WM_LBUTTONUP:
      if (m_bCaptured && InListArea(x, y)) PenUp(x, y);
      EndGesture();
      break;
    default:
      break;
  }
}

void CListTouch::PenDown(int x, int y) {
  // The step of the last tick tells at the release whether the finger caught a moving list;
  // a list at rest has nothing left to go, whatever an animation stopped earlier left there.
  if (!m_scroller.IsAnimating()) m_scroller.step = 0.0f;
  // Stops every animation, captures the pen, resets lastDelta and takes the selection away
  // until the release names the row.
  m_scroller.PenDown(x, y);
  m_ptPress = {x, y};
  m_ptPen = {x, y};
}

void CListTouch::PenMove(int x, int y) {
  m_scroller.PenMove(x, y);
  m_ptPen = {x, y};
  const int nTravel = Abs(y - m_ptPress.y);
  if (nTravel > TAP_TRAVEL) m_scroller.tapPending = false;
  if (nTravel > SWIPE_TRAVEL) m_bSwipePending = false;
}

int CListTouch::RowAtPen() const {
  const int nFromTop = m_ptPen.y - static_cast<int>(m_scroller.offset) - m_rcList.top;
  // Above the first row (a list pulled down) or below the last one there is no row.
  if (nFromTop < 0) return -1;
  const int nRow = nFromTop / m_nRowHeight;
  return nRow > RowCount() - 1 ? -1 : nRow;
}

void CListTouch::PenUp(int x, int y) {
  StopAll();
  if (m_bCaptured) ReleaseCapture();
  m_bCaptured = false;

  // The sideways travel of a swipe is the last move's, not the release point's.
  const int nSwipe = m_ptPen.x - m_ptPress.x;
  const int nHalfWidth = (m_rcList.right - m_rcList.left) / 2;
  if (m_bSwipeEnabled && Abs(nSwipe) > nHalfWidth && m_bSwipePending) {
    StopAll();
    Post(UM_SWIPE, nSwipe > 0 ? 1 : 0);
    Settle();
    return;
  }

  if (m_scroller.tapPending) {
    if (m_scroller.step < -CATCH_STEP || m_scroller.step > CATCH_STEP) {
      // The touch only stopped a list that was still moving fast.
      m_scroller.step = 0.0f;
    } else {
      const int nRow = RowAtPen();
      SetSelection(nRow);
      const int nSideways = x - m_ptPress.x;
      if (nSideways >= -TAP_SIDEWAYS && nSideways <= TAP_SIDEWAYS) {
        ActivateRow(nRow);
        Settle();
        return;
      }
    }
  }

  m_scroller.anchorOffset = m_scroller.offset;
  if (m_bScrollingEnabled) {
    m_scroller.selection = m_nSavedSelection;
    m_scroller.StartGlide();
  }
}

// ---- Keys ---------------------------------------------------------------------------------

void CListTouch::OnKey(UINT uMsg, UINT uVirtualKey) {
  if (m_bTouching) return;
  if (uMsg == WM_KEYDOWN) {
    m_scroller.KeyDown(uVirtualKey);
  } else if (uMsg == WM_KEYUP) {
    m_scroller.KeyUp(uVirtualKey);
    if (uVirtualKey == VK_UP || uVirtualKey == VK_DOWN) m_nSavedSelection = m_scroller.selection;
  }
}

// ---- Host callbacks -----------------------------------------------------------------------

void CListTouch::ActivateRow(int nRow) {
  if (nRow < 0 || nRow > RowCount() - 1) return;
  StopAll();
  const int nTop =
      m_rcList.top + m_rcMarker.top + nRow * m_nRowHeight + static_cast<int>(m_scroller.offset);
  // The marker's fourth value is its height.
  const RECT rcMarker = {m_rcMarker.left, nTop, m_rcMarker.right, nTop + m_rcMarker.bottom};
  if (PtInRect(&rcMarker, m_ptPen)) {
    Post(UM_DELETE_TAPPED, static_cast<WPARAM>(nRow));
    // Enter on this row later must not count as another tap on its marker.
    m_ptPen = {0, 0};
  }
  Post(UM_ROW_TAPPED, static_cast<WPARAM>(nRow));
}

void CListTouch::Repaint() {
  if (m_hWndParent != nullptr) InvalidateRect(m_hWndParent, &m_rcList, FALSE);
}

void CListTouch::Post(UINT uMsg, WPARAM wParam) {
  if (m_hWndParent != nullptr) PostMessageW(m_hWndParent, uMsg, wParam, m_lPostValue);
}
