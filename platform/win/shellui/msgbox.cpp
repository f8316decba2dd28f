// MessageBoxW: a modal dialog over the work area with the caption in bold, the icon and
// the text, answered by its soft keys (or Enter and Escape).
#include "platform/win/shellui/msgbox.h"

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/look.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/softkey_internal.h"

namespace {

const int kMargin = 12;
const int kIconSize = 30;

// Lives on the stack of MessageBoxW for the whole modal run; the dialog keeps just a pointer to
// it.
struct MessageBoxData {
  std::wstring strText;
  std::wstring strCaption;
  UINT uType;
};

// What the keys of one box answer. nLeft also serves Enter, and nEscape serves Escape and closing
// the box.
struct Answers {
  int nLeft;
  const wchar_t* pszLeft;
  int nRight;  // 0: no right key
  const wchar_t* pszRight;
  int nEscape;
};

// Only the low four bits choose the keys, so an icon in uType does not matter: 0x31 gives type 1,
// OK and Cancel, and 0x34 gives type 4, Yes and No.
Answers AnswersOf(UINT uType) {
  switch (uType & MB_TYPEMASK) {
    case MB_YESNO:
      return {IDYES, L"Yes", IDNO, L"No", IDNO};
    case MB_YESNOCANCEL:
      // The one type where Escape has an answer of its own, since neither soft key offers Cancel.
      return {IDYES, L"Yes", IDNO, L"No", IDCANCEL};
    case MB_OKCANCEL:
      return {IDOK, L"OK", IDCANCEL, L"Cancel", IDCANCEL};
    default:  // a box with only OK answers OK however it is dismissed
      return {IDOK, L"OK", 0, nullptr, IDOK};
  }
}

// Null until WM_INDIALOG has stored the pointer, so handlers that can run earlier must test it.
MessageBoxData* DataOf(HWND hwnd) {
  return reinterpret_cast<MessageBoxData*>(GetWindowLongPtrW(hwnd, DWL_USER));
}

void DrawExclamation(HDC hdc, int x, int y) {
  RECT rc = {x, y, x + kIconSize, y + kIconSize};
  shellui::FillSolid(hdc, rc, RGB(250, 196, 40));
  shellui::FrameSolid(hdc, rc, RGB(150, 110, 0));
  shellui::DrawShellText(hdc, L"!", rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, shellui::kTextColor,
                         shellui::ShellFont(22, true));
}

void DrawInformation(HDC hdc, int x, int y, const wchar_t* mark, COLORREF color) {
  RECT rc = {x, y, x + kIconSize, y + kIconSize};
  shellui::FillSolid(hdc, rc, color);
  shellui::DrawShellText(hdc, mark, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(255, 255, 255),
                         shellui::ShellFont(22, true));
}

// Lays the box out from the top in fixed steps: caption from 8 to 30, a line at 32, then icon and
// text side by side from 44. Width and bottom follow the client area, so the same code serves both
// screen orientations.
void Paint(HWND hwnd, const MessageBoxData& data) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  shellui::FillSolid(hdc, rc, RGB(255, 255, 255));
  RECT rcCaption = {kMargin, 8, rc.right - kMargin, 30};
  shellui::DrawShellText(hdc, data.strCaption, rcCaption,
                         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                         shellui::kHighlightColor, shellui::ShellFont(14, true));
  shellui::DrawLineSolid(hdc, kMargin, 32, rc.right - kMargin, 32, shellui::kSeparatorColor);
  int nTextLeft = kMargin;
  switch (data.uType & MB_ICONMASK) {
    case MB_ICONEXCLAMATION:
      DrawExclamation(hdc, kMargin, 44);
      // Moves the text clear of the icon: 12 + 30 + 10 puts its left edge at 52. Without an icon
      // it stays at the margin, 12.
      nTextLeft += kIconSize + 10;
      break;
    case MB_ICONHAND:
      DrawInformation(hdc, kMargin, 44, L"\u00D7", RGB(200, 30, 30));
      nTextLeft += kIconSize + 10;
      break;
    case MB_ICONQUESTION:
      DrawInformation(hdc, kMargin, 44, L"?", shellui::kHighlightColor);
      nTextLeft += kIconSize + 10;
      break;
    case MB_ICONASTERISK:
      DrawInformation(hdc, kMargin, 44, L"i", shellui::kHighlightColor);
      nTextLeft += kIconSize + 10;
      break;
  }
  RECT rcText = {nTextLeft, 44, rc.right - kMargin, rc.bottom - kMargin};
  shellui::DrawShellText(hdc, data.strText, rcText, DT_LEFT | DT_WORDBREAK, shellui::kTextColor,
                         shellui::ShellFont(13, false));
  EndPaint(hwnd, &ps);
}

// The keys are menu items whose command identifiers are the answers themselves, so MessageBoxProc
// can take the identifier in WM_COMMAND as the result.
void CreateAnswerKeys(HWND hwnd, UINT uType) {
  Answers answers = AnswersOf(uType);
  HMENU hMenu = CreateMenu();
  AppendMenuW(hMenu, MF_STRING, static_cast<UINT_PTR>(answers.nLeft), answers.pszLeft);
  if (answers.nRight != 0)
    AppendMenuW(hMenu, MF_STRING, static_cast<UINT_PTR>(answers.nRight), answers.pszRight);
  CreateSoftKeyBarFromMenu(hwnd, hMenu);
}

INT_PTR MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      MessageBoxData* data = reinterpret_cast<MessageBoxData*>(lParam);
      // Stored before anything else in this case, because moving the window or adding the key bar
      // may bring messages that read the data.
      SetWindowLongPtrW(hwnd, DWL_USER, lParam);
      RECT work = PlatformWorkArea();
      // The template gives no size, so the box gets its real place here, filling the work area.
      MoveWindow(hwnd, work.left, work.top, work.right - work.left, work.bottom - work.top, FALSE);
      CreateAnswerKeys(hwnd, data->uType);
      return FALSE;
    }
    case WM_PAINT:
      if (DataOf(hwnd) == nullptr) return FALSE;
      Paint(hwnd, *DataOf(hwnd));
      return TRUE;
    case WM_COMMAND: {
      int nId = LOWORD(wParam);
      // Closing the box answers as Escape does: one of the box's own answers.
      if (nId == IDCANCEL && DataOf(hwnd) != nullptr) nId = AnswersOf(DataOf(hwnd)->uType).nEscape;
      // EndDialog is called for these four identifiers alone; another command is swallowed and the
      // box stays open. In a Yes/No box IDCANCEL has become IDNO by now.
      if (nId == IDOK || nId == IDCANCEL || nId == IDYES || nId == IDNO) EndDialog(hwnd, nId);
      return TRUE;
    }
    // Enter and Action answer as the left key. Other keys are reported as handled and do nothing.
    case WM_KEYDOWN: {
      MessageBoxData* data = DataOf(hwnd);
      if (data == nullptr) return FALSE;
      Answers answers = AnswersOf(data->uType);
      if (wParam == VK_RETURN || wParam == VK_ACTION)
        EndDialog(hwnd, answers.nLeft);
      else if (wParam == VK_ESCAPE)
        EndDialog(hwnd, answers.nEscape);
      return TRUE;
    }
    // The work area may have changed, for instance after a screen turn. MoveWindow is told not to
    // repaint, so the whole box is invalidated afterwards.
    case WM_SETTINGCHANGE: {
      RECT work = PlatformWorkArea();
      MoveWindow(hwnd, work.left, work.top, work.right - work.left, work.bottom - work.top, FALSE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Null text shows as empty and a null caption as "Error". Both strings are copied, and the
  // template below points into the caption copy, so data must outlive the dialog call.
  MessageBoxData data = {text != nullptr ? text : L"", caption != nullptr ? caption : L"Error",
                         type};
  DialogTemplate dialog = {WS_POPUP, 0, 0, 0, 0, data.strCaption.c_str(), nullptr, 0};
  INT_PTR answer = DialogBoxIndirectParamW(nullptr, &dialog, owner, MessageBoxProc,
                                           reinterpret_cast<LPARAM>(&data));
  // A negative result means the dialog could not be run, and callers get 0, which is none of the
  // answers.
  return answer < 0 ? 0 : static_cast<int>(answer);
}
