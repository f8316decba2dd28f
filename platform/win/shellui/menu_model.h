// The menus behind HMENU handles. Shared by the menu functions and the popup window that
// shows them.
#pragma once

#include <string>
#include <vector>

#include "platform/win/shellui/menu.h"

struct MenuItem {
  UINT fType = MFT_STRING;  // MFT_STRING, MFT_SEPARATOR, with MFT_RADIOCHECK
  UINT fState = MFS_ENABLED;
  UINT wID = 0;
  std::wstring strText;
  HMENU hSubMenu = nullptr;  // owned by this item

  bool IsSeparator() const { return (fType & MFT_SEPARATOR) != 0; }
  bool IsGrayed() const { return (fState & MFS_GRAYED) != 0; }
  bool IsChecked() const { return (fState & MFS_CHECKED) != 0; }
  bool IsPopup() const { return hSubMenu != nullptr; }
};

struct MenuData {
  std::vector<MenuItem> items;
};

// Null for a handle that names no live menu.
MenuData* LookUpMenu(HMENU hMenu);

// The menu and index of an item named by position or (searching nested popups) by command.
struct MenuItemRef {
  MenuData* pMenu = nullptr;
  int nIndex = -1;
  MenuItem* Get() const { return pMenu != nullptr ? &pMenu->items[nIndex] : nullptr; }
};
MenuItemRef FindMenuItem(HMENU hMenu, UINT item, UINT uFlags);
