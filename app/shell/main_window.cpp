#include "app/shell/main_window.h"

#include "app/resources/menus.h"
#include "app/resources/resource_ids.h"
#include "app/shell/message_loop.h"
#include "app/shell/shared_fonts.h"
#include "platform/sys/module.h"
#include "platform/win/resource.h"
#include "platform/win/softkey.h"

namespace {

// The texts the window keeps from its construction on.
const UINT kTextIds[] = {IDS_MESSAGES,
                         IDS_OUTLOOK_EMAIL,
                         IDS_UNREAD,
                         IDS_ITEMS,
                         IDS_SELECT_ACCOUNT,
                         IDS_CLEAR,
                         IDS_MARK_AS_READ,
                         IDS_MARK_AS_UNREAD,
                         IDS_COPY_TO_PHONE,
                         IDS_CONVERSATION_MODE,
                         IDS_ENABLE_CONVERSATION_MODE,
                         IDS_DISABLE_CONVERSATION_MODE,
                         IDS_REBOOT_TO_ENABLE,
                         IDS_REBOOT_TO_DISABLE,
                         IDS_DELETE_MODE};

const std::wstring kNoText;

ScreenLayout CurrentScreenLayout() {
  return ScreenLayoutForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace

CMainWindow::CMainWindow() {
  LoadTexts();
}

CMainWindow::~CMainWindow() {
  if (m_hMmsLibrary != nullptr) FreeLibrary(m_hMmsLibrary);
}

void CMainWindow::LoadTexts() {
  // The window is constructed with the frame, after the module knows the instance.
  HINSTANCE hInstance = _Module.GetInstance();
  for (UINT id : kTextIds) {
    WCHAR buffer[MAIN_WINDOW_TEXT_CHARS] = {0};
    LoadStringW(hInstance, id, buffer, MAIN_WINDOW_TEXT_CHARS);
    m_texts.push_back(LoadedText{id, buffer});
  }
}

const std::wstring& CMainWindow::Text(UINT id) const {
  for (const LoadedText& text : m_texts)
    if (text.id == id) return text.str;
  return kNoText;
}

HWND CMainWindow::Create(HWND hWndParent, HINSTANCE hInstance) {
  m_hInstance = hInstance;

  WNDCLASSW wc = {};
  if (!GetClassInfoW(hInstance, ClassName(), &wc)) {
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &CMainWindow::WindowProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = ClassName();
    RegisterClassW(&wc);
  }
  return CreateWindowExW(
      0, ClassName(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CW_USEDEFAULT,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hWndParent, nullptr, hInstance, this);
}

BOOL CMainWindow::PreTranslateMessage(MSG*) {
  return FALSE;
}

void CMainWindow::HandleStartRequest(const std::wstring& strRequest) {
  m_strLastStartRequest = strRequest;
}

HWND CMainWindow::CreateMenuBar(UINT nMenuId) {
  SHMENUBARINFO mbi = {};
  mbi.cbSize = sizeof(mbi);
  mbi.hwndParent = m_hWnd;
  mbi.dwFlags = SHCMBF_HIDESIPBUTTON | SHCMBF_HMENU;
  mbi.nToolBarId = nMenuId;
  mbi.hInstRes = m_hInstance;
  return SHCreateMenuBar(&mbi) ? mbi.hwndMB : nullptr;
}

LRESULT CMainWindow::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  m_layout = CurrentScreenLayout();

  m_hMainBar = CreateMenuBar(IDR_MAIN_BAR);
  m_hAccountBar = CreateMenuBar(IDR_ACCOUNT_BAR);
  m_hDeleteModeBar = CreateMenuBar(IDR_DELETE_MODE_BAR);
  if (m_hMainBar != nullptr) ShowWindow(m_hMainBar, SW_SHOW);

  LoadSkinImages(m_images, MainWindowImageNames, SKIN_FOLDER);
  CreateSharedFontTable();

  m_hMmsLibrary = LoadLibraryW(L"mms.dll");
  HandleStartRequest(m_strCommandLine);
  return 0;
}

void CMainWindow::RecreateSurfaces() {
  HDC hdc = ::GetDC(m_hWnd);
  int cx = m_rcClient.right - m_rcClient.left;
  int cy = m_rcClient.bottom - m_rcClient.top;
  COffscreenSurface* surfaces[] = {&m_frameBuffer, &m_snapshot1, &m_snapshot2};
  for (COffscreenSurface* surface : surfaces) {
    // Surfaces not yet recreated keep their old size when a delete fails.
    if (!surface->Destroy()) break;
    surface->Create(hdc, cx, cy);
  }
  ::ReleaseDC(m_hWnd, hdc);
}

LRESULT CMainWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
  m_layout.bLandscape = CurrentScreenLayout().bLandscape;
  GetClientRect(m_hWnd, &m_rcClient);
  RecreateSurfaces();
  return 0;
}

LRESULT CMainWindow::OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&) {
  switch (LOWORD(wParam)) {
    case WA_INACTIVE:
      break;
    case WA_ACTIVE: {
      BOOL handled = TRUE;
      OnSetFocus(WM_SETFOCUS, 0, 0, handled);
      break;
    }
    default:
      break;
  }
  return 0;
}

LRESULT CMainWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}

LRESULT CMainWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  HDC hdcFrame = m_frameBuffer.GetDC();
  if (hdcFrame != nullptr) {
    FillRect(hdcFrame, &m_rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BitBlt(hdc, m_rcClient.left, m_rcClient.top, m_rcClient.right - m_rcClient.left,
           m_rcClient.bottom - m_rcClient.top, hdcFrame, 0, 0, SRCCOPY);
  }
  EndPaint(m_hWnd, &ps);
  return 0;
}

LRESULT CMainWindow::OnSettingChange(UINT, WPARAM, LPARAM, BOOL&) {
  m_layout.bLandscape = CurrentScreenLayout().bLandscape;
  return 0;
}

LRESULT CMainWindow::OnKeyDown(UINT, WPARAM, LPARAM, BOOL&) {
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnKeyUp(UINT, WPARAM, LPARAM, BOOL&) {
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnCommand(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}

LRESULT CMainWindow::OnTimer(UINT, WPARAM, LPARAM, BOOL&) {
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}

LRESULT CMainWindow::OnPen(UINT, WPARAM, LPARAM, BOOL&) {
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnRowTapped(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnSwipe(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnButtonClicked(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnDeleteTapped(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnShowDropdown(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnAccountPicked(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnFolderPicked(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnFolderChosen(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}

LRESULT CMainWindow::OnStartRequest(UINT, WPARAM, LPARAM lParam, BOOL&) {
  HandleStartRequest(StartRequestText(lParam));
  return 0;
}

LRESULT CMainWindow::OnTitleChanged(UINT, WPARAM, LPARAM, BOOL&) {
  RECT rcHeader = GeometryRect(GEO_HEADER);
  InvalidateRect(m_hWnd, &rcHeader, FALSE);
  return 0;
}

LRESULT CMainWindow::OnCountsChanged(UINT, WPARAM, LPARAM, BOOL&) {
  RECT rcStatus = GeometryRect(GEO_STATUS_STRIP);
  InvalidateRect(m_hWnd, &rcStatus, TRUE);
  return 0;
}

LRESULT CMainWindow::OnCloseDropdowns(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnItemsChanged(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnPickFolderRow(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
LRESULT CMainWindow::OnAccountsChanged(UINT, WPARAM, LPARAM, BOOL&) {
  return 0;
}
