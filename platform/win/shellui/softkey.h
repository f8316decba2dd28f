// Soft-key menu bars of the phone shell. A bar is made from a menu resource whose two
// top-level items are the left and the right soft key; a key that is a popup opens it as a
// menu. Bars live in the soft-key area at the bottom of the screen; the bar shown last is
// the current one, and the current bar of the active window's thread answers the soft keys
// (taps in the area, VK_TSOFT1, VK_TSOFT2). A chosen key or menu item posts WM_COMMAND with
// its identifier to the bar's parent.
#pragma once

#include "platform/win/win.h"

#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010

struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;  // the menu resource (with SHCMBF_HMENU)
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;  // out: the bar
  COLORREF clrBk;
};

// Makes the bar (shown, and current, unless SHCMBF_HIDDEN) and answers TRUE with its
// handle in hwndMB. An empty bar (SHCMBF_EMPTYBAR) has no keys. The bar is destroyed with
// its parent.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The most recent bar of a window, or null.
HWND SHFindMenuBar(HWND hwnd);
// Enables or disables a soft key by position (0 left, 1 right) or by its command.
BOOL SHEnableSoftkey(HWND hwndMenuBar, UINT uid, BOOL byIndex, BOOL enable);

// Messages to a bar.
#define TB_ENABLEBUTTON (WM_USER + 1)      // wParam command, LOWORD(lParam) enable
#define TB_ISBUTTONENABLED (WM_USER + 9)   // wParam command
#define SHCMBM_GETMENU (WM_USER + 402)     // the bar's menu (owned by the bar)
#define SHCMBM_GETSUBMENU (WM_USER + 401)  // lParam: the command of a popup key; its popup

// ---- For tests and the platform ------------------------------------------------------------
// The current bar, or null.
HWND PlatformCurrentSoftKeyBar();
// Whether the key at position index (0, 1) exists and is enabled; its text into text.
BOOL PlatformGetSoftKey(HWND hwndMenuBar, int index, LPWSTR text, int maxCount, BOOL* enabled);
// Presses soft key index (0 left, 1 right) of the current bar as the user would.
BOOL PlatformPressSoftKey(int index);
