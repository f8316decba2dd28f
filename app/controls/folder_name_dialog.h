// The small full-screen dialog that asks for the name of a new or renamed folder (dialog
// resource 100: a label and edit control 999 under a drawn title line). Whichever way it
// closes, it leaves the typed text (or the initial text, when nothing is typed) in the inbox
// context's folder-name text.
#pragma once

#include <string>

#include "platform/win/shellui/dialog.h"

// The edit text read back is at most this many characters.
#define FOLDER_NAME_CHARS 259

class CFolderNameDialog {
 public:
  CFolderNameDialog(const std::wstring& strTitle, const std::wstring& strInitialText);
  CFolderNameDialog(const CFolderNameDialog&) = delete;
  CFolderNameDialog& operator=(const CFolderNameDialog&) = delete;

  // Runs modally over hWndOwner; answers the command that closed it (IDOK or IDCANCEL), or -1
  // when the dialog could not be made.
  INT_PTR Run(HINSTANCE hInstance, HWND hWndOwner);

  HWND GetHwnd() const { return m_hWnd; }
  int TitleHeightUsed() const { return m_nTitleHeight; }

 private:
  static INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog(HWND hDlg);
  INT_PTR OnPaint();
  INT_PTR OnCommand(WPARAM wParam);

  std::wstring m_strTitle;
  std::wstring m_strInitialText;
  HWND m_hWnd = nullptr;
  HWND m_hWndEdit = nullptr;
  int m_nTitleHeight = 0;
};
