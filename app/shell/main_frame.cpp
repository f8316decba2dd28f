/*
 * Hosts the main window as the frame's single client view. Create sends WM_CREATE, whose handler
 * creates the view and registers the frame with the message loop; from then on the handlers pass
 * size, focus, activation and private messages to the view through m_hWndClient. They test it for
 * null because messages can arrive before the view exists or after OnDestroy clears it.
 */
#include "app/shell/main_frame.h"

#include "app/resources/resource_ids.h"
#include "platform/gdi/gdi.h"
#include "platform/win/resource.h"

HWND CMainFrame::Create(HINSTANCE hInstance, const std::wstring& strInstanceName) {
  m_hInstance = hInstance;
  WNDCLASSW wc = {};
  if (!GetClassInfoW(hInstance, strInstanceName.c_str(), &wc)) {
    wc.style = 0;
    wc.lpfnWndProc = &CMainFrame::WindowProc;
    wc.hInstance = hInstance;
    wc.hIcon = static_cast<HICON>(
        LoadImageW(hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = strInstanceName.c_str();
    // A failed registration is acceptable if the class exists by now; only a class that is still
    // missing ends the creation.
    if (!RegisterClassW(&wc) && !GetClassInfoW(hInstance, strInstanceName.c_str(), &wc))
      return nullptr;
  }
  WCHAR title[FRAME_TITLE_CHARS] = {0};
  LoadStringW(hInstance, IDS_APP_NAME, title, FRAME_TITLE_CHARS);
  // Neither WS_CHILD nor WS_POPUP is set, which OnDestroy relies on to recognise a top-level
  // frame. The last argument hands this object to the window procedure.
  return CreateWindowExW(0, strInstanceName.c_str(), title, WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                         nullptr, hInstance, this);
}

void CMainFrame::LoadAccelerators(HINSTANCE hInstance) {
  m_hAccel = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// Accelerators go first; the view sees only messages that were not translated into a command.
BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
  if (m_hAccel != nullptr && m_hWnd != nullptr && TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg))
    return TRUE;
  return m_view.PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OnIdle(int) {
  return FALSE;
}

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  m_view.SetCommandLine(m_strCommandLine);
  m_hWndClient = m_view.Create(m_hWnd, m_hInstance);
  // The view's creation may have activated the frame (its menu bars, its first load) before
  // the frame knew its client: the focus belongs to the view.
  if (m_hWndClient != nullptr && GetFocus() == m_hWnd) SetFocus(m_hWndClient);
  CMessageLoop* pLoop = _Module.GetMessageLoop();
  if (pLoop != nullptr) {
    // Pairs with the removals in OnDestroy; without them the loop would keep pointers to a dead
    // frame.
    pLoop->AddMessageFilter(this);
    pLoop->AddIdleHandler(this);
  }
  return 0;
}

LRESULT CMainFrame::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  switch (LOWORD(wParam)) {
    case ID_APP_CLOSE:
    case ID_APP_EXIT:
      // Posting lets this handler return before the close begins.
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return 0;
    // These commands are swallowed: they count as handled but do nothing.
    case ID_FILE_NEW:
    case ID_APP_HELP_FINDER:
    case ID_APP_NOOP_59283:
      return 0;
    default:
      bHandled = FALSE;
      return 0;
  }
}

LRESULT CMainFrame::OnStartRequest(UINT, WPARAM, LPARAM lParam, BOOL&) {
  m_view.HandleStartRequest(CMainWindow::StartRequestText(lParam));
  return 0;
}

// Posts rather than sends, so the sender does not wait for the view. lParam is dropped and arrives
// as 0.
LRESULT CMainFrame::OnForwardToView(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
  if (m_hWndClient != nullptr) PostMessageW(m_hWndClient, uMsg, wParam, 0);
  return 0;
}

LRESULT CMainFrame::OnSize(UINT, WPARAM wParam, LPARAM, BOOL&) {
  // A minimised frame has an empty client area, and following it would shrink the view to nothing.
  if (wParam != SIZE_MINIMIZED && m_hWndClient != nullptr) {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    SetWindowPos(m_hWndClient, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

LRESULT CMainFrame::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&) {
  if (m_hWndClient != nullptr) SetFocus(m_hWndClient);
  return 0;
}

// The main window's activation handling relies on WM_ACTIVATE, which only top-level
// windows receive: pass it on.
LRESULT CMainFrame::OnActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (m_hWndClient != nullptr) SendMessageW(m_hWndClient, uMsg, wParam, lParam);
  // Default processing must still run: it gives the frame the focus on activation, which
  // OnSetFocus then moves to the view.
  bHandled = FALSE;
  return 0;
}

LRESULT CMainFrame::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // The view covers the client area, so claiming the erase avoids flicker; before it exists, the
  // class brush paints the background.
  if (m_hWndClient != nullptr) return 1;
  bHandled = FALSE;
  return 0;
}

LRESULT CMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  CMessageLoop* pLoop = _Module.GetMessageLoop();
  if (pLoop != nullptr) {
    pLoop->RemoveMessageFilter(this);
    pLoop->RemoveIdleHandler(this);
  }
  LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
  // Ends the message loop with exit code 1.
  if ((style & (WS_CHILD | WS_POPUP)) == 0) PostQuitMessage(1);
  // WM_DESTROY reaches a parent before its children, so clearing the handle stops further
  // forwarding to a view about to be destroyed.
  m_hWndClient = nullptr;
  bHandled = FALSE;
  return 0;
}
