// The page slide: the page being left moves out sideways while the arriving page moves in,
// composed from the two page snapshots that the message list draws. The slide lasts three
// times as long as the arriving page took to appear, so a slow load is not cut short and a
// fast one does not crawl.
#pragma once

#include "platform/gdi/gdi.h"

// How long a slide waits for the arriving page before it gives up and shows the list as it
// is; a reload that never draws the page must not freeze the window on the old picture.
#define SLIDE_MAX_WAIT_MS 2000
// The slide's own timer on the host for that wait, so that it ends even when nothing else
// ticks; killed when the page comes.
#define ID_TIMER_SLIDE_WAIT 340

class CSlideAnimation {
 public:
  explicit CSlideAnimation(HWND hWndHost = nullptr) : m_hWndHost(hWndHost) {}
  CSlideAnimation(const CSlideAnimation&) = delete;
  CSlideAnimation& operator=(const CSlideAnimation&) = delete;

  // The window whose timers and repaints the slide uses, for an owner constructed before
  // its window exists.
  void SetHost(HWND hWndHost) { m_hWndHost = hWndHost; }

  // Direction 0: the arriving page (snapshot 2) comes in from the right; direction 1: the
  // arriving page (snapshot 1) comes in from the left. A slide already running restarts.
  void StartSlide(int nDirection);
  BOOL IsSliding() const { return m_nState != 0; }
  // One WM_TIMER tick of the host; answers whether the slide still runs afterwards. The
  // host passes every tick while IsSliding(), and ID_TIMER_SLIDE's always. Ticks of other
  // timers only repaint, but end a slide whose page has not come within SLIDE_MAX_WAIT_MS.
  // A slide tick that arrives when no slide runs stops its timer.
  BOOL SlideTick(UINT_PTR uTimerId);
  // The arriving page will never be drawn (its reload gave up): the slide ends now.
  void AbandonSlide();

  // Draws the current frame into hdcFrame over rcFrame (the host's client rectangle) from
  // the two snapshots of the client size; nothing when no slide runs.
  void DrawFrame(HDC hdcFrame, HDC hdcSnapshot1, HDC hdcSnapshot2, const RECT& rcFrame) const;
  // The same, copying only the rows of rcFrame that lie within rcRows (what is drawn over
  // the others afterwards need not be copied).
  void DrawFrame(HDC hdcFrame, HDC hdcSnapshot1, HDC hdcSnapshot2, const RECT& rcFrame,
                 const RECT& rcRows) const;
  // The same over the host's current client rectangle.
  void DrawFrame(HDC hdcFrame, HDC hdcSnapshot1, HDC hdcSnapshot2) const;

  double Progress() const { return m_dProgress; }
  int Direction() const { return m_nDirection; }
  DWORD Duration() const { return m_dwDuration; }
  // The left edge of the second copy for a frame width: where the pages meet.
  int SeamX(int nWidth) const;

 private:
  void EndSlide();

  HWND m_hWndHost;
  int m_nState = 0;
  RECT m_rcClient = {0, 0, 0, 0};
  int m_nDirection = 0;
  double m_dProgress = 0.0;
  DWORD m_dwStartTime = 0;
  DWORD m_dwDuration = 0;
  bool m_bFirstTick = true;
};
