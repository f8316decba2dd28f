/*
 * Shows the kinetic scroller at work in a plain window of coloured bands. Pen, key and timer
 * messages go to m_scroller, which holds offset, selection and press state and calls back through
 * IScrollHost. The callbacks record activations, invalidate the window and pass the event on to
 * the observer. OnPaint then draws from the scroller's current state, so the window keeps no
 * scroll position of its own.
 */
#include "app/scroll/demo/scroll_demo_list.h"

#include "platform/gdi/gdi.h"

namespace {

const COLORREF kRowColours[] = {RGB(255, 255, 255), RGB(224, 224, 224)};
const COLORREF kSelectedColour = RGB(40, 90, 200);
const COLORREF kPressedColour = RGB(10, 40, 120);

void FillColour(HDC hdc, const RECT& rc, COLORREF colour) {
  HBRUSH hBrush = CreateSolidBrush(colour);
  FillRect(hdc, &rc, hBrush);
  DeleteObject(hBrush);
}

}  // namespace

CScrollDemoList::CScrollDemoList(const ScrollHostParams& params, const ScrollDemoLayout& layout)
    : m_scroller(params, this), m_layout(layout) {
  m_scroller.SetScrollingEnabled(TRUE);
}

CScrollDemoList::~CScrollDemoList() {
  // Destroying the window here lets OnDestroy run while m_scroller still exists.
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

HWND CScrollDemoList::Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CScrollDemoList::WindowProc;
  wc.hInstance = hInstance;
  wc.lpszClassName = ClassName();
  // For a second list the class exists already and this call fails; the result is not needed,
  // since the window is created by class name.
  RegisterClassW(&wc);
  const DWORD dwStyle = WS_VISIBLE | (hWndParent != nullptr ? WS_CHILD : WS_POPUP);
  return CreateWindowExW(0, ClassName(), L"Scroll demo", dwStyle, rcWindow.left, rcWindow.top,
                         rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top, hWndParent,
                         nullptr, hInstance, this);
}

void CScrollDemoList::ActivateRow(int nRow) {
  m_activated.push_back(nRow);
  if (m_hWndNotify != nullptr) PostMessageW(m_hWndNotify, UM_DEMO_ROW_ACTIVATED, nRow, 0);
  if (m_pObserver != nullptr) m_pObserver->ActivateRow(nRow);
}

void CScrollDemoList::Repaint() {
  // No background erase is needed, because OnPaint fills the whole client area first; this avoids
  // flicker.
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
  if (m_pObserver != nullptr) m_pObserver->Repaint();
}

BOOL CScrollDemoList::PressExpander(int nRow, int x) {
  return m_pObserver != nullptr && m_pObserver->PressExpander(nRow, x);
}

void CScrollDemoList::LayOut() {
  RECT rcClient = {};
  GetClientRect(m_hWnd, &rcClient);
  // The rows get what is left below nListTop: a client height of 320 with a list top of 40 gives a
  // view of 280.
  const int nViewHeight = rcClient.bottom - rcClient.top - m_layout.nListTop;
  m_scroller.SetLayout(m_layout.nRowHeight, m_layout.nRowCount, nViewHeight, m_layout.nListTop,
                       m_layout.bLandscape);
  // Each layout goes back to the first row, so a resize also gives up the scroll position.
  m_scroller.ResetToTop();
}

LRESULT CScrollDemoList::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  // The scroller gets its window before LayOut makes the first calls that may concern it.
  m_scroller.SetHostWindow(m_hWnd);
  LayOut();
  return 0;
}

LRESULT CScrollDemoList::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
  LayOut();
  Repaint();
  return 0;
}

LRESULT CScrollDemoList::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  PAINTSTRUCT ps = {};
  HDC hdc = BeginPaint(m_hWnd, &ps);
  RECT rcClient = {};
  GetClientRect(m_hWnd, &rcClient);
  FillColour(hdc, rcClient, kRowColours[0]);
  const CKineticScroller& s = m_scroller;
  for (int i = 0; i < s.RowCount(); ++i) {
    // With list top 40, row height 50 and offset -120, row 3 starts at 40 + 150 - 120 = 70. Row 1
    // would end at 20, above the list top, and is skipped. Only the offset is truncated, so the
    // rows shift together and no gaps open between them.
    const int nTop = s.ListTop() + i * s.RowHeight() + static_cast<int>(s.offset);
    if (nTop >= rcClient.bottom || nTop + s.RowHeight() <= s.ListTop()) continue;
    RECT rcRow = {rcClient.left, nTop, rcClient.right, nTop + s.RowHeight()};
    COLORREF colour = kRowColours[i % 2];
    if (i == s.selection) colour = (s.tapPending || s.keyHeld) ? kPressedColour : kSelectedColour;
    FillColour(hdc, rcRow, colour);
  }
  EndPaint(m_hWnd, &ps);
  return 0;
}

LRESULT CScrollDemoList::OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&) {
  // These macros keep the sign: while the window has the capture, a pen dragged past its left or
  // top edge gives negative coordinates.
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  if (uMsg == WM_LBUTTONDOWN) {
    m_scroller.PenDown(x, y);
  } else if (uMsg == WM_LBUTTONUP) {
    m_scroller.PenUp(x, y);
  } else if (GetCapture() == m_hWnd) {
    // Moves without a press are the pen hovering, not a drag.
    m_scroller.PenMove(x, y);
  }
  return 0;
}

LRESULT CScrollDemoList::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_scroller.KeyDown(static_cast<UINT>(wParam));
  return 0;
}

LRESULT CScrollDemoList::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_scroller.KeyUp(static_cast<UINT>(wParam));
  return 0;
}

LRESULT CScrollDemoList::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // The engine repaints after each of its ticks.
  bHandled = m_scroller.OnTimer(static_cast<UINT_PTR>(wParam));
  return 0;
}

LRESULT CScrollDemoList::OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&) {
  // The low word holds the activation state; the high word tells whether the window is minimized
  // and must be left out of the test.
  if (LOWORD(wParam) != WA_INACTIVE) {
    m_scroller.Settle();
    Repaint();
  }
  return 0;
}

LRESULT CScrollDemoList::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
  // Stops the scroller while the window handle still exists, so that no animation goes on for a
  // destroyed window.
  m_scroller.StopAll();
  if (m_bQuitOnDestroy) PostQuitMessage(0);
  return 0;
}
