// The window both title-area dropdowns are: a hidden child put above its siblings, its rows
// scrolled by the kinetic engine (pen, keys and timers go to the engine), painted through an
// off-screen canvas in the row font, settled again whenever it is activated. The dropdown
// itself names its rows (RowsNow), its place (PlaceNow), its refresh before a show (LayOut)
// and draws its rows (PaintRows).
#pragma once

#include "app/controls/dropdown_look.h"
#include "app/scroll/kinetic_scroller.h"
#include "platform/win/window_impl.h"

template <class T>
class CDropDownWindow : public CWindowImpl<T>, public IScrollHost {
 public:
  CDropDownWindow(const CDropDownWindow&) = delete;
  CDropDownWindow& operator=(const CDropDownWindow&) = delete;

  // The window, a hidden child of hWndParent at rcWindow (owner's client coordinates), put
  // above its siblings.
  HWND Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance);
  // The owner's opening: creates the window at its place or moves it there, lays the rows
  // out, shows it and gives it the focus.
  BOOL Open(HWND hWndParent, HINSTANCE hInstance);
  void Hide();
  BOOL IsOpen() const;

  // The refresh before every show and at a relayout: orientation, rows, selection, every
  // animation stopped, back at the top.
  virtual void LayOut() = 0;
  int RowCount() const { return m_scroller.RowCount(); }

  CKineticScroller& Scroller() { return m_scroller; }
  const CKineticScroller& Scroller() const { return m_scroller; }
  const SkinImageList& Images() const { return m_images; }

  // IScrollHost
  void Repaint() override;

  BEGIN_MESSAGE_MAP(T)
  MESSAGE_HANDLER(WM_CREATE, CDropDownWindow::OnCreate)
  MESSAGE_HANDLER(WM_SIZE, CDropDownWindow::OnSize)
  MESSAGE_HANDLER(WM_PAINT, CDropDownWindow::OnPaint)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CDropDownWindow::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CDropDownWindow::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CDropDownWindow::OnPen)
  MESSAGE_HANDLER(WM_KEYDOWN, CDropDownWindow::OnKeyDown)
  MESSAGE_HANDLER(WM_KEYUP, CDropDownWindow::OnKeyUp)
  MESSAGE_HANDLER(WM_TIMER, CDropDownWindow::OnTimer)
  MESSAGE_HANDLER(WM_ACTIVATE, CDropDownWindow::OnActivate)
  MESSAGE_HANDLER(WM_DESTROY, CDropDownWindow::OnDestroy)
  END_MESSAGE_MAP()

 protected:
  explicit CDropDownWindow(const ScrollHostParams& params) : m_scroller(params, this) {}
  // The dropdown destroys its window in its own destructor, while all of it still exists.
  ~CDropDownWindow() = default;

  // Rows the dropdown lists now.
  virtual int RowsNow() const = 0;
  // Its place in the owner's client area now.
  virtual RECT PlaceNow() const = 0;
  // Draws the rows into hdc over rcArea (the client area); font and transparent text are set.
  virtual void PaintRows(HDC hdc, const RECT& rcArea) = 0;

  // rcPlace cut at the bottom of the owner's client area: on a 240 x 320 screen the
  // tallest dropdown would reach below the window, and its last row could never be seen.
  static RECT FitInOwner(RECT rcPlace, HWND hWndOwner);
  // Orientation, row pitch, RowsNow() and the client height to the engine.
  void ApplyLayout();
  // The same for nRows rows in the orientation known already.
  void SetScrollerLayout(int nRows);
  // RowsNow(), given to the engine first when the rows changed since the last layout.
  int SyncRowCount();

  CKineticScroller m_scroller;
  BOOL m_bLandscape = FALSE;
  HFONT m_hFont = nullptr;
  SkinImageList m_images;
  CDropdownCanvas m_canvas;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&);
  LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&);
  LRESULT OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&);
  LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
  LRESULT OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
};

// ---- Placement ------------------------------------------------------------------------------

template <class T>
HWND CDropDownWindow<T>::Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CDropDownWindow::WindowProc;
  wc.hInstance = hInstance;
  wc.lpszClassName = T::ClassName();
  RegisterClassW(&wc);  // 0 when the class exists already, which is as good
  HWND hWnd = CreateWindowExW(DROPDOWN_WINDOW_EX_STYLE, T::ClassName(), L"", DROPDOWN_WINDOW_STYLE,
                              rcWindow.left, rcWindow.top, rcWindow.right - rcWindow.left,
                              rcWindow.bottom - rcWindow.top, hWndParent, nullptr, hInstance,
                              static_cast<T*>(this));
  if (hWnd != nullptr) SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return hWnd;
}

template <class T>
RECT CDropDownWindow<T>::FitInOwner(RECT rcPlace, HWND hWndOwner) {
  RECT rcOwner = {0, 0, 0, 0};
  if (hWndOwner == nullptr || !GetClientRect(hWndOwner, &rcOwner)) return rcPlace;
  if (rcOwner.bottom > rcPlace.top && rcPlace.bottom > rcOwner.bottom)
    rcPlace.bottom = rcOwner.bottom;
  return rcPlace;
}

template <class T>
BOOL CDropDownWindow<T>::Open(HWND hWndParent, HINSTANCE hInstance) {
  const RECT rc = FitInOwner(PlaceNow(), hWndParent);
  if (this->m_hWnd == nullptr) {
    if (Create(hWndParent, rc, hInstance) == nullptr) return FALSE;
  } else {
    SetWindowPos(this->m_hWnd, HWND_TOPMOST, rc.left, rc.top, rc.right - rc.left,
                 rc.bottom - rc.top, 0);
  }
  LayOut();
  SetFocus(this->m_hWnd);
  ShowWindow(this->m_hWnd, SW_SHOW);
  InvalidateRect(this->m_hWnd, nullptr, FALSE);
  return TRUE;
}

template <class T>
void CDropDownWindow<T>::Hide() {
  if (this->m_hWnd != nullptr) ShowWindow(this->m_hWnd, SW_HIDE);
}

template <class T>
BOOL CDropDownWindow<T>::IsOpen() const {
  return this->m_hWnd != nullptr && IsWindowVisible(this->m_hWnd);
}

// ---- Layout ---------------------------------------------------------------------------------

template <class T>
void CDropDownWindow<T>::ApplyLayout() {
  m_bLandscape = DropdownScreenIsLandscape();
  SetScrollerLayout(RowsNow());
}

template <class T>
void CDropDownWindow<T>::SetScrollerLayout(int nRows) {
  RECT rcClient = {0, 0, 0, 0};
  if (this->m_hWnd != nullptr) GetClientRect(this->m_hWnd, &rcClient);
  m_scroller.SetLayout(DropdownRowHeight(m_bLandscape), nRows, rcClient.bottom - rcClient.top, 0,
                       m_bLandscape);
}

template <class T>
int CDropDownWindow<T>::SyncRowCount() {
  const int nRows = RowsNow();
  if (nRows != m_scroller.RowCount()) m_scroller.SetRowCount(nRows);
  return nRows;
}

template <class T>
void CDropDownWindow<T>::Repaint() {
  if (this->m_hWnd != nullptr) InvalidateRect(this->m_hWnd, nullptr, FALSE);
}

// ---- Messages -------------------------------------------------------------------------------

template <class T>
LRESULT CDropDownWindow<T>::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  m_scroller.SetHostWindow(this->m_hWnd);
  m_hFont = CreateDropdownFont();
  LayOut();
  LoadSkinImages(m_images, DropdownImageNames, SKIN_FOLDER);
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
  ApplyLayout();
  Repaint();
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  HWND hWnd = this->m_hWnd;
  PAINTSTRUCT ps = {};
  HDC hdcWindow = BeginPaint(hWnd, &ps);
  m_bLandscape = DropdownScreenIsLandscape();
  RECT rcArea = {0, 0, 0, 0};
  GetClientRect(hWnd, &rcArea);
  HDC hdc = m_canvas.Prepare(hdcWindow, rcArea.right, rcArea.bottom);
  if (hdc != nullptr) {
    FillRect(hdc, &rcArea, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int nOldMode = SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ hOldFont = SelectObject(hdc, m_hFont);
    PaintRows(hdc, rcArea);
    SelectObject(hdc, hOldFont);
    SetBkMode(hdc, nOldMode);
    BitBlt(hdcWindow, 0, 0, rcArea.right, rcArea.bottom, hdc, 0, 0, SRCCOPY);
  }
  EndPaint(hWnd, &ps);
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  if (uMsg == WM_LBUTTONDOWN) {
    m_scroller.PenDown(x, y);
  } else if (uMsg == WM_LBUTTONUP) {
    if (GetCapture() == this->m_hWnd) m_scroller.PenUp(x, y);
  } else if (GetCapture() == this->m_hWnd) {
    // Moves without a press are the pen hovering, not a drag.
    m_scroller.PenMove(x, y);
  }
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_scroller.KeyDown(static_cast<UINT>(wParam));
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_scroller.KeyUp(static_cast<UINT>(wParam));
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // The engine repaints after each of its ticks.
  bHandled = m_scroller.OnTimer(static_cast<UINT_PTR>(wParam));
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (LOWORD(wParam) != WA_INACTIVE) {
    m_scroller.Settle();
    Repaint();
  }
  return 0;
}

template <class T>
LRESULT CDropDownWindow<T>::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
  m_scroller.StopAll();
  m_images.Clear();
  m_canvas.Release();
  DeleteDropdownFont(m_hFont);
  m_hFont = nullptr;
  return 0;
}
