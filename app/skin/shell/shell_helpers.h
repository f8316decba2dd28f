// Shell calls that dialogs and menus of the inbox need: full-screen dialogs with a Done
// button, soft-key bars from menu resources, replacing a menu item in place, and moving a
// dialog's controls below a drawn title line.
#pragma once

#include "platform/win/win.h"

// The dialogs pass 5: Done button (1) and sized full-screen (4).
BOOL InitFullScreenDialog(HWND hDlg, DWORD dwFlags);
// A soft-key bar for hWnd made from menu resource nMenuId of the program.
BOOL CreateSoftKeyBar(HWND hWnd, UINT nMenuId);
// Removes the item (a command, or a position with MF_BYPOSITION) and inserts at its place a
// new item with uFlags, nNewId and pszText. False when the item is not there.
BOOL ReplaceMenuItem(HMENU hMenu, UINT uItem, UINT uFlags, UINT nNewId, LPCWSTR pszText);
// Moves every child window of hWnd down by nDistance pixels (up when negative), keeping
// its size, without repainting.
void ShiftChildWindows(HWND hWnd, int nDistance);
