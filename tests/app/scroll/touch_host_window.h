// A stand-in for the main window as the message list's touch side sees it: a window that
// forwards pen, key and timer messages to a CListTouch the way the main window does, and
// records what the list posts back (row taps, swipes, delete taps) in the order they arrive.
#pragma once

#include <vector>

#include "app/resources/ui_messages.h"
#include "app/scroll/list_touch.h"
#include "platform/gdi/gdi.h"
#include "platform/win/window_impl.h"

struct PostedMessage {
  UINT uMsg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const PostedMessage& o) const {
    return uMsg == o.uMsg && wParam == o.wParam && lParam == o.lParam;
  }
};

class CTouchHostWindow : public CWindowImpl<CTouchHostWindow> {
 public:
  ~CTouchHostWindow() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  }

  static LPCWSTR ClassName() { return L"MorvaneTouchHost"; }
  HWND Create(const RECT& rcWindow) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CTouchHostWindow::WindowProc;
    wc.lpszClassName = ClassName();
    RegisterClassW(&wc);
    return CreateWindowExW(0, ClassName(), L"Touch host", WS_VISIBLE | WS_POPUP, rcWindow.left,
                           rcWindow.top, rcWindow.right - rcWindow.left,
                           rcWindow.bottom - rcWindow.top, nullptr, nullptr, nullptr, this);
  }

  CListTouch touch;
  std::vector<PostedMessage> posted;
  int nOtherTicks = 0;  // timer ticks that are not the list's

  BEGIN_MESSAGE_MAP(CTouchHostWindow)
  MESSAGE_HANDLER(WM_PAINT, CTouchHostWindow::OnPaint)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CTouchHostWindow::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CTouchHostWindow::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CTouchHostWindow::OnPen)
  MESSAGE_HANDLER(WM_KEYDOWN, CTouchHostWindow::OnKey)
  MESSAGE_HANDLER(WM_KEYUP, CTouchHostWindow::OnKey)
  MESSAGE_HANDLER(WM_TIMER, CTouchHostWindow::OnTimer)
  MESSAGE_HANDLER(UM_ROW_TAPPED, CTouchHostWindow::OnPosted)
  MESSAGE_HANDLER(UM_SWIPE, CTouchHostWindow::OnPosted)
  MESSAGE_HANDLER(UM_DELETE_TAPPED, CTouchHostWindow::OnPosted)
  END_MESSAGE_MAP()

 private:
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
    PAINTSTRUCT ps = {};
    BeginPaint(m_hWnd, &ps);
    EndPaint(m_hWnd, &ps);
    return 0;
  }
  LRESULT OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&) {
    touch.OnPen(uMsg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
  }
  LRESULT OnKey(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
    touch.OnKey(uMsg, static_cast<UINT>(wParam));
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
  }
  LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&) {
    if (wParam < ID_TIMER_BOUNCE_TOP || wParam > ID_TIMER_REVEAL_TOP) ++nOtherTicks;
    touch.OnScrollTimer(static_cast<UINT_PTR>(wParam));
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
  }
  LRESULT OnPosted(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    posted.push_back({uMsg, wParam, lParam});
    return 1;
  }
};
