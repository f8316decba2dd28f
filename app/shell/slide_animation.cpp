/*
 * Times the page slide and composes its frames from two snapshots. StartSlide notes the start; the
 * first ID_TIMER_SLIDE tick, which means the arriving page is there, fixes the duration, and later
 * ticks advance m_dProgress until EndSlide resets the state. DrawFrame turns the progress into a
 * seam between the snapshots. A slide whose page does not come is ended by SlideTick or
 * AbandonSlide.
 */
#include "app/shell/slide_animation.h"

#include <algorithm>

#include "app/resources/ui_messages.h"
#include "platform/sys/systime.h"

void CSlideAnimation::StartSlide(int nDirection) {
  m_nState = 1;
  m_nDirection = nDirection == 0 ? 0 : 1;
  m_dProgress = 0.0;
  m_dwStartTime = GetTickCount();
  // A restart after the first tick skips the wait timer, since m_bFirstTick is already false, and
  // goes on with the duration measured before.
  if (m_bFirstTick && m_hWndHost != nullptr)
    SetTimer(m_hWndHost, ID_TIMER_SLIDE_WAIT, SLIDE_MAX_WAIT_MS, nullptr);
}

void CSlideAnimation::EndSlide() {
  // Lets the next slide measure its own duration again.
  m_bFirstTick = true;
  m_dProgress = 1.0;
  m_nState = 0;
  if (m_hWndHost != nullptr) {
    KillTimer(m_hWndHost, ID_TIMER_SLIDE);
    KillTimer(m_hWndHost, ID_TIMER_SLIDE_WAIT);
  }
}

void CSlideAnimation::AbandonSlide() {
  if (m_nState == 0) return;
  EndSlide();
  if (m_hWndHost != nullptr) InvalidateRect(m_hWndHost, nullptr, FALSE);
}

BOOL CSlideAnimation::SlideTick(UINT_PTR uTimerId) {
  if (m_hWndHost != nullptr) GetClientRect(m_hWndHost, &m_rcClient);
  if (m_nState == 0) {
    // A late page of a slide that already gave up: its timer would tick for nothing.
    if (uTimerId == ID_TIMER_SLIDE && m_hWndHost != nullptr) KillTimer(m_hWndHost, ID_TIMER_SLIDE);
    return FALSE;
  }
  // Unsigned subtraction stays right even when the tick count wraps to 0 in between.
  DWORD dwElapsed = GetTickCount() - m_dwStartTime;
  if (uTimerId != ID_TIMER_SLIDE) {
    if (m_bFirstTick && dwElapsed >= SLIDE_MAX_WAIT_MS) AbandonSlide();
    return IsSliding();
  }
  if (m_bFirstTick) {
    if (m_hWndHost != nullptr) KillTimer(m_hWndHost, ID_TIMER_SLIDE_WAIT);
    m_bFirstTick = false;
    // The wait counts as part of the slide: a page that came after 200 ms gives 600 ms, so the
    // first frame already stands at one third.
    m_dwDuration = 3 * dwElapsed;
  }
  // A page drawn within the same millisecond leaves nothing to animate.
  double dProgress =
      m_dwDuration == 0 ? 1.0 : static_cast<double>(dwElapsed) / static_cast<double>(m_dwDuration);
  if (dProgress < 0.0) dProgress = 0.0;
  m_dProgress = dProgress;
  // Ending comes before the repaint request, so that the last repaint finds no slide running and
  // DrawFrame leaves the picture alone.
  if (dProgress >= 1.0) EndSlide();
  if (m_hWndHost != nullptr) InvalidateRect(m_hWndHost, &m_rcClient, FALSE);
  return IsSliding();
}

int CSlideAnimation::SeamX(int nWidth) const {
  double dProgress = m_dProgress < 0.0 ? 0.0 : m_dProgress > 1.0 ? 1.0 : m_dProgress;
  // At width 240 and progress 0.25, x is 60: direction 1 puts the seam at 60, moving right, and
  // direction 0 at 180, moving left.
  int x = static_cast<int>(nWidth * dProgress);
  return m_nDirection == 0 ? nWidth - x : x;
}

void CSlideAnimation::DrawFrame(HDC hdcFrame, HDC hdcSnapshot1, HDC hdcSnapshot2,
                                const RECT& rcFrame) const {
  DrawFrame(hdcFrame, hdcSnapshot1, hdcSnapshot2, rcFrame, rcFrame);
}

void CSlideAnimation::DrawFrame(HDC hdcFrame, HDC hdcSnapshot1, HDC hdcSnapshot2,
                                const RECT& rcFrame, const RECT& rcRows) const {
  if (m_nState != 1) return;
  int nLeft = rcFrame.left;
  int nTop = std::max(rcFrame.top, rcRows.top);
  int nWidth = rcFrame.right - rcFrame.left;
  // Rows that do not overlap the frame give a height of 0 or less, and nothing is copied.
  int nHeight = std::min(rcFrame.bottom, rcRows.bottom) - nTop;
  if (nWidth <= 0 || nHeight <= 0) return;
  // For a frame starting at 0 with width 240 and x = 60, columns 180 to 239 of snapshot 1 land on
  // 0 to 59, and columns 0 to 179 of snapshot 2 on 60 to 239.
  int x = SeamX(nWidth);
  // Snapshot 1 shows its right x columns on the left, snapshot 2 its left part beside it.
  if (x > 0) BitBlt(hdcFrame, nLeft, nTop, x, nHeight, hdcSnapshot1, nWidth - x, nTop, SRCCOPY);
  if (nWidth - x > 0)
    BitBlt(hdcFrame, x, nTop, nWidth - x, nHeight, hdcSnapshot2, nLeft, nTop, SRCCOPY);
}

void CSlideAnimation::DrawFrame(HDC hdcFrame, HDC hdcSnapshot1, HDC hdcSnapshot2) const {
  RECT rc = {0, 0, 0, 0};
  if (m_hWndHost != nullptr) GetClientRect(m_hWndHost, &rc);
  DrawFrame(hdcFrame, hdcSnapshot1, hdcSnapshot2, rc);
}
