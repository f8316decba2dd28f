// The one scroll model of every list: the finger drags the rows one to one, a release glides
// on by five times the finger's last step and slows down, a list beyond either end eases
// back, and Up/Down move a selection and ease the list until the selected row is visible.
// Every animation tick moves the list by a fifth of what remains to its target. The engine
// owns no window: it runs its timers and the pen capture on its host's window and calls back
// into the host (IScrollHost). Arithmetic is single-precision float; conversions to integers
// truncate toward zero.
#pragma once

#include "app/scroll/scroll_host.h"
#include "app/scroll/scroll_timers.h"
#include "platform/win/win.h"

// Glide distance per pixel of the finger's last step.
constexpr float FLICK_GAIN = 5.0f;
// Divides the remaining distance per tick of the glide and of the three bounces.
constexpr float EASE_DIVISOR = 5.0f;
// The same for the two key reveals.
constexpr float KEY_EASE_DIVISOR = 5.0f;

class CKineticScroller {
 public:
  CKineticScroller(const ScrollHostParams& params, IScrollHost* pHost);

  // The window whose timers and pen capture the engine uses.
  void SetHostWindow(HWND hWnd) { m_hWndHost = hWnd; }
  HWND HostWindow() const { return m_hWndHost; }
  const ScrollHostParams& Params() const { return m_params; }

  // ---- Geometry the host keeps current ----
  // Takes the row pitch, the row count, the list area's height and top, and the orientation;
  // derives contentHeight and visibleRows by the host's rule.
  void SetLayout(int nRowHeight, int nRowCount, int nViewHeight, int nListTop, BOOL bLandscape);
  // After the rows changed (a tree node opened or closed).
  void SetRowCount(int nRowCount);
  void SetVisibleRows(int nVisibleRows) { m_nVisibleRows = nVisibleRows; }
  // For SCROLL_WHEN_ENABLED hosts.
  void SetScrollingEnabled(BOOL bEnabled) { m_bScrollingEnabled = bEnabled; }

  int RowHeight() const { return m_nRowHeight; }
  int RowCount() const { return m_nRowCount; }
  int VisibleRows() const { return m_nVisibleRows; }
  int ContentHeight() const { return m_nContentHeight; }
  int ViewHeight() const { return m_nViewHeight; }
  int ListTop() const { return m_nListTop; }
  BOOL Landscape() const { return m_bLandscape; }
  // The offset at which the last row's bottom meets the list area's bottom.
  int BottomLimit() const { return m_nViewHeight - m_nContentHeight; }
  BOOL Scrollable() const;
  BOOL RowsFit() const;
  // The row under client y (the host's press rule; PRESS_ROW_AT_RELEASE hosts use the list
  // top rule here).
  int RowAt(int y) const;

  // ---- Operations ----
  void StopAll();
  // Stops every animation and shows the first row at the top (a new layout of the list).
  void ResetToTop();
  void PenDown(int x, int y);
  void PenMove(int x, int y);
  // The release of the dropdowns and the folder dialog; the message list has its own and uses
  // StartGlide.
  void PenUp(int x, int y);
  void KeyDown(UINT uVirtualKey);
  void KeyUp(UINT uVirtualKey);
  // One tick of the animation with that timer id; FALSE for ids that are not the engine's.
  BOOL OnTimer(UINT_PTR uTimerId);
  void Settle();
  void CheckOvershoot();
  // anchorOffset <- offset, start the glide, then Settle (which replaces the glide by a
  // bounce when the list is beyond an end).
  void StartGlide();
  // Stops the glide alone; a bounce or reveal that runs goes on.
  void StopGlide();
  BOOL IsAnimating() const { return m_uRunningTimer != 0; }
  UINT_PTR RunningTimer() const { return m_uRunningTimer; }

  // ---- Engine state, read by the host's painting and release logic ----
  float offset = 0.0f;  // content displacement; row i's top at listTop + i*rowHeight + int(offset)
  float step = 0.0f;    // distance still to go after the last tick, divided by the divisor
  float anchorOffset = 0.0f;  // offset at release or at the start of a key reveal
  int lastDelta = 0;          // finger's last vertical step, positive downward
  int prevY = 0;
  int pressX = 0;
  int pressY = 0;
  bool tapPending = false;    // the press may still become a tap (pressed look)
  int selection = 0;          // focused row
  bool keyAnimating = false;  // a key reveal runs; arrow keys do not move the selection
  bool keyHeld = false;       // Enter or Action is down (pressed look)

 private:
  void StartTimer(UINT_PTR uTimerId);
  void EndTimer(UINT_PTR uTimerId);
  void TickBounceToZero(UINT_PTR uTimerId, bool bPositive);
  void TickBounceBottom();
  void TickGlide();
  void TickReveal(UINT_PTR uTimerId, float fTarget);
  void MoveSelection(int nDelta);
  void RevealBottomIfHidden();
  void RevealTopIfHidden();
  void StartReveal(UINT_PTR uTimerId);
  void Activate(int nRow);
  int RowLimit() const;
  // The row limit, lowered to the rows the list area shows whole.
  int RowLimitInView() const;

  ScrollHostParams m_params;
  IScrollHost* m_pHost;
  HWND m_hWndHost = nullptr;
  UINT_PTR m_uRunningTimer = 0;
  BOOL m_bScrollingEnabled = FALSE;
  BOOL m_bLandscape = FALSE;
  int m_nRowHeight = 1;
  int m_nRowCount = 0;
  int m_nVisibleRows = 0;
  int m_nContentHeight = 0;
  int m_nViewHeight = 0;
  int m_nListTop = 0;
  // Enter went down in this list: only then does its release confirm a row. A menu or a
  // message box closed by Enter's key-down leaves the key-up to the window below.
  bool m_bEnterDown = false;
};
