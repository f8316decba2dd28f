/*
 * Runs the inbox window: it sets up the menu bars, images, slide and message list, then answers
 * messages for size, focus, painting, keys, pen and timers. Handlers pass input to m_list or
 * m_pSlide and invalidate the window, and OnPaint then composes a new frame. That frame is built
 * in m_frameBuffer, which RecreateSurfaces sizes from m_rcClient, so the client size must be known
 * first. m_nPage and the list's delete mode decide what a key, tap or swipe does. m_layout selects
 * the geometry and must be current before the list and buttons are laid out.
 */
#include "app/shell/main_window.h"

#include "app/resources/menus.h"
#include "app/resources/resource_ids.h"
#include "app/shell/message_loop.h"
#include "app/shell/shared_fonts.h"
#include "platform/sys/module.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/softkey.h"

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

// Text returns a reference, so its answer for an unknown id has to outlive the call.
const std::wstring kNoText;

ScreenLayout CurrentScreenLayout() {
  return ScreenLayoutForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// The client area white but for rcSkip, which the list fills white itself as it paints: the
// frame is the same as with the whole area filled, at one fill of the frame less.
void FillWhiteAround(HDC hdc, const RECT& rcClient, const RECT& rcSkip) {
  HBRUSH hWhite = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT rcInside = {};
  // No overlap, which includes an empty list area, means that nothing can be left out and the
  // whole client area is filled.
  if (!IntersectRect(&rcInside, &rcClient, &rcSkip)) {
    FillRect(hdc, &rcClient, hWhite);
    return;
  }
  // With a client area of 240 x 320 and a list from y 50 to 300 at full width, the bands are 0 to
  // 50 and 300 to 320; the left and right ones have no width and are skipped below.
  const RECT bands[] = {
      {rcClient.left, rcClient.top, rcClient.right, rcInside.top},
      {rcClient.left, rcInside.bottom, rcClient.right, rcClient.bottom},
      {rcClient.left, rcInside.top, rcInside.left, rcInside.bottom},
      {rcInside.right, rcInside.top, rcClient.right, rcInside.bottom},
  };
  for (const RECT& rc : bands)
    if (!IsRectEmpty(&rc)) FillRect(hdc, &rc, hWhite);
}

}  // namespace

CMainWindow::CMainWindow() {
  LoadTexts();
}

// The handle stays null when OnCreate never ran or mms.dll could not be loaded.
CMainWindow::~CMainWindow() {
  if (m_hMmsLibrary != nullptr) FreeLibrary(m_hMmsLibrary);
}

void CMainWindow::LoadTexts() {
  // The window is constructed with the frame, after the module knows the instance.
  HINSTANCE hInstance = _Module.GetInstance();
  for (UINT id : kTextIds) {
    // The zeroed buffer turns a string that fails to load into an empty text; a longer one is cut
    // to 259 characters and the terminator.
    WCHAR buffer[MAIN_WINDOW_TEXT_CHARS] = {0};
    LoadStringW(hInstance, id, buffer, MAIN_WINDOW_TEXT_CHARS);
    m_texts.push_back(LoadedText{id, buffer});
  }
  // The title area's account and count texts are four of these.
  m_accountTexts =
      AccountTexts{Text(IDS_MESSAGES), Text(IDS_OUTLOOK_EMAIL), Text(IDS_UNREAD), Text(IDS_ITEMS)};
}

// The reference points into m_texts. Adding entries after construction could move the strings and
// leave callers with a dangling reference.
const std::wstring& CMainWindow::Text(UINT id) const {
  for (const LoadedText& text : m_texts)
    if (text.id == id) return text.str;
  return kNoText;
}

// CreateWindowExW sends WM_CREATE before it returns, and OnCreate reads m_hInstance, so the
// instance is stored first. The last argument hands this object to the window procedure.
HWND CMainWindow::Create(HWND hWndParent, HINSTANCE hInstance) {
  m_hInstance = hInstance;

  WNDCLASSW wc = {};
  // A class name can be registered only once per instance, so a second window reuses the class
  // that is already there.
  if (!GetClassInfoW(hInstance, ClassName(), &wc)) {
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &CMainWindow::WindowProc;
    wc.hInstance = hInstance;
    // The class brush takes a system colour index plus one, which keeps index 0 distinct from a
    // null brush.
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

// SHCMBF_HMENU makes the shell read nToolBarId as a menu resource instead of a toolbar. The answer
// is null when the bar cannot be created, so callers have to allow for that.
HWND CMainWindow::CreateMenuBar(UINT nMenuId) {
  SHMENUBARINFO mbi = {};
  mbi.cbSize = sizeof(mbi);
  mbi.hwndParent = m_hWnd;
  mbi.dwFlags = SHCMBF_HIDESIPBUTTON | SHCMBF_HMENU;
  mbi.nToolBarId = nMenuId;
  mbi.hInstRes = m_hInstance;
  return SHCreateMenuBar(&mbi) ? mbi.hwndMB : nullptr;
}

// The start request comes last because it may act on the bars, the images and the list, which have
// to exist by then. The slide needs m_hWnd and so cannot be made in the constructor.
LRESULT CMainWindow::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  m_layout = CurrentScreenLayout();

  m_hMainBar = CreateMenuBar(IDR_MAIN_BAR);
  m_hAccountBar = CreateMenuBar(IDR_ACCOUNT_BAR);
  m_hDeleteModeBar = CreateMenuBar(IDR_DELETE_MODE_BAR);
  if (m_hMainBar != nullptr) ShowWindow(m_hMainBar, SW_SHOW);

  LoadSkinImages(m_images, MainWindowImageNames, SKIN_FOLDER);
  CreateSharedFontTable();

  m_pSlide.reset(new CSlideAnimation(m_hWnd));
  m_list.SetInstance(m_hInstance);
  m_list.SetLayoutIndex(m_layout.nLayout);
  m_list.Touch().SetParentWindow(m_hWnd);
  m_list.InitListResources();

  m_hMmsLibrary = LoadLibraryW(L"mms.dll");
  CopyListNames();
  HandleStartRequest(m_strCommandLine);
  return 0;
}

// Gives the frame buffer and the two slide copies the size in m_rcClient, which OnSize has to
// refresh beforehand. A failed delete ends the loop, but the window's DC is still released and the
// list still gets its slide buffers.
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
  m_list.SetSlideBuffers(&m_snapshot1, &m_snapshot2);
}

void CMainWindow::LayOutList() {
  CListTouch& touch = m_list.Touch();
  m_list.SetInstance(m_hInstance);
  touch.SetParentWindow(m_hWnd);
  touch.SetPostValue(0);
  touch.EnableScrolling(TRUE);
  touch.EnableSwipe(TRUE);
  RECT rcList = GeometryRect(GEO_LIST_AREA);
  // On the message page the status strip lies over the bottom of the list area: the list
  // ends above it, or the text of its last row would stay hidden under the strip.
  const RECT rcStrip = GeometryRect(GEO_STATUS_STRIP);
  // A list area from 50 to 300 with the strip's top at 280 now ends at 280. A strip that starts
  // outside the area leaves it as it is, and so does the account page, which has no strip.
  if (m_nPage == 0 && rcStrip.top > rcList.top && rcStrip.top < rcList.bottom)
    rcList.bottom = rcStrip.top;
  touch.SetListArea(rcList);
  touch.SetRowHeight(ListRowHeight(m_layout.nLayout, m_layout.bLandscape));
  m_list.SetLayoutIndex(m_layout.nLayout);
  touch.SetMarkerRect(RowMarkerRect(m_layout.nLayout, m_layout.bLandscape));
  m_list.SetList(TRUE);
}

// The orientation is read first because the list, the buttons and the dropdowns take their
// rectangles from it. The client rectangle has to be read before the surfaces are recreated at its
// size.
LRESULT CMainWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
  m_layout.bLandscape = CurrentScreenLayout().bLandscape;
  LayOutList();
  m_list.SetLandscape(m_layout.bLandscape);
  GetClientRect(m_hWnd, &m_rcClient);
  RecreateSurfaces();
  RebuildAccountAndFolderButtons();
  RebuildNewMessageButton();
  // An open dropdown moves to its place in the new orientation.
  if (m_accountDropDown.m_hWnd != nullptr) {
    m_accountDropDown.LayOut();
    // Posted, not called, so that the dropdown opens after this resize is done. In wParam, 1
    // stands for the account dropdown and 2 for the folder dropdown.
    if (m_accountButton.IsOpen()) PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, 1, 0);
  }
  if (m_folderDropDown.m_hWnd != nullptr) {
    m_folderDropDown.LayOut();
    if (m_folderButton.IsOpen()) PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, 2, 0);
  }
  return 0;
}

LRESULT CMainWindow::OnActivate(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  switch (LOWORD(wParam)) {
    case WA_INACTIVE:
      // The inbox's own windows taking the activation (the delete question itself, a
      // dialog) do not deactivate it: only another program coming to the front does.
      if (!IsInboxWindow(reinterpret_cast<HWND>(lParam))) m_list.DismissConfirmation();
      break;
    case WA_ACTIVE: {
      BOOL handled = TRUE;
      // Called directly so that an open dropdown gets the keyboard back when the inbox is
      // activated again.
      OnSetFocus(WM_SETFOCUS, 0, 0, handled);
      break;
    }
    default:
      break;
  }
  return 0;
}

// GetParent gives the owner for an owned popup, so a dialog of the inbox is traced back to the
// frame or to this window. A null handle, as Windows passes when the other window belongs to
// another program, answers FALSE. The limit of 64 steps guarantees an end.
BOOL CMainWindow::IsInboxWindow(HWND hWnd) const {
  HWND hWndFrame = ::GetParent(m_hWnd);
  // Parents and owners up to a top-level window without one.
  for (int nDepth = 0; hWnd != nullptr && nDepth < 64; ++nDepth) {
    if (hWnd == m_hWnd || hWnd == hWndFrame) return TRUE;
    hWnd = ::GetParent(hWnd);
  }
  return FALSE;
}

// The main window does not keep the focus while a dropdown is open. Code that closes a dropdown
// therefore hides it before it calls SetFocus on this window.
LRESULT CMainWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&) {
  if (m_folderDropDown.IsOpen())
    SetFocus(m_folderDropDown.m_hWnd);
  else if (m_accountDropDown.IsOpen())
    SetFocus(m_accountDropDown.m_hWnd);
  return 0;
}

// BeginPaint and EndPaint run even without a frame buffer; otherwise the update region would stay
// invalid and WM_PAINT would keep coming.
LRESULT CMainWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  HDC hdcFrame = m_frameBuffer.GetDC();
  if (hdcFrame != nullptr) {
    if (m_pSlide->IsSliding()) {
      // The two page copies cover the whole client area: no white fill under them. Rows that
      // the opaque header and strip cover next are not copied.
      RECT rcCopies = m_titleArea.UncoveredRect(hdcFrame, m_hInstance, m_images, m_geometry,
                                                m_layout, m_nPage == 0, m_rcClient);
      m_pSlide->DrawFrame(hdcFrame, m_snapshot1.GetDC(), m_snapshot2.GetDC(), m_rcClient, rcCopies);
    } else {
      FillWhiteAround(hdcFrame, m_rcClient, m_list.Touch().ListArea());
      m_list.SetLandscape(m_layout.bLandscape);
      m_list.PaintList(hdcFrame);
    }
    // Drawn after the rows or page copies, so that the header and strip lie over whatever reaches
    // into their areas.
    DrawTitleArea(hdcFrame);
    if (m_nPage == 0) DrawStatusStrip(hdcFrame);
    BitBlt(hdc, m_rcClient.left, m_rcClient.top, m_rcClient.right - m_rcClient.left,
           m_rcClient.bottom - m_rcClient.top, hdcFrame, 0, 0, SRCCOPY);
  }
  EndPaint(m_hWnd, &ps);
  return 0;
}

// Refreshes only the orientation flag; the list, buttons and surfaces are laid out again in
// OnSize.
LRESULT CMainWindow::OnSettingChange(UINT, WPARAM, LPARAM, BOOL&) {
  m_layout.bLandscape = CurrentScreenLayout().bLandscape;
  return 0;
}

LRESULT CMainWindow::OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
  m_list.OnKey(uMsg, static_cast<UINT>(wParam));
  Repaint();
  return 0;
}

// On the message page, left and right change the account before the list sees the key, so the list
// handles it with the new account current. In delete mode the key goes to the list alone.
LRESULT CMainWindow::OnKeyUp(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
  if (OnMessagePageOutsideDeleteMode()) {
    if (wParam == VK_LEFT) SlideToAccount(FALSE);
    if (wParam == VK_RIGHT) SlideToAccount(TRUE);
  }
  m_list.OnKey(uMsg, static_cast<UINT>(wParam));
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&) {
  // The check runs once per request: its timer is killed on the first tick, and nothing is
  // repainted for it.
  if (wParam == ID_TIMER_SLIDE_FRAME_CHECK) {
    KillTimer(m_hWnd, ID_TIMER_SLIDE_FRAME_CHECK);
    m_slideTrace.OnLastTickChecked();
    return 0;
  }
  // The list's scroll animations stand still while a slide runs.
  if (m_pSlide->IsSliding() || wParam == ID_TIMER_SLIDE) {
    m_pSlide->SlideTick(static_cast<UINT_PTR>(wParam));
    // IsSliding is asked again after the tick, so the trace learns whether this tick ended the
    // slide.
    if (wParam == ID_TIMER_SLIDE && m_slideTrace.OnSlideTick(m_pSlide->IsSliding()))
      SetTimer(m_hWnd, ID_TIMER_SLIDE_FRAME_CHECK, SLIDE_TIMER_PERIOD_MS, nullptr);
  } else {
    m_list.OnScrollTimer(static_cast<UINT_PTR>(wParam));
  }
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  HMENU hPopup = reinterpret_cast<HMENU>(wParam);
  const int nPosition = LOWORD(lParam);
  if (m_nPage == 1) {
    InitAccountPageMenu(hPopup, nPosition, *this);
    return 1;
  }
  if (nPosition == 0) CloseDropdowns();
  // The two flags go in and come back because the menu rules may change them. OnCommand reads them
  // later to decide whether to mark as read or unread and which way to copy.
  MenuMemory memory = {m_bSelectedItemIsRead ? TRUE : FALSE, m_bCopyToSim ? TRUE : FALSE};
  InitMessagePageMenu(hPopup, nPosition, *this, m_hInstance, memory);
  m_bSelectedItemIsRead = memory.bSelectedItemIsRead != FALSE;
  m_bCopyToSim = memory.bCopyToSim != FALSE;
  return 1;
}

// Reads the setting anew for each menu, so a change since the last one is seen.
int CMainWindow::ConversationModeOff() {
  m_nConversationModeOff = m_conversationMode.Read();
  return m_nConversationModeOff;
}

LRESULT CMainWindow::OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  // The press that closes a dropdown is used up here and does not also hit a button or a row
  // beneath it.
  if (uMsg == WM_LBUTTONDOWN && CloseOpenDropdownOnPress()) return 0;
  if (OnMessagePageOutsideDeleteMode()) {
    m_accountButton.Pen(uMsg, x, y);
    m_folderButton.Pen(uMsg, x, y);
    m_newMessageButton.Pen(uMsg, x, y);
  }
  if (m_nPage == 0 || m_nPage == 1) m_list.OnPen(uMsg, x, y);
  Repaint();
  return 0;
}

// On the account page a tap opens the account, on the message page the message. In delete mode a
// tap on a row does nothing here; OnDeleteTapped handles deletion.
LRESULT CMainWindow::OnRowTapped(UINT, WPARAM wParam, LPARAM, BOOL&) {
  const int nRow = static_cast<int>(wParam);
  if (m_nPage == 1)
    OpenAccountRow(nRow);
  else if (!m_list.DeleteMode())
    m_list.OpenMessage(nRow);
  return 1;
}

LRESULT CMainWindow::OnSwipe(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (OnMessagePageOutsideDeleteMode()) {
    if (wParam == 0) SlideToAccount(FALSE);
    if (wParam == 1) SlideToAccount(TRUE);
  }
  Repaint();
  return 1;
}

// The list changes account first, because the rebuilt buttons take their names from it.
BOOL CMainWindow::SlideToAccount(BOOL bNext) {
  if (bNext)
    m_list.NextAccount();
  else
    m_list.PreviousAccount();
  m_pSlide->StartSlide(bNext ? 1 : 0);
  RebuildAccountAndFolderButtons();
  return TRUE;
}

LRESULT CMainWindow::OnDeleteTapped(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (m_nPage == 0 && m_list.DeleteMode()) {
    m_list.DeleteRow(static_cast<int>(wParam));
    m_list.SetList(FALSE);
    m_list.Touch().Settle();
    // Posted because the soft keys depend on the item count, which OnItemsChanged reads once the
    // deletion is done.
    PostItemsChanged();
    Repaint();
  }
  return 1;
}

LRESULT CMainWindow::OnFolderChosen(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_list.MoveSelected(static_cast<int>(wParam));
  return 0;
}

// The names are copied before the header is invalidated, so the next paint shows the new ones.
LRESULT CMainWindow::OnTitleChanged(UINT, WPARAM, LPARAM, BOOL&) {
  CopyListNames();
  RECT rcHeader = GeometryRect(GEO_HEADER);
  InvalidateRect(m_hWnd, &rcHeader, TRUE);
  return 0;
}

// Invalidating is enough: DrawStatusStrip composes the text from the list's counts at each paint.
LRESULT CMainWindow::OnCountsChanged(UINT, WPARAM, LPARAM, BOOL&) {
  RECT rcStatus = GeometryRect(GEO_STATUS_STRIP);
  InvalidateRect(m_hWnd, &rcStatus, TRUE);
  return 0;
}

LRESULT CMainWindow::OnItemsChanged(UINT, WPARAM, LPARAM, BOOL&) {
  UpdateSoftKeyState(m_hMainBar, m_hDeleteModeBar, m_nPage, m_list.DeleteMode(),
                     m_list.ItemCount());
  return 0;
}

LRESULT CMainWindow::OnListMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The list's answer becomes bHandled, so a message it does not take goes on to the default
  // handling.
  bHandled = m_list.OnListMessage(uMsg, wParam, lParam);
  return 0;
}
