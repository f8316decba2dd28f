#include "app/controls/account_dropdown.h"

#include <cwchar>

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "app/skin/screen_layout.h"
#include "platform/sys/systime.h"

namespace {

// The row's text lies between these insets from the row's edges.
constexpr int kTextLeftInset = 26;
constexpr int kTextRightInset = 5;
// Between the title and the unread count.
constexpr int kCountGap = 4;
// Unread counts are drawn in blue, as on the account page; white on the selected row.
constexpr COLORREF kCountColour = RGB(0, 0, 255);
constexpr int kCountChars = 32;

}  // namespace

CAccountDropDown::CAccountDropDown()
    : m_pRows(&GetInboxContext().accountRows), m_scroller(AccountDropdownScrollParams(), this) {}

CAccountDropDown::~CAccountDropDown() {
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

// ---- Placement ------------------------------------------------------------------------------

RECT CAccountDropDown::WindowRectFor(BOOL bLandscape, int nAccountRows) {
  const CGeometryTable geometry;
  RECT rc = geometry.Get(GEO_ACCOUNT_DROPDOWN_ANCHOR, 0, bLandscape);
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

HWND CAccountDropDown::Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CAccountDropDown::WindowProc;
  wc.hInstance = hInstance;
  wc.lpszClassName = ClassName();
  RegisterClassW(&wc);  // 0 when the class exists already, which is as good
  HWND hWnd = CreateWindowExW(DROPDOWN_WINDOW_EX_STYLE, ClassName(), L"", DROPDOWN_WINDOW_STYLE,
                              rcWindow.left, rcWindow.top, rcWindow.right - rcWindow.left,
                              rcWindow.bottom - rcWindow.top, hWndParent, nullptr, hInstance, this);
  if (hWnd != nullptr) SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return hWnd;
}

BOOL CAccountDropDown::Open(HWND hWndParent, HINSTANCE hInstance) {
  const RECT rc = WindowRectNow(DropdownScreenIsLandscape());
  const BOOL bExisted = m_hWnd != nullptr;
  if (!bExisted) {
    if (Create(hWndParent, rc, hInstance) == nullptr) return FALSE;
  } else {
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  }
  LayOut();
  SetFocus(m_hWnd);
  ShowWindow(m_hWnd, SW_SHOW);
  if (bExisted) InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

void CAccountDropDown::Hide() {
  if (m_hWnd != nullptr) ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CAccountDropDown::IsOpen() const {
  return m_hWnd != nullptr && IsWindowVisible(m_hWnd);
}

// ---- Layout ---------------------------------------------------------------------------------

int CAccountDropDown::ListedRows() const {
  const int nRows = static_cast<int>(m_pRows->size()) - 1;
  return nRows > 0 ? nRows : 0;
}

void CAccountDropDown::ApplyLayout() {
  m_bLandscape = DropdownScreenIsLandscape();
  RECT rcClient = {0, 0, 0, 0};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rcClient);
  m_scroller.SetLayout(DropdownRowHeight(m_bLandscape), ListedRows(),
                       rcClient.bottom - rcClient.top, 0, m_bLandscape);
}

void CAccountDropDown::LayOut() {
  ApplyLayout();
  m_scroller.selection = GetInboxContext().nAccountIndex;
  m_scroller.ResetToTop();
}

// ---- Engine callbacks -----------------------------------------------------------------------

void CAccountDropDown::Repaint() {
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CAccountDropDown::ActivateRow(int nRow) {
  CInboxContext& context = GetInboxContext();
  // Above the first row (the list pulled past its top), or the account shown already: the
  // dropdown stays open.
  if (nRow < 0 || nRow >= ListedRows() || nRow == context.nAccountIndex) return;
  context.nAccountIndex = nRow;
  Hide();
  Sleep(DROPDOWN_PICK_PAUSE_MS);
  HWND hWndParent = m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr;
  if (hWndParent != nullptr) SendMessageW(hWndParent, UM_ACCOUNT_PICKED, nRow, 0);
}

// ---- Messages -------------------------------------------------------------------------------

LRESULT CAccountDropDown::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  m_scroller.SetHostWindow(m_hWnd);
  m_hFont = CreateDropdownFont();
  LayOut();
  LoadSkinImages(m_images, DropdownImageNames, SKIN_FOLDER);
  return 0;
}

LRESULT CAccountDropDown::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
  ApplyLayout();
  Repaint();
  return 0;
}

void CAccountDropDown::PaintRows(HDC hdc, const RECT& rcArea) {
  if (m_pRows->empty()) return;
  // The account rows may have been rebuilt since the last layout (a store added or removed).
  const int nRows = ListedRows();
  if (nRows != m_scroller.RowCount()) m_scroller.SetRowCount(nRows);
  const CKineticScroller& s = m_scroller;
  const int h = s.RowHeight();
  const int nViewHeight = rcArea.bottom - rcArea.top;
  const BOOL bBar = nRows > DropdownRowLimit(m_bLandscape);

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

    RECT rcText = {rcRow.left + kTextLeftInset, rcRow.top, rcRow.right - kTextRightInset,
                   rcRow.bottom};
    if (row.nCount > 0) {
      WCHAR szCount[kCountChars];
      const int n = swprintf(szCount, kCountChars, L"( %d )", static_cast<int>(row.nCount));
      SIZE size = {0, 0};
      if (n > 0 && GetTextExtentPoint32W(hdc, szCount, n, &size)) {
        RECT rcCount = {rcText.right - size.cx, rcText.top, rcText.right, rcText.bottom};
        if (rcCount.left < rcText.left) rcCount.left = rcText.left;
        SetTextColor(hdc, bSelected ? RGB(255, 255, 255) : kCountColour);
        DrawTextW(hdc, szCount, n, &rcCount, DROPDOWN_TEXT_FORMAT);
        rcText.right = rcCount.left - kCountGap;
      }
    }
    SetTextColor(hdc, DropdownRowTextColour(bSelected));
    DrawTextW(hdc, row.strTitle.c_str(), -1, &rcText, DROPDOWN_TEXT_FORMAT);

    DrawDropdownRowEdge(m_images, hdc, rcRow, i == 0, i == nRows - 1, m_bLandscape);
  }
  DrawDropdownScrollBar(m_images, hdc, m_bLandscape, rcArea.right, nRows, s.offset);
}

LRESULT CAccountDropDown::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  PAINTSTRUCT ps = {};
  HDC hdcWindow = BeginPaint(m_hWnd, &ps);
  m_bLandscape = DropdownScreenIsLandscape();
  RECT rcArea = {0, 0, 0, 0};
  GetClientRect(m_hWnd, &rcArea);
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
  EndPaint(m_hWnd, &ps);
  return 0;
}

LRESULT CAccountDropDown::OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  if (uMsg == WM_LBUTTONDOWN) {
    m_scroller.PenDown(x, y);
  } else if (uMsg == WM_LBUTTONUP) {
    if (GetCapture() == m_hWnd) m_scroller.PenUp(x, y);
  } else if (GetCapture() == m_hWnd) {
    // Moves without a press are the pen hovering, not a drag.
    m_scroller.PenMove(x, y);
  }
  return 0;
}

LRESULT CAccountDropDown::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_scroller.KeyDown(static_cast<UINT>(wParam));
  return 0;
}

LRESULT CAccountDropDown::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_scroller.KeyUp(static_cast<UINT>(wParam));
  return 0;
}

LRESULT CAccountDropDown::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // The engine repaints after each of its ticks.
  bHandled = m_scroller.OnTimer(static_cast<UINT_PTR>(wParam));
  return 0;
}

LRESULT CAccountDropDown::OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (LOWORD(wParam) != WA_INACTIVE) {
    m_scroller.Settle();
    Repaint();
  }
  return 0;
}

LRESULT CAccountDropDown::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
  m_scroller.StopAll();
  m_images.Clear();
  m_canvas.Release();
  DeleteDropdownFont(m_hFont);
  m_hFont = nullptr;
  return 0;
}
