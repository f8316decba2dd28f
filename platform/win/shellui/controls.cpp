// The simple controls that dialog templates name: static text and the push button.
#include "platform/win/shellui/controls.h"

#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/look.h"

namespace {

std::wstring WindowText(HWND hwnd) {
  // The buffer gets one extra character for the terminator, and the final resize cuts the string
  // to what was copied. For "OK" the length is 2, the buffer 3 and the result 2 characters; a copy
  // count of 0 or less gives an empty string.
  int nLength = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(nLength) + 1, L'\0');
  int nCopied = GetWindowTextW(hwnd, &text[0], nLength + 1);
  text.resize(static_cast<size_t>(nCopied > 0 ? nCopied : 0));
  return text;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      shellui::FillSolid(hdc, rc, RGB(255, 255, 255));
      DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
      // Wrapped by words, unless it is one line, which ends in an ellipsis when asked.
      UINT format = (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
      // The alignment types are values within SS_TYPEMASK, so they are compared after masking,
      // while SS_ENDELLIPSIS is a separate bit outside the mask. Style 0x4001 masks to 1
      // (SS_CENTER) and gives DT_WORDBREAK, DT_CENTER and DT_END_ELLIPSIS.
      if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
      if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
      if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      shellui::DrawShellText(hdc, WindowText(hwnd), rc, format, shellui::kTextColor,
                             shellui::ControlFont());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      // The default handler runs first to store the text, which the repaint then reads back
      // through WindowText.
      LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return result;
    }
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased; WM_PAINT fills the whole client area itself, so
      // erasing first would only flicker.
      return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The pressed state lives in the window's user data: 1 while the pen holds the button.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      bool bPressed = GetWindowLongPtrW(hwnd, GWL_USERDATA) != 0;
      if (bPressed)
        shellui::FillSolid(hdc, rc, shellui::kHighlightColor);
      else
        shellui::FillGradient(hdc, rc, RGB(252, 252, 254), RGB(220, 224, 232));
      shellui::FrameSolid(hdc, rc, shellui::kBorderColor);
      shellui::DrawShellText(hdc, WindowText(hwnd), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                             bPressed ? shellui::kHighlightTextColor : shellui::kTextColor,
                             shellui::ControlFont());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Capture brings the pen's release here even when it happens outside the button; without it
      // the pressed state could stay at 1.
      SetCapture(hwnd);
      SetWindowLongPtrW(hwnd, GWL_USERDATA, 1);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // Read before the reset below, since the click test still needs to know whether the press
      // began on this button.
      bool bPressed = GetWindowLongPtrW(hwnd, GWL_USERDATA) != 0;
      SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      RECT rc;
      GetClientRect(hwnd, &rc);
      // Under capture the point can lie left of or above the button, so the coordinates are
      // extracted as signed values.
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Sliding off before release cancels the click. PtInRect excludes the right and bottom
      // edges: on a button 60 wide, x = 59 clicks and x = 60 does not. The command is posted, so
      // this handler finishes before the parent reacts, perhaps by destroying the button.
      if (bPressed && PtInRect(&rc, pt))
        PostMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return result;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterOnce(LPCWSTR name, WNDPROC proc) {
  WNDCLASSW wc = {};
  // A class already registered under this name keeps its procedure, which makes repeated calls
  // harmless.
  if (GetClassInfoW(nullptr, name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

}  // namespace

void RegisterShellControlClasses() {
  RegisterOnce(L"STATIC", StaticProc);
  RegisterOnce(L"BUTTON", ButtonProc);
  PlatformRegisterEditClass();
}
