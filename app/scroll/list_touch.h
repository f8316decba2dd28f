// The message list's input side: its scroll state (one kinetic engine with the message-list
// host parameters), pen events turned into drags, glides, taps, taps on a row's marker and
// sideways swipes, the Up/Down/Enter keys, and the two scroll-bar values the painting draws
// from. The list is not a window: the main window hands it pen, key and timer messages, and
// the list posts what it recognised back to that window.
#pragma once

#include "app/scroll/kinetic_scroller.h"
#include "platform/win/win.h"

class CListTouch : public IScrollHost {
 public:
  CListTouch();
  CListTouch(const CListTouch&) = delete;
  CListTouch& operator=(const CListTouch&) = delete;
  virtual ~CListTouch() = default;

  // ---- Set by the main window at every layout ----
  // Owner of the timers and the pen capture, and receiver of the posted messages.
  void SetParentWindow(HWND hWndParent);
  HWND ParentWindow() const { return m_hWndParent; }
  void SetPostValue(LPARAM lPostValue) { m_lPostValue = lPostValue; }
  void SetListArea(const RECT& rcList);
  void SetRowHeight(int nRowHeight);
  // Left, top and right relative to a row, and a height (the fourth value).
  void SetMarkerRect(const RECT& rcMarker) { m_rcMarker = rcMarker; }
  void SetLandscape(BOOL bLandscape);
  void EnableScrolling(BOOL bEnabled);
  void EnableSwipe(BOOL bEnabled) { m_bSwipeEnabled = bEnabled; }

  // ---- Operations ----
  // Recomputes the scroll geometry for nRowCount rows; with bResetToTop back to the top with
  // selection 0.
  void SetList(int nRowCount, BOOL bResetToTop);
  void Settle();
  void StopAll();
  // Stops the glide (timer 335) alone, keeping the engine's record of running timers true.
  void StopGlide();
  // The saved selection: what a drag that ends as a glide gives back.
  int SavedSelection() const { return m_nSavedSelection; }
  // Ticks of timers 333 to 338; other ids are ignored.
  void OnScrollTimer(UINT_PTR uTimerId);
  // WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP at (x, y) in the parent's client coordinates.
  void OnPen(UINT uMsg, int x, int y);
  // WM_KEYDOWN and WM_KEYUP; ignored while the pen is down on the list.
  void OnKey(UINT uMsg, UINT uVirtualKey);

  // ---- Read by the painting ----
  const CKineticScroller& Scroller() const { return m_scroller; }
  CKineticScroller& Scroller() { return m_scroller; }
  float Offset() const { return m_scroller.offset; }
  int Selection() const { return m_scroller.selection; }
  // Sets the selection and the saved selection.
  void SetSelection(int nSelection);
  int RowCount() const { return m_scroller.RowCount(); }
  int VisibleRows() const { return m_scroller.VisibleRows(); }
  int RowHeight() const { return m_nRowHeight; }
  const RECT& ListArea() const { return m_rcList; }
  const RECT& MarkerRect() const { return m_rcMarker; }
  BOOL Landscape() const { return m_bLandscape; }
  bool KeyHeld() const { return m_scroller.keyHeld; }
  bool TapPending() const { return m_scroller.tapPending; }
  bool Touching() const { return m_bTouching; }
  POINT PenPosition() const { return m_ptPen; }
  float VisibleFraction() const { return m_fVisibleFraction; }
  float ThumbLength() const { return m_fThumbLength; }

  // ---- IScrollHost ----
  void ActivateRow(int nRow) override;
  void Repaint() override;

 private:
  void ApplyLayout(int nRowCount);
  BOOL InListArea(int x, int y) const;
  void PenDown(int x, int y);
  void PenMove(int x, int y);
  void PenUp(int x, int y);
  // Releases the list's capture and clears the gesture's flags.
  void EndGesture();
  // The row under the last pen position; -1 above the first row or past the last.
  int RowAtPen() const;
  void Post(UINT uMsg, WPARAM wParam);

  CKineticScroller m_scroller;
  HWND m_hWndParent = nullptr;
  LPARAM m_lPostValue = 0;
  RECT m_rcList = {0, 0, 0, 0};
  RECT m_rcMarker = {0, 0, 0, 0};
  int m_nRowHeight = 1;
  BOOL m_bLandscape = FALSE;
  BOOL m_bScrollingEnabled = FALSE;
  BOOL m_bSwipeEnabled = FALSE;
  bool m_bCaptured = false;
  bool m_bTouching = false;
  bool m_bSwipePending = false;
  POINT m_ptPen = {0, 0};
  POINT m_ptPress = {0, 0};
  int m_nSavedSelection = 0;
  float m_fVisibleFraction = 0.0f;
  float m_fThumbLength = 0.0f;
};
