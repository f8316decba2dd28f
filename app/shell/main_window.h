// The window the user sees: a child of the frame that fills its client area and draws the
// whole inbox itself, composed off-screen and copied to the screen in one block transfer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/controls/account_dropdown.h"
#include "app/controls/folder_dialog.h"
#include "app/controls/folder_dropdown.h"
#include "app/controls/image_button.h"
#include "app/list/message_list.h"
#include "app/resources/ui_messages.h"
#include "app/shell/conversation_mode.h"
#include "app/shell/menu_states.h"
#include "app/shell/slide_animation.h"
#include "app/shell/slide_frame_trace.h"
#include "app/shell/title_area.h"
#include "app/skin/offscreen_surface.h"
#include "app/skin/screen_layout.h"
#include "app/skin/skin_images.h"
#include "platform/win/window_impl.h"

#define MAIN_WINDOW_TEXT_CHARS 260

class CMainWindow : public CWindowImpl<CMainWindow>, private IMenuStateSource {
 public:
  CMainWindow();
  ~CMainWindow();

  static LPCWSTR ClassName() { return L"MorvaneMainWindow"; }
  // Registers the window class (reused when it exists) and creates the window.
  HWND Create(HWND hWndParent, HINSTANCE hInstance);

  void SetCommandLine(const std::wstring& strCommandLine) { m_strCommandLine = strCommandLine; }
  // Runs a start request: the command line of a start, one character from a second start, or
  // "Start From NewAccount" after the accounts changed or an account row was opened.
  void HandleStartRequest(const std::wstring& strRequest);
  // The one-character request that UM_START_REQUEST carries in the low word of lParam.
  static std::wstring StartRequestText(LPARAM lParam) {
    WCHAR request[2] = {static_cast<WCHAR>(LOWORD(lParam)), 0};
    return request;
  }
  BOOL PreTranslateMessage(MSG* pMsg);

  // State read by the parts of the inbox that draw and by tests.
  int Layout() const { return m_layout.nLayout; }
  int Landscape() const { return m_layout.bLandscape; }
  int Page() const { return m_nPage; }
  const CGeometryTable& Geometry() const { return m_geometry; }
  RECT GeometryRect(GeometryEntry entry) const {
    return m_geometry.Get(entry, m_layout.nLayout, m_layout.bLandscape);
  }
  const RECT& ClientRect() const { return m_rcClient; }
  const COffscreenSurface& FrameBuffer() const { return m_frameBuffer; }
  const COffscreenSurface& PageSnapshot(int n) const { return n == 1 ? m_snapshot1 : m_snapshot2; }
  const std::wstring& CommandLine() const { return m_strCommandLine; }
  const std::wstring& LastStartRequest() const { return m_strLastStartRequest; }
  const std::wstring& Text(UINT id) const;
  HWND MenuBar(int n) const {
    return n == 0 ? m_hMainBar : n == 1 ? m_hAccountBar : m_hDeleteModeBar;
  }
  const SkinImageList& Images() const { return m_images; }
  CMessageList& List() { return m_list; }
  CFolderDialog& FolderDialog() { return m_folderDialog; }
  CAccountDropDown& AccountDropDown() { return m_accountDropDown; }
  CFolderDropDown& FolderDropDown() { return m_folderDropDown; }
  const CTextButton& AccountButton() const { return m_accountButton; }
  const CTextButton& FolderButton() const { return m_folderButton; }
  const CIconButton& NewMessageButton() const { return m_newMessageButton; }
  CSlideAnimation* Slide() { return m_pSlide.get(); }
  CConversationMode& ConversationMode() { return m_conversationMode; }
  const std::wstring& CurrentAccountName() const { return m_strAccountName; }
  const std::wstring& StatusText() const { return m_strStatus; }
  const std::wstring& FolderName() const { return m_strFolderName; }
  const std::wstring& TitleText() const { return m_strTitle; }
  // The question of Tools > Clear for the current account.
  std::wstring ClearQuestionText() const;

  BEGIN_MESSAGE_MAP(CMainWindow)
  MESSAGE_HANDLER(WM_CREATE, CMainWindow::OnCreate)
  MESSAGE_HANDLER(WM_SIZE, CMainWindow::OnSize)
  MESSAGE_HANDLER(WM_ACTIVATE, CMainWindow::OnActivate)
  MESSAGE_HANDLER(WM_SETFOCUS, CMainWindow::OnSetFocus)
  MESSAGE_HANDLER(WM_PAINT, CMainWindow::OnPaint)
  MESSAGE_HANDLER(WM_SETTINGCHANGE, CMainWindow::OnSettingChange)
  MESSAGE_HANDLER(WM_KEYDOWN, CMainWindow::OnKeyDown)
  MESSAGE_HANDLER(WM_KEYUP, CMainWindow::OnKeyUp)
  MESSAGE_HANDLER(WM_COMMAND, CMainWindow::OnCommand)
  MESSAGE_HANDLER(WM_TIMER, CMainWindow::OnTimer)
  MESSAGE_HANDLER(WM_INITMENUPOPUP, CMainWindow::OnInitMenuPopup)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CMainWindow::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CMainWindow::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CMainWindow::OnPen)
  MESSAGE_HANDLER(UM_ROW_TAPPED, CMainWindow::OnRowTapped)
  MESSAGE_HANDLER(UM_SWIPE, CMainWindow::OnSwipe)
  MESSAGE_HANDLER(UM_BUTTON_CLICKED, CMainWindow::OnButtonClicked)
  MESSAGE_HANDLER(UM_DELETE_TAPPED, CMainWindow::OnDeleteTapped)
  MESSAGE_HANDLER(UM_SHOW_DROPDOWN, CMainWindow::OnShowDropdown)
  MESSAGE_HANDLER(UM_ACCOUNT_PICKED, CMainWindow::OnAccountPicked)
  MESSAGE_HANDLER(UM_FOLDER_PICKED, CMainWindow::OnFolderPicked)
  MESSAGE_HANDLER(UM_FOLDER_CHOSEN, CMainWindow::OnFolderChosen)
  MESSAGE_HANDLER(UM_START_REQUEST, CMainWindow::OnStartRequest)
  MESSAGE_HANDLER(UM_TITLE_CHANGED, CMainWindow::OnTitleChanged)
  MESSAGE_HANDLER(UM_COUNTS_CHANGED, CMainWindow::OnCountsChanged)
  MESSAGE_HANDLER(UM_CLOSE_DROPDOWNS, CMainWindow::OnCloseDropdowns)
  MESSAGE_HANDLER(UM_ITEMS_CHANGED, CMainWindow::OnItemsChanged)
  MESSAGE_HANDLER(UM_PICK_FOLDER_ROW, CMainWindow::OnPickFolderRow)
  MESSAGE_HANDLER(UM_ACCOUNTS_CHANGED, CMainWindow::OnAccountsChanged)
  MESSAGE_RANGE_HANDLER(UM_LIST_FIRST, UM_LIST_LAST, CMainWindow::OnListMessage)
  END_MESSAGE_MAP()

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnActivate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSettingChange(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPen(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnRowTapped(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSwipe(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnButtonClicked(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnDeleteTapped(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnShowDropdown(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnAccountPicked(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnFolderPicked(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnFolderChosen(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnStartRequest(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnTitleChanged(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnCountsChanged(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnCloseDropdowns(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnItemsChanged(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPickFolderRow(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnAccountsChanged(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnListMessage(UINT, WPARAM, LPARAM, BOOL&);

  // Start requests and the account page.
  void ShowAccountPage();
  void ReturnToCurrentAccount();
  void OpenSmsAccount();
  void OpenAccountRow(int nRow);
  void MakeBarCurrent(HWND hWndBar);
  // Clears the list's delete mode (the caller makes its page's bar current).
  void EndDeleteMode();
  // The list's geometry for the current layout, back to the top with selection 0.
  void LayOutList();
  // Sets the current account's row in the inbox context by the current account name.
  void SelectCurrentAccountRow();
  // Stops the list's store notifications and, when that worked, opens the current account
  // anew and watches its store (the one shown still, when the reload gave up).
  void ReopenCurrentAccount();
  void CopyListNames();
  void RebuildAccountAndFolderButtons();
  void RebuildAccountButton();
  void RebuildFolderButton();
  void RebuildNewMessageButton();
  ImageButtonDescriptor ButtonDescriptor(int nIndex, GeometryEntry entry) const;
  void DrawTitleArea(HDC hdc);
  void DrawStatusStrip(HDC hdc);

  // What the menu rules read.
  int ItemCount() override { return m_list.ItemCount(); }
  int UnreadCount() override { return m_list.UnreadCount(); }
  int SelectionIndex() override { return m_list.SelectionIndex(); }
  DWORD SelectedFlags() override { return m_list.SelectedFlags(); }
  std::wstring SelectedClass() override { return m_list.SelectedClass(); }
  BOOL IsCurrentFolder(ULONG ulPropTag) override { return m_list.IsCurrentFolder(ulPropTag); }
  int SortKey() override { return m_list.SortKey(); }
  std::wstring AccountName() override { return m_strAccountName; }
  int RowCount() override { return m_list.RowCount(); }
  std::wstring AccountNameAt(int nRow) override { return m_list.AccountName(nRow); }
  int ConversationModeOff() override;
  void RepaintRect(GeometryEntry entry, BOOL bErase);
  void HideFolderDropdown();
  void HideAccountDropdown();
  // The window belongs to the inbox: this window, the frame, or owned by one of them.
  BOOL IsInboxWindow(HWND hWnd) const;
  // A press while a dropdown is open only closes it: TRUE when it did.
  BOOL CloseOpenDropdownOnPress();
  // Commands.
  LRESULT EmptyDeletedItems();
  LRESULT ClearAccount();
  LRESULT ShowMmsOptions();
  LRESULT OpenFolderDialog(int nMode);
  void RepaintStatusStrip();
  void CloseDropdowns();
  void EnterDeleteMode();
  void LeaveDeleteMode();
  void PostItemsChanged() { PostMessageW(m_hWnd, UM_ITEMS_CHANGED, 0, 0); }
  // Answers TRUE when the key or swipe started a slide to another account.
  BOOL SlideToAccount(BOOL bNext);
  BOOL OnMessagePageOutsideDeleteMode() const { return m_nPage == 0 && !m_list.DeleteMode(); }

  void LoadTexts();
  HWND CreateMenuBar(UINT nMenuId);
  void RecreateSurfaces();
  void Repaint() { InvalidateRect(m_hWnd, nullptr, FALSE); }

  HINSTANCE m_hInstance = nullptr;
  RECT m_rcClient = {0, 0, 0, 0};
  ScreenLayout m_layout;
  CGeometryTable m_geometry;
  int m_nPage = 0;
  bool m_bSelectedItemIsRead = false;
  bool m_bCopyToSim = false;
  int m_nConversationModeOff = 0;
  std::wstring m_strCommandLine;
  std::wstring m_strLastStartRequest;
  std::wstring m_strFolderName;
  std::wstring m_strAccountName;
  std::wstring m_strTitle;
  std::wstring m_strStatus;
  struct LoadedText {
    UINT id;
    std::wstring str;
  };
  std::vector<LoadedText> m_texts;
  HMODULE m_hMmsLibrary = nullptr;
  HWND m_hMainBar = nullptr;
  HWND m_hAccountBar = nullptr;
  HWND m_hDeleteModeBar = nullptr;
  SkinImageList m_images;
  COffscreenSurface m_frameBuffer;
  COffscreenSurface m_snapshot1;
  COffscreenSurface m_snapshot2;
  CTitleArea m_titleArea;
  AccountTexts m_accountTexts;
  CTextButton m_accountButton;
  CTextButton m_folderButton;
  CIconButton m_newMessageButton;
  CAccountDropDown m_accountDropDown;
  CFolderDropDown m_folderDropDown;
  CFolderDialog m_folderDialog;
  std::unique_ptr<CSlideAnimation> m_pSlide;
  CSlideFrameTrace m_slideTrace;
  CConversationMode m_conversationMode;
  CMessageList m_list;
};
