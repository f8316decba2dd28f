// Menus and popup menus of the phone platform: items with command identifiers, texts,
// separators and nested popups, built in code or loaded from a menu resource, and shown
// as a full-width popup from the bottom of the screen by TrackPopupMenuEx.
// Menus belong to the UI thread.
#pragma once

#include "platform/win/win.h"

// Item flags (InsertMenuW, AppendMenuW, ModifyMenuW, menu resources) and item states.
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800

// MENUITEMINFOW.
#define MIIM_STATE 0x0001
#define MIIM_ID 0x0002
#define MIIM_SUBMENU 0x0004
#define MIIM_TYPE 0x0010
#define MFT_STRING 0x0000
#define MFT_RADIOCHECK 0x0200
#define MFT_SEPARATOR 0x0800
#define MFS_ENABLED 0x0000
#define MFS_UNCHECKED 0x0000
#define MFS_GRAYED 0x0003
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x0008

// TrackPopupMenuEx.
#define TPM_LEFTALIGN 0x0000
#define TPM_TOPALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  DWORD dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
};

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

// ---- Menu resources --------------------------------------------------------------------
// The layout that RegisterResource(hInstance, ResourceType::Menu, id, &resource) takes.
// uFlags holds MF_STRING, MF_SEPARATOR or MF_POPUP with MF_GRAYED / MF_CHECKED; a popup
// item lists its own items. A soft-key bar reads the top-level items as its keys.
struct MenuResourceItem;
struct MenuResource {
  const MenuResourceItem* pItems;
  int cItems;
};
struct MenuResourceItem {
  UINT uFlags;
  UINT uId;
  LPCWSTR pszText;
  MenuResource popup;  // MF_POPUP only
};

// ---- Menus -----------------------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the popups it holds.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// A new menu built from the menu resource `name` (MAKEINTRESOURCEW(id)); null when there is
// no such resource. The caller destroys it.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR name);
HMENU PlatformCreateMenuFromResource(const MenuResource* resource);

// idNewItem is the command identifier, or the popup's HMENU with MF_POPUP (the menu then
// owns the popup).
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text);
// With MF_BYPOSITION the item goes before position `item` (at the end when `item` is the
// item count or -1); by command it goes before the item with that identifier, and fails
// when no item has it.
BOOL InsertMenuW(HMENU hMenu, UINT item, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text);
BOOL ModifyMenuW(HMENU hMenu, UINT item, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text);
// RemoveMenu keeps a removed popup alive (the caller owns it); DeleteMenu destroys it.
BOOL RemoveMenu(HMENU hMenu, UINT item, UINT uFlags);
BOOL DeleteMenu(HMENU hMenu, UINT item, UINT uFlags);

// Commands search nested popups too. Both answer the previous state (MF_GRAYED/MF_CHECKED)
// or (UINT)-1 / (DWORD)-1 when there is no such item.
UINT EnableMenuItem(HMENU hMenu, UINT item, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT item, UINT uCheck);
// Checks `check` and unchecks the other items of first..last (commands or positions), all
// drawn as radio items.
BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT uFlags);

int GetMenuItemCount(HMENU hMenu);  // -1 for a bad handle
// (UINT)-1 for a popup item or a position past the end.
UINT GetMenuItemID(HMENU hMenu, int pos);
HMENU GetSubMenu(HMENU hMenu, int pos);
// The item's MF_* flags (with MF_POPUP, MF_SEPARATOR); (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU hMenu, UINT item, UINT uFlags);
int GetMenuStringW(HMENU hMenu, UINT item, LPWSTR buffer, int maxCount, UINT uFlags);
BOOL GetMenuItemInfoW(HMENU hMenu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU hMenu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);

// Shows the popup full-width from the bottom of the work area and runs until the user
// chooses an item or cancels (a tap outside the menu, Escape). WM_INITMENUPOPUP is sent to
// hwnd before each popup shows: (hMenu, 0) for this one, (popup, position in its parent)
// for a nested one. With TPM_RETURNCMD the answer is the chosen command (0 for none);
// otherwise WM_COMMAND with the command is posted to hwnd and the answer is TRUE when an
// item was chosen. x, y and params are accepted for compatibility; the phone ignores them.
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, TPMPARAMS* params);
inline BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int reserved, HWND hwnd,
                           const RECT* rect) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hwnd, nullptr);
}
// For tests: the window of the popup menu being tracked, the innermost popup shown, and
// the screen rectangle of its item at nPos; null / FALSE when no menu is open.
HWND PlatformActivePopupMenuWindow();
HMENU PlatformActivePopupMenu();
BOOL PlatformGetPopupMenuItemRect(int nPos, RECT* prc);
