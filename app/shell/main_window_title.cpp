// The title area: the account, folder and new-message buttons, the title text, and the two
// dropdowns that the buttons open.
#include "app/resources/resource_ids.h"
#include "app/shell/main_window.h"
#include "app/shell/shared_fonts.h"

// The rectangle is copied for the current layout and orientation, so a button has to be rebuilt
// whenever either changes, as OnSize does.
ImageButtonDescriptor CMainWindow::ButtonDescriptor(int nIndex, GeometryEntry entry) const {
  ImageButtonDescriptor desc;
  desc.hInstance = m_hInstance;
  desc.hWndParent = m_hWnd;
  desc.nIndex = nIndex;
  desc.rc = GeometryRect(entry);
  return desc;
}

// m_strAccountName keeps the list's own name, which the mail calls and menu rules use; only the
// caption gets the display form.
void CMainWindow::RebuildAccountButton() {
  m_strAccountName = m_list.CurrentAccountName();
  ImageButtonDescriptor desc = ButtonDescriptor(BUTTON_ACCOUNT, GEO_ACCOUNT_BUTTON);
  desc.strCaption = AccountDisplayName(m_strAccountName, m_accountTexts);
  desc.rcCaption = GeometryRect(GEO_ACCOUNT_BUTTON_TEXT);
  m_accountButton.Build(desc);
}

void CMainWindow::RebuildFolderButton() {
  m_strFolderName = m_list.CurrentFolderName();
  ImageButtonDescriptor desc = ButtonDescriptor(BUTTON_FOLDER, GEO_FOLDER_BUTTON);
  desc.strCaption = m_strFolderName;
  desc.rcCaption = GeometryRect(GEO_FOLDER_BUTTON_TEXT);
  m_folderButton.Build(desc);
}

void CMainWindow::RebuildNewMessageButton() {
  m_newMessageButton.Build(ButtonDescriptor(BUTTON_NEW_MESSAGE, GEO_NEW_MESSAGE_BUTTON));
}

void CMainWindow::RebuildAccountAndFolderButtons() {
  RebuildAccountButton();
  RebuildFolderButton();
}

void CMainWindow::RepaintRect(GeometryEntry entry, BOOL bErase) {
  RECT rc = GeometryRect(entry);
  InvalidateRect(m_hWnd, &rc, bErase);
}

// The button's flag and the dropdown window have to change together: presses and clicks go by the
// flag, while OnSetFocus goes by the window.
void CMainWindow::HideFolderDropdown() {
  m_folderButton.SetOpen(false);
  m_folderDropDown.Hide();
}

void CMainWindow::HideAccountDropdown() {
  m_accountButton.SetOpen(false);
  m_accountDropDown.Hide();
}

// The folder dropdown is checked first, and one press closes one dropdown. TRUE tells OnPen to
// drop the press.
BOOL CMainWindow::CloseOpenDropdownOnPress() {
  if (m_folderButton.IsOpen()) {
    HideFolderDropdown();
    RepaintRect(GEO_FOLDER_BUTTON, FALSE);
    return TRUE;
  }
  if (m_accountButton.IsOpen()) {
    HideAccountDropdown();
    RepaintRect(GEO_ACCOUNT_BUTTON, FALSE);
    return TRUE;
  }
  return FALSE;
}

// Unlike the press handling, this closes both dropdowns if both are marked open, and erases the
// whole header.
void CMainWindow::CloseDropdowns() {
  if (m_folderButton.IsOpen()) {
    HideFolderDropdown();
    RepaintRect(GEO_HEADER, TRUE);
  }
  if (m_accountButton.IsOpen()) {
    HideAccountDropdown();
    RepaintRect(GEO_HEADER, TRUE);
  }
}

LRESULT CMainWindow::OnCloseDropdowns(UINT, WPARAM, LPARAM, BOOL&) {
  CloseDropdowns();
  return 0;
}

LRESULT CMainWindow::OnButtonClicked(UINT, WPARAM wParam, LPARAM, BOOL&) {
  switch (wParam) {
    case BUTTON_ACCOUNT:
      // Switches straight from one dropdown to the other. The new button is marked open at once,
      // while its dropdown follows through the posted message, after this click has been handled.
      if (m_folderButton.IsOpen()) {
        HideFolderDropdown();
        m_accountButton.SetOpen(true);
        PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, 1, 0);
        RepaintRect(GEO_FOLDER_BUTTON, FALSE);
        return 0;
      }
      if (!m_accountButton.IsOpen()) {
        m_accountButton.SetOpen(true);
        PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, 1, 0);
      } else {
        // A second click on the open button closes its dropdown, and the focus returns to the main
        // window.
        HideAccountDropdown();
        SetFocus(m_hWnd);
      }
      RepaintRect(GEO_ACCOUNT_BUTTON, FALSE);
      Repaint();
      return 1;
    case BUTTON_FOLDER:
      if (m_accountButton.IsOpen()) {
        HideAccountDropdown();
        m_folderButton.SetOpen(true);
        PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, 2, 0);
        RepaintRect(GEO_ACCOUNT_BUTTON, FALSE);
      } else if (!m_folderButton.IsOpen()) {
        m_folderButton.SetOpen(true);
        PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, 2, 0);
        RepaintRect(GEO_FOLDER_BUTTON, FALSE);
      } else {
        HideFolderDropdown();
        SetFocus(m_hWnd);
        RepaintRect(GEO_FOLDER_BUTTON, FALSE);
      }
      Repaint();
      return 1;
    case BUTTON_NEW_MESSAGE:
      m_list.ComposeNew();
      Repaint();
      return 1;
    default:
      return 1;
  }
}

// Opens the dropdown named by wParam, 1 for accounts and 2 for folders, and then closes the other
// one if its button is still marked open. Other values do nothing.
LRESULT CMainWindow::OnShowDropdown(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (wParam == 1) {
    // This rectangle is worked out for the current orientation at each opening, so the geometry
    // table matches the place of the dropdown.
    m_geometry.rcAccountDropdown = CAccountDropDown::WindowRectNow(m_layout.bLandscape);
    m_accountDropDown.Open(m_hWnd, m_hInstance);
    if (m_folderButton.IsOpen()) {
      HideFolderDropdown();
      // The focus handling passes the focus on to the open account dropdown.
      SetFocus(m_hWnd);
      RepaintRect(GEO_HEADER, TRUE);
    }
  } else if (wParam == 2) {
    m_folderDropDown.Open(m_hWnd, m_hInstance);
    if (m_accountButton.IsOpen()) {
      HideAccountDropdown();
      // OnSetFocus hands the focus on to the folder dropdown, since the account dropdown has just
      // been hidden.
      SetFocus(m_hWnd);
      RepaintRect(GEO_HEADER, TRUE);
    }
  }
  return 0;
}

LRESULT CMainWindow::OnAccountPicked(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_list.SelectAccount(static_cast<int>(wParam));
  m_accountButton.SetOpen(false);
  // The rebuild takes the account and folder names from the list.
  RebuildAccountAndFolderButtons();
  RepaintRect(GEO_ACCOUNT_BUTTON, FALSE);
  // Hidden before SetFocus, because OnSetFocus would give the focus back to a dropdown that still
  // counts as open.
  m_accountDropDown.Hide();
  SetFocus(m_hWnd);
  return 0;
}

// The chosen folder is not taken from the message: the list selects the one it has saved. The
// account stays the same, so only the folder button is rebuilt, and the soft keys are updated for
// the new item count.
LRESULT CMainWindow::OnFolderPicked(UINT, WPARAM, LPARAM, BOOL&) {
  m_list.SelectSavedFolder();
  m_folderButton.SetOpen(false);
  RebuildFolderButton();
  PostItemsChanged();
  m_folderDropDown.Hide();
  SetFocus(m_hWnd);
  Repaint();
  return 0;
}

LRESULT CMainWindow::OnPickFolderRow(UINT, WPARAM wParam, LPARAM, BOOL&) {
  m_folderDropDown.ActivateRow(static_cast<int>(wParam));
  return 0;
}

void CMainWindow::DrawTitleArea(HDC hdc) {
  const BOOL bButtons = OnMessagePageOutsideDeleteMode();
  TitleButtons buttons;
  // Outside this case, on the account page or in delete mode, the buttons stay at their defaults
  // and the title text is passed with bButtons FALSE.
  if (bButtons) {
    const FontTable& fonts = SharedFontTable();
    const int bWide = WideTitleButtons(m_layout.nLayout, m_layout.bLandscape);
    // Set before Look and Draw, so that the recorded looks and the drawn buttons have the same
    // form.
    m_accountButton.SetLandscape(bWide);
    m_folderButton.SetLandscape(bWide);
    m_newMessageButton.SetLandscape(bWide);
    buttons.looks = {m_accountButton.Look(fonts), m_folderButton.Look(fonts),
                     m_newMessageButton.Look()};
    // The callback holds this window and the font table by reference, so it must not be kept
    // beyond their lifetime.
    buttons.draw = [this, &fonts](HDC hdcButtons, int) {
      m_accountButton.Draw(hdcButtons, fonts);
      m_folderButton.Draw(hdcButtons, fonts);
      m_newMessageButton.Draw(hdcButtons);
    };
  }
  m_titleArea.DrawTitleArea(hdc, m_hInstance, m_geometry, m_layout, bButtons, m_strTitle.c_str(),
                            buttons);
}

// The text is composed anew at each paint, so a changed count or account needs no more than an
// invalidated strip. m_strStatus keeps the last text for StatusText.
void CMainWindow::DrawStatusStrip(HDC hdc) {
  m_strStatus = ComposeStatusText(m_list.CurrentAccountName(), m_list.ItemCount(),
                                  m_list.UnreadCount(), m_accountTexts);
  m_titleArea.DrawStatusStrip(hdc, m_images, m_geometry, m_layout, m_strStatus.c_str());
}
