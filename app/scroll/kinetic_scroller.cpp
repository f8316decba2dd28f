#include "app/scroll/kinetic_scroller.h"

namespace {

// A bounce snaps to its rest value once it is within this many pixels of it.
constexpr float BOUNCE_SNAP = 2.0f;
// A glide or a reveal snaps once it is within this many pixels of its target.
constexpr float MOVE_SNAP = 1.0f;
// How far a glide may carry the list past an end before a bounce takes over.
constexpr float OVERSHOOT_LIMIT = 50.0f;
constexpr int OVERSHOOT_LIMIT_PX = 50;

bool OutsideBand(float fValue, float fBand) {
  return fValue > fBand || fValue < -fBand;
}

int Abs(int n) {
  return n < 0 ? -n : n;
}

}  // namespace

CKineticScroller::CKineticScroller(const ScrollHostParams& params, IScrollHost* pHost)
    : m_params(params), m_pHost(pHost) {}

// ---- Geometry -------------------------------------------------------------------------------

int CKineticScroller::RowLimit() const {
  return m_bLandscape ? m_params.nRowLimitLandscape : m_params.nRowLimitPortrait;
}

int CKineticScroller::RowLimitInView() const {
  // A window cut short by its owner (a dropdown on a 240 x 320 screen) shows fewer whole rows
  // than the limit; rows it cannot show whole do not fit.
  const int nLimit = RowLimit();
  if (m_nViewHeight <= 0) return nLimit;
  const int nWhole = m_nViewHeight / m_nRowHeight;
  return nWhole < nLimit ? nWhole : nLimit;
}

void CKineticScroller::SetLayout(int nRowHeight, int nRowCount, int nViewHeight, int nListTop,
                                 BOOL bLandscape) {
  // A zero pitch would make every row lookup divide by zero.
  m_nRowHeight = nRowHeight > 0 ? nRowHeight : 1;
  m_nViewHeight = nViewHeight;
  m_nListTop = nListTop;
  m_bLandscape = bLandscape;
  SetRowCount(nRowCount);
}

void CKineticScroller::SetRowCount(int nRowCount) {
  m_nRowCount = nRowCount;
  m_nContentHeight = nRowCount * m_nRowHeight;
  switch (m_params.visibleRowsRule) {
    case VISIBLE_ROWS_ROW_LIMIT:
      m_nVisibleRows = RowLimitInView();
      break;
    case VISIBLE_ROWS_ROW_LIMIT_AT_MOST_ROWS:
      m_nVisibleRows = nRowCount < RowLimitInView() ? nRowCount : RowLimitInView();
      break;
    case VISIBLE_ROWS_VIEW_OVER_ROW_HEIGHT:
      m_nVisibleRows = m_nViewHeight / m_nRowHeight;
      break;
  }
}

BOOL CKineticScroller::Scrollable() const {
  switch (m_params.scrollRule) {
    case SCROLL_ALWAYS:
      return TRUE;
    case SCROLL_WHEN_ROWS_OVERFLOW:
      return m_nRowCount > RowLimitInView();
    case SCROLL_WHEN_ENABLED:
      return m_bScrollingEnabled;
  }
  return FALSE;
}

BOOL CKineticScroller::RowsFit() const {
  // Rows whose total height is within the list area always fit: otherwise a positive
  // bottomLimit would settle them down, leaving a gap above the first row.
  if (m_nContentHeight <= m_nViewHeight) return TRUE;
  switch (m_params.fitRule) {
    case FIT_ROWS_AT_MOST_VISIBLE:
      return m_nRowCount <= m_nVisibleRows;
    case FIT_ROWS_BELOW_VISIBLE:
      return m_nRowCount < m_nVisibleRows;
    case FIT_ONLY_WHEN_ROWS_FIT:
      return FALSE;
  }
  return FALSE;
}

int CKineticScroller::RowAt(int y) const {
  const int nFromTop = y - static_cast<int>(offset);
  switch (m_params.pressRowRule) {
    case PRESS_ROW_FROM_TOP:
      return nFromTop / m_nRowHeight;
    case PRESS_ROW_CLAMPED_TO_LAST: {
      const int nRow = nFromTop / m_nRowHeight;
      return nRow > m_nRowCount - 1 ? m_nRowCount - 1 : nRow;
    }
    case PRESS_ROW_BELOW_LIST_TOP: {
      const int nFromListTop = nFromTop - m_nListTop;
      if (nFromListTop < 0) return -1;
      const int nRow = nFromListTop / m_nRowHeight;
      return nRow > m_nRowCount - 1 ? -1 : nRow;
    }
    case PRESS_ROW_AT_RELEASE:
      return (nFromTop - m_nListTop) / m_nRowHeight;
  }
  return -1;
}

// ---- Timers ---------------------------------------------------------------------------------

void CKineticScroller::StartTimer(UINT_PTR uTimerId) {
  SetTimer(m_hWndHost, uTimerId, m_params.uTimerPeriodMs, nullptr);
  m_uRunningTimer = uTimerId;
}

void CKineticScroller::EndTimer(UINT_PTR uTimerId) {
  KillTimer(m_hWndHost, uTimerId);
  if (m_uRunningTimer == uTimerId) m_uRunningTimer = 0;
}

void CKineticScroller::StopAll() {
  static const UINT_PTR kTimers[] = {ID_TIMER_BOUNCE_TOP,    ID_TIMER_BOUNCE_FIT,
                                     ID_TIMER_BOUNCE_BOTTOM, ID_TIMER_MOMENTUM,
                                     ID_TIMER_REVEAL_BOTTOM, ID_TIMER_REVEAL_TOP};
  for (UINT_PTR uTimerId : kTimers) KillTimer(m_hWndHost, uTimerId);
  m_uRunningTimer = 0;
  // A stopped reveal is no longer running; left set, the arrow keys would never move the
  // selection again.
  keyAnimating = false;
}

void CKineticScroller::ResetToTop() {
  StopAll();
  offset = 0.0f;
}

// ---- Ticks ----------------------------------------------------------------------------------

BOOL CKineticScroller::OnTimer(UINT_PTR uTimerId) {
  if (uTimerId < ID_TIMER_BOUNCE_TOP || uTimerId > ID_TIMER_REVEAL_TOP) return FALSE;
  if (uTimerId != m_uRunningTimer) {
    // A tick of an animation that was stopped already: it must not move the list.
    KillTimer(m_hWndHost, uTimerId);
    return TRUE;
  }
  switch (uTimerId) {
    case ID_TIMER_BOUNCE_TOP:
      TickBounceToZero(uTimerId, true);
      break;
    case ID_TIMER_BOUNCE_FIT:
      TickBounceToZero(uTimerId, false);
      break;
    case ID_TIMER_BOUNCE_BOTTOM:
      TickBounceBottom();
      break;
    case ID_TIMER_MOMENTUM:
      TickGlide();
      break;
    case ID_TIMER_REVEAL_BOTTOM:
      TickReveal(uTimerId, static_cast<float>(m_nViewHeight - (selection + 1) * m_nRowHeight));
      break;
    case ID_TIMER_REVEAL_TOP:
      TickReveal(uTimerId, static_cast<float>(m_nRowHeight) * static_cast<float>(-selection));
      break;
  }
  m_pHost->Repaint();
  return TRUE;
}

void CKineticScroller::TickBounceToZero(UINT_PTR uTimerId, bool bPositive) {
  const bool bFar = bPositive ? offset > BOUNCE_SNAP : offset < -BOUNCE_SNAP;
  if (bFar) {
    offset = offset + (-offset / EASE_DIVISOR);
    step = -offset / EASE_DIVISOR;
  } else {
    offset = 0.0f;
    EndTimer(uTimerId);
  }
}

void CKineticScroller::TickBounceBottom() {
  const float fLimit = static_cast<float>(BottomLimit());
  if (offset + BOUNCE_SNAP < fLimit) {
    offset = offset + (fLimit - offset) / EASE_DIVISOR;
    step = (fLimit - offset) / EASE_DIVISOR;
  } else {
    offset = fLimit;
    EndTimer(ID_TIMER_BOUNCE_BOTTOM);
  }
}

void CKineticScroller::TickGlide() {
  // The target is recomputed every tick from the values fixed at release.
  const float fTarget = static_cast<float>(lastDelta) * FLICK_GAIN + anchorOffset;
  const float fRemaining = fTarget - offset;
  if (OutsideBand(fRemaining, MOVE_SNAP)) {
    offset = offset + fRemaining / EASE_DIVISOR;
    step = (fTarget - offset) / EASE_DIVISOR;
  } else {
    EndTimer(ID_TIMER_MOMENTUM);
    Settle();
  }
  CheckOvershoot();
}

void CKineticScroller::TickReveal(UINT_PTR uTimerId, float fTarget) {
  if (OutsideBand(offset - fTarget, MOVE_SNAP)) {
    offset = offset + (fTarget - offset) / KEY_EASE_DIVISOR;
    step = (fTarget - offset) / KEY_EASE_DIVISOR;
  } else {
    keyAnimating = false;
    offset = fTarget;
    EndTimer(uTimerId);
  }
}

// ---- Settling -------------------------------------------------------------------------------

void CKineticScroller::Settle() {
  if (offset > 0.0f) {
    StopAll();
    StartTimer(ID_TIMER_BOUNCE_TOP);
  } else if (RowsFit()) {
    if (offset < 0.0f) {
      StopAll();
      StartTimer(ID_TIMER_BOUNCE_FIT);
    }
  } else if (offset < static_cast<float>(BottomLimit())) {
    StopAll();
    StartTimer(ID_TIMER_BOUNCE_BOTTOM);
  }
}

void CKineticScroller::CheckOvershoot() {
  if (offset > OVERSHOOT_LIMIT) {
    StopAll();
    StartTimer(ID_TIMER_BOUNCE_TOP);
  } else if (offset < static_cast<float>(BottomLimit() - OVERSHOOT_LIMIT_PX)) {
    StopAll();
    // Fitting rows go back to the top with the top bounce, whichever way they were carried;
    // rows carried up are back at the top after its first tick.
    StartTimer(RowsFit() ? ID_TIMER_BOUNCE_TOP : ID_TIMER_BOUNCE_BOTTOM);
  }
}

void CKineticScroller::StopGlide() {
  EndTimer(ID_TIMER_MOMENTUM);
}

void CKineticScroller::StartGlide() {
  anchorOffset = offset;
  StartTimer(ID_TIMER_MOMENTUM);
  Settle();
}

// ---- Pen ------------------------------------------------------------------------------------

void CKineticScroller::PenDown(int x, int y) {
  StopAll();
  SetCapture(m_hWndHost);
  pressX = x;
  pressY = y;
  prevY = y;
  // A press that does not move must not glide with the step of an earlier gesture.
  lastDelta = 0;
  selection = m_params.pressRowRule == PRESS_ROW_AT_RELEASE ? -1 : RowAt(y);
  const bool bOnRow = selection >= 0 && selection < m_nRowCount;
  tapPending = !(bOnRow && m_pHost->PressExpander(selection, x));
  m_pHost->Repaint();
}

void CKineticScroller::PenMove(int x, int y) {
  StopAll();
  if (Scrollable()) {
    offset = offset + static_cast<float>(y - prevY);
    if (m_params.bClampWhileDragging && offset > 0.0f) offset = 0.0f;
  }
  lastDelta = y - prevY;
  prevY = y;
  if (tapPending && Abs(y - pressY) > m_params.nTapDistance) tapPending = false;
  m_pHost->Repaint();
}

void CKineticScroller::PenUp(int x, int y) {
  if (tapPending) {
    if (m_params.tapRule == TAP_FOCUSES_AT_PRESS) {
      // The row was focused at the press; a catch of a moving list leaves no step behind.
      if (OutsideBand(step, 3.0f)) step = 0.0f;
    } else {
      if (m_params.pressRowRule == PRESS_ROW_AT_RELEASE) selection = RowAt(prevY);
      Activate(selection);
    }
    tapPending = false;
  }
  if (Scrollable()) StartGlide();
  m_pHost->Repaint();
  ReleaseCapture();
}

void CKineticScroller::Activate(int nRow) {
  if (nRow >= 0 && nRow < m_nRowCount) m_pHost->ActivateRow(nRow);
}

// ---- Keys -----------------------------------------------------------------------------------

void CKineticScroller::KeyDown(UINT uVirtualKey) {
  if (uVirtualKey != VK_RETURN && uVirtualKey != VK_ACTION) return;
  if (uVirtualKey == VK_RETURN) m_bEnterDown = true;
  keyHeld = true;
  m_pHost->Repaint();
}

void CKineticScroller::KeyUp(UINT uVirtualKey) {
  switch (uVirtualKey) {
    case VK_RETURN: {
      const bool bEnterDown = m_bEnterDown;
      m_bEnterDown = false;
      keyHeld = false;
      if (bEnterDown && m_params.bEnterActivates) Activate(selection);
      break;
    }
    case VK_ACTION:
      // The Action key only shows the pressed look while it is down.
      keyHeld = false;
      break;
    case VK_DOWN:
      if (m_nRowCount <= 0) break;
      if (!keyAnimating) MoveSelection(+1);
      RevealBottomIfHidden();
      RevealTopIfHidden();
      break;
    case VK_UP:
      if (m_nRowCount <= 0) break;
      if (!keyAnimating) MoveSelection(-1);
      RevealTopIfHidden();
      RevealBottomIfHidden();
      break;
    default:
      return;
  }
  m_pHost->Repaint();
}

void CKineticScroller::MoveSelection(int nDelta) {
  selection += nDelta;
  if (selection > m_nRowCount - 1) selection = 0;
  if (selection < 0) selection = m_nRowCount - 1;
}

void CKineticScroller::RevealBottomIfHidden() {
  const float fRowBottom = static_cast<float>((selection + 1) * m_nRowHeight) + offset;
  if (fRowBottom > static_cast<float>(m_nViewHeight)) StartReveal(ID_TIMER_REVEAL_BOTTOM);
}

void CKineticScroller::RevealTopIfHidden() {
  if (static_cast<float>(selection * m_nRowHeight) < -offset) StartReveal(ID_TIMER_REVEAL_TOP);
}

void CKineticScroller::StartReveal(UINT_PTR uTimerId) {
  anchorOffset = offset;
  StopAll();
  keyAnimating = true;
  StartTimer(uTimerId);
}
