#include "app/controls/folder_name_dialog.h"

#include "app/list/inbox_context.h"
#include "app/resources/dialogs.h"
#include "app/skin/dialog_title.h"
#include "app/skin/shell/shell_helpers.h"
#include "platform/gdi/gdi.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/softkey.h"

namespace {

// Done button and sized to the whole work area.
constexpr DWORD FULL_SCREEN_FLAGS = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;

}  // namespace

CFolderNameDialog::CFolderNameDialog(const std::wstring& strTitle,
                                     const std::wstring& strInitialText)
    : m_strTitle(strTitle), m_strInitialText(strInitialText) {}

// Blocks until the dialog ends. The object can outlive its window, so the handles are cleared
// afterwards.
INT_PTR CFolderNameDialog::Run(HINSTANCE hInstance, HWND hWndOwner) {
  INT_PTR nResult = DialogBoxParamW(hInstance, MAKEINTRESOURCEW(IDD_FOLDER_NAME), hWndOwner,
                                    DialogProc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  m_hWndEdit = nullptr;
  return nResult;
}

INT_PTR CFolderNameDialog::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CFolderNameDialog*>(lParam);
    SetWindowLongPtrW(hDlg, DWL_USER, lParam);
    return self->OnInitDialog(hDlg);
  }
  auto* self = reinterpret_cast<CFolderNameDialog*>(GetWindowLongPtrW(hDlg, DWL_USER));
  // Messages that come before WM_INITDIALOG, or after WM_DESTROY has cleared the slot, find no
  // object and get the default handling.
  if (self == nullptr) return FALSE;
  switch (uMsg) {
    case WM_PAINT:
      return self->OnPaint();
    case WM_COMMAND:
      return self->OnCommand(wParam);
    case WM_DESTROY:
      SetWindowLongPtrW(hDlg, DWL_USER, 0);
      return FALSE;
  }
  return FALSE;
}

INT_PTR CFolderNameDialog::OnInitDialog(HWND hDlg) {
  m_hWnd = hDlg;
  SHMENUBARINFO bar = {};
  bar.cbSize = sizeof(bar);
  bar.hwndParent = hDlg;
  bar.dwFlags = SHCMBF_EMPTYBAR;
  SHCreateMenuBar(&bar);
  InitFullScreenDialog(hDlg, FULL_SCREEN_FLAGS);
  m_hWndEdit = GetDlgItem(hDlg, IDC_FOLDER_NAME_EDIT);
  if (m_hWndEdit != nullptr) {
    SetWindowTextW(m_hWndEdit, m_strInitialText.c_str());
    // Selects the whole initial text, so that typing replaces it.
    SendMessageW(m_hWndEdit, EM_SETSEL, 0, -1);
    SetFocus(m_hWndEdit);
  }
  m_nTitleHeight = TitleHeight();
  ShiftChildWindows(hDlg, m_nTitleHeight);
  return FALSE;  // the focus is set
}

INT_PTR CFolderNameDialog::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  RECT rcClient;
  GetClientRect(m_hWnd, &rcClient);
  const int nWidth = rcClient.right - rcClient.left;
  const int nStripHeight = m_nTitleHeight + 1;
  // Below the title the dialog is plain white under its controls.
  RECT rcBelow = {0, nStripHeight, rcClient.right, rcClient.bottom};
  FillRect(hdc, &rcBelow, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HDC hdcStrip = CreateCompatibleDC(hdc);
  // The strip is composed off screen to avoid flicker. It is one pixel taller than the title,
  // matching where the white area starts, and the width is kept to at least 1 because a zero width
  // would not give a usable colour bitmap.
  HBITMAP hbmStrip = CreateCompatibleBitmap(hdc, nWidth > 0 ? nWidth : 1, nStripHeight);
  if (hdcStrip != nullptr && hbmStrip != nullptr) {
    HGDIOBJ hOld = SelectObject(hdcStrip, hbmStrip);
    DrawDialogTitle(hdcStrip, m_strTitle.c_str(), m_nTitleHeight);
    BitBlt(hdc, 0, 0, nWidth, nStripHeight, hdcStrip, 0, 0, SRCCOPY);
    SelectObject(hdcStrip, hOld);
  }
  if (hbmStrip != nullptr) DeleteObject(hbmStrip);
  if (hdcStrip != nullptr) DeleteDC(hdcStrip);
  EndPaint(m_hWnd, &ps);
  return TRUE;
}

INT_PTR CFolderNameDialog::OnCommand(WPARAM wParam) {
  const int nCommand = LOWORD(wParam);
  if (nCommand != IDOK && nCommand != IDCANCEL) return FALSE;
  // Only Done answers with what was typed; a cancelled question leaves the initial text, so
  // nothing is made or renamed by it.
  WCHAR szText[FOLDER_NAME_CHARS + 1] = {0};
  if (nCommand == IDOK)
    GetDlgItemTextW(m_hWnd, IDC_FOLDER_NAME_EDIT, szText, FOLDER_NAME_CHARS + 1);
  GetInboxContext().strFolderNameText = szText[0] != 0 ? std::wstring(szText) : m_strInitialText;
  EndDialog(m_hWnd, nCommand);
  return TRUE;
}
