/*
 * Keeps the menus behind HMENU values in one table and implements the calls that build, change,
 * query and destroy them. LookUpMenu resolves a handle to its item list, and FindMenuItem turns a
 * position or command into a menu and an index, which the calls on a single item then read or
 * change. Popup handles are checked before they are attached, so a popup gets one owner and no
 * menu contains itself; the recursive searches and DestroyMenu rely on that. An item reference is
 * good until its menu's item list changes or the menu is destroyed.
 */
#include <memory>

#include "platform/sys/handle_registry.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/menu_model.h"

namespace {

// The table owns each MenuData on the heap, so a pointer from LookUpMenu stays good while other
// menus are added. It dies when DestroyMenu removes the handle.
typedef CHandleRegistry<MenuData, std::unique_ptr<MenuData>> MenuTable;

// Handles are numbers that are never reused, so a stale handle names no menu.
MenuTable& Table() {
  // Created on first use and not deleted, so code running during static destruction can still
  // reach it.
  static MenuTable* table = new MenuTable(HandleValues::Numbers, 0x4000);  // lives to the end
  return *table;
}

HMENU NewMenu() {
  return static_cast<HMENU>(Table().Add(std::make_unique<MenuData>()));
}

// DestroyMenu calls this for each item and this calls DestroyMenu, so together they take down a
// whole tree. Clearing the handle makes the item stop counting as a popup.
void DestroyItemPopup(MenuItem& item) {
  if (item.hSubMenu != nullptr) DestroyMenu(item.hSubMenu);
  item.hSubMenu = nullptr;
}

// True when hWanted is hMenu itself or lies at any depth below it. Counting the menu itself is
// what keeps a menu from being put into itself.
bool Contains(HMENU hMenu, HMENU hWanted) {
  if (hMenu == hWanted) return true;
  MenuData* menu = LookUpMenu(hMenu);
  if (menu == nullptr) return false;
  for (const MenuItem& item : menu->items)
    if (item.hSubMenu != nullptr && Contains(item.hSubMenu, hWanted)) return true;
  return false;
}

// Looks through the whole table, not one tree: a popup held by two items would be destroyed with
// the first and leave a stale handle in the second.
bool IsOwnedAnywhere(HMENU hWanted) {
  return Table().AnyOf([hWanted](const MenuData& menu) {
    for (const MenuItem& item : menu.items)
      if (item.hSubMenu == hWanted) return true;
    return false;
  });
}

// Builds the item that the MF_* flags describe; false when a popup handle is unusable
// (no menu, already held by a menu, or holding the menu it would go into).
bool MakeItem(HMENU hTarget, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text, MenuItem* item) {
  item->fType = (uFlags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
  item->fState = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  item->strText = (text != nullptr && !(uFlags & MF_SEPARATOR)) ? text : L"";
  item->hSubMenu = nullptr;
  item->wID = 0;
  if (uFlags & MF_POPUP) {
    HMENU hPopup = reinterpret_cast<HMENU>(idNewItem);
    // hTarget is the menu the call named, even when the item lands in a nested popup. That is
    // enough: with one owner per popup, an unowned hPopup above the nested menu is also above
    // hTarget, or is hTarget.
    if (LookUpMenu(hPopup) == nullptr || IsOwnedAnywhere(hPopup) || Contains(hPopup, hTarget))
      return false;
    item->hSubMenu = hPopup;
  } else if (!(uFlags & MF_SEPARATOR)) {
    item->wID = static_cast<UINT>(idNewItem);
  }
  return true;
}

// Tries the menu's own items first, then its popups depth first in item order, so an identifier
// used at both levels resolves to the outer item. Popups and separators are passed over because
// their wID is not a command.
MenuItemRef FindByCommand(HMENU hMenu, UINT id) {
  MenuData* menu = LookUpMenu(hMenu);
  if (menu == nullptr) return {};
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (!item.IsPopup() && !item.IsSeparator() && item.wID == id)
      return {menu, static_cast<int>(i)};
  }
  for (const MenuItem& item : menu->items) {
    if (!item.IsPopup()) continue;
    MenuItemRef found = FindByCommand(item.hSubMenu, id);
    if (found.pMenu != nullptr) return found;
  }
  return {};
}

BOOL InsertItem(HMENU hMenu, UINT item, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text) {
  MenuData* menu = LookUpMenu(hMenu);
  if (menu == nullptr) return FALSE;
  MenuData* target = menu;
  size_t index = menu->items.size();
  // With three items, position 1 inserts before the second item, while position 9 keeps the
  // default index 3 and appends.
  if (uFlags & MF_BYPOSITION) {
    if (item < menu->items.size()) index = item;
  } else if (item != static_cast<UINT>(-1)) {
    // Before the item of that command; with no such item there is no place to insert.
    MenuItemRef ref = FindByCommand(hMenu, item);
    if (ref.pMenu == nullptr) return FALSE;
    // The item with that command may sit in a nested popup; the new item then goes into that
    // popup, not into hMenu.
    target = ref.pMenu;
    index = static_cast<size_t>(ref.nIndex);
  }
  MenuItem newItem;
  // The item is complete before the list is touched, so a refused popup leaves the menu as it was
  // and still belongs to the caller.
  if (!MakeItem(hMenu, uFlags, idNewItem, text, &newItem)) return FALSE;
  target->items.insert(target->items.begin() + static_cast<long>(index), std::move(newItem));
  return TRUE;
}

BOOL RemoveItem(HMENU hMenu, UINT item, UINT uFlags, bool destroyPopup) {
  MenuItemRef ref = FindMenuItem(hMenu, item, uFlags);
  if (ref.pMenu == nullptr) return FALSE;
  // This must come before the erase, which drops the last handle the menu holds to the popup.
  if (destroyPopup) DestroyItemPopup(*ref.Get());
  ref.pMenu->items.erase(ref.pMenu->items.begin() + ref.nIndex);
  return TRUE;
}

UINT ItemFlags(const MenuItem& item) {
  UINT flags = item.fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  if (item.IsSeparator()) flags |= MF_SEPARATOR;
  if (item.IsPopup()) flags |= MF_POPUP;
  return flags;
}

// Each popup is filled before it is attached. Until AppendMenuW succeeds no menu owns it, so both
// failure paths destroy it here; popups attached earlier go when the caller destroys hMenu.
bool BuildFromResource(HMENU hMenu, const MenuResource& resource) {
  for (int i = 0; i < resource.cItems; ++i) {
    const MenuResourceItem& source = resource.pItems[i];
    UINT_PTR idOrPopup = source.uId;
    if (source.uFlags & MF_POPUP) {
      HMENU hPopup = CreatePopupMenu();
      if (!BuildFromResource(hPopup, source.popup)) {
        DestroyMenu(hPopup);
        return false;
      }
      idOrPopup = reinterpret_cast<UINT_PTR>(hPopup);
    }
    if (!AppendMenuW(hMenu, source.uFlags, idOrPopup, source.pszText)) {
      if (source.uFlags & MF_POPUP) DestroyMenu(reinterpret_cast<HMENU>(idOrPopup));
      return false;
    }
  }
  return true;
}

}  // namespace

MenuData* LookUpMenu(HMENU hMenu) {
  return Table().Find(hMenu);
}

MenuItemRef FindMenuItem(HMENU hMenu, UINT item, UINT uFlags) {
  if (!(uFlags & MF_BYPOSITION)) return FindByCommand(hMenu, item);
  MenuData* menu = LookUpMenu(hMenu);
  if (menu == nullptr || item >= menu->items.size()) return {};
  return {menu, static_cast<int>(item)};
}

HMENU CreateMenu() {
  return NewMenu();
}

HMENU CreatePopupMenu() {
  return NewMenu();
}

BOOL DestroyMenu(HMENU hMenu) {
  // The entry leaves the table first, so the handle is already dead while the nested popups go. A
  // second call with the same handle finds nothing and returns FALSE.
  std::unique_ptr<MenuData> menu = Table().Remove(hMenu);
  if (menu == nullptr) return FALSE;
  for (MenuItem& item : menu->items) DestroyItemPopup(item);
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
  return LookUpMenu(hMenu) != nullptr;
}

HMENU PlatformCreateMenuFromResource(const MenuResource* resource) {
  if (resource == nullptr) return nullptr;
  HMENU hMenu = CreateMenu();
  if (!BuildFromResource(hMenu, *resource)) {
    DestroyMenu(hMenu);
    return nullptr;
  }
  return hMenu;
}

HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR name) {
  // Resources are found by number here; a pointer to a string name must not be cut down to an
  // identifier.
  if (!IS_INTRESOURCE(name)) return nullptr;
  UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  return PlatformCreateMenuFromResource(
      static_cast<const MenuResource*>(FindResourceData(hInstance, ResourceType::Menu, id)));
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text) {
  // As a position, -1 is beyond the item count, so InsertItem keeps its default index, the end.
  return InsertItem(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, idNewItem, text);
}

BOOL InsertMenuW(HMENU hMenu, UINT item, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text) {
  return InsertItem(hMenu, item, uFlags, idNewItem, text);
}

BOOL ModifyMenuW(HMENU hMenu, UINT item, UINT uFlags, UINT_PTR idNewItem, LPCWSTR text) {
  MenuItemRef ref = FindMenuItem(hMenu, item, uFlags);
  if (ref.pMenu == nullptr) return FALSE;
  HMENU hOldPopup = ref.Get()->hSubMenu;
  // Handing back the popup the item already holds needs its own path: MakeItem would refuse it as
  // owned, and destroying the old popup would destroy the one being kept.
  bool keepsPopup = (uFlags & MF_POPUP) && reinterpret_cast<HMENU>(idNewItem) == hOldPopup;
  MenuItem replacement;
  if (keepsPopup) {
    MakeItem(hMenu, uFlags & ~static_cast<UINT>(MF_POPUP), 0, text, &replacement);
    replacement.hSubMenu = hOldPopup;
  } else {
    // The new item is checked before the old popup is destroyed, so a refused change loses
    // nothing.
    if (!MakeItem(hMenu, uFlags, idNewItem, text, &replacement)) return FALSE;
    if (hOldPopup != nullptr) DestroyMenu(hOldPopup);
  }
  *ref.Get() = std::move(replacement);
  return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT item, UINT uFlags) {
  return RemoveItem(hMenu, item, uFlags, false);
}

BOOL DeleteMenu(HMENU hMenu, UINT item, UINT uFlags) {
  return RemoveItem(hMenu, item, uFlags, true);
}

UINT EnableMenuItem(HMENU hMenu, UINT item, UINT uEnable) {
  MenuItem* target = FindMenuItem(hMenu, item, uEnable).Get();
  if (target == nullptr) return static_cast<UINT>(-1);
  UINT previous = target->fState & (MF_GRAYED | MF_DISABLED);
  // uEnable carries both the lookup mode and the new state. A checked, grayed item (0x0009) given
  // MF_DISABLED becomes 0x000A and the call returns 0x0001.
  target->fState = (target->fState & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) |
                   (uEnable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

DWORD CheckMenuItem(HMENU hMenu, UINT item, UINT uCheck) {
  MenuItem* target = FindMenuItem(hMenu, item, uCheck).Get();
  if (target == nullptr) return static_cast<DWORD>(-1);
  DWORD previous = target->fState & MF_CHECKED;
  target->fState = (target->fState & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return previous;
}

BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT uFlags) {
  MenuItemRef checkRef = FindMenuItem(hMenu, check, uFlags);
  if (checkRef.pMenu == nullptr) return FALSE;
  MenuData* menu = checkRef.pMenu;
  // Works on the one menu that holds the checked item. With first 10, last 12 and check 11, item
  // 11 gets the mark, 10 and 12 lose it, and the same range in other popups is untouched.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& item = menu->items[i];
    UINT key = (uFlags & MF_BYPOSITION) ? static_cast<UINT>(i) : item.wID;
    if (item.IsSeparator() || item.IsPopup() || key < first || key > last) continue;
    item.fType |= MFT_RADIOCHECK;
    if (static_cast<int>(i) == checkRef.nIndex)
      item.fState |= MF_CHECKED;
    else
      item.fState &= ~static_cast<UINT>(MF_CHECKED);
  }
  return TRUE;
}

int GetMenuItemCount(HMENU hMenu) {
  MenuData* menu = LookUpMenu(hMenu);
  return menu != nullptr ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int pos) {
  if (pos < 0) return static_cast<UINT>(-1);
  MenuItem* item = FindMenuItem(hMenu, static_cast<UINT>(pos), MF_BYPOSITION).Get();
  // A separator is not refused here; it answers its stored wID, which is 0 when MakeItem built it.
  if (item == nullptr || item->IsPopup()) return static_cast<UINT>(-1);
  return item->wID;
}

HMENU GetSubMenu(HMENU hMenu, int pos) {
  if (pos < 0) return nullptr;
  MenuItem* item = FindMenuItem(hMenu, static_cast<UINT>(pos), MF_BYPOSITION).Get();
  return item != nullptr ? item->hSubMenu : nullptr;
}

UINT GetMenuState(HMENU hMenu, UINT item, UINT uFlags) {
  MenuItem* target = FindMenuItem(hMenu, item, uFlags).Get();
  return target != nullptr ? ItemFlags(*target) : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU hMenu, UINT item, LPWSTR buffer, int maxCount, UINT uFlags) {
  MenuItem* target = FindMenuItem(hMenu, item, uFlags).Get();
  if (target == nullptr) return 0;
  int length = static_cast<int>(target->strText.size());
  if (buffer == nullptr || maxCount <= 0) return length;
  // One place is kept for the terminator: "Open" with maxCount 3 copies "Op" and returns 2.
  // Without a buffer the call returns the full length, 4.
  int copied = length < maxCount - 1 ? length : maxCount - 1;
  target->strText.copy(buffer, static_cast<size_t>(copied));
  buffer[copied] = 0;
  return copied;
}

BOOL GetMenuItemInfoW(HMENU hMenu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
  if (info == nullptr) return FALSE;
  MenuItem* target = FindMenuItem(hMenu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND).Get();
  if (target == nullptr) return FALSE;
  if (info->fMask & MIIM_ID) info->wID = target->wID;
  if (info->fMask & MIIM_STATE) info->fState = target->fState;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = target->hSubMenu;
  if (info->fMask & MIIM_TYPE) {
    info->fType = target->fType;
    UINT length = static_cast<UINT>(target->strText.size());
    // cch must be above zero before 1 is taken from it, as the unsigned value would wrap. It goes
    // in as the buffer size and comes out as a length without the terminator.
    if (info->dwTypeData != nullptr && info->cch > 0) {
      UINT copied = length < info->cch - 1 ? length : info->cch - 1;
      target->strText.copy(info->dwTypeData, copied);
      info->dwTypeData[copied] = 0;
      info->cch = copied;
    } else {
      info->cch = length;
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU hMenu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  if (info == nullptr) return FALSE;
  MenuItem* target = FindMenuItem(hMenu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND).Get();
  if (target == nullptr) return FALSE;
  // The popup is handled first because it is the one field that can be refused; nothing has been
  // written to the item by then.
  if (info->fMask & MIIM_SUBMENU) {
    if (info->hSubMenu != nullptr &&
        (LookUpMenu(info->hSubMenu) == nullptr || IsOwnedAnywhere(info->hSubMenu) ||
         Contains(info->hSubMenu, hMenu)))
      return FALSE;
    // The item lets go of its old popup without destroying it, as the caller handed it in.
    target = FindMenuItem(hMenu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND).Get();
    target->hSubMenu = info->hSubMenu;
  }
  if (info->fMask & MIIM_ID) target->wID = info->wID;
  if (info->fMask & MIIM_STATE) target->fState = info->fState;
  if (info->fMask & MIIM_TYPE) {
    target->fType = info->fType;
    target->strText = (info->dwTypeData != nullptr && !(info->fType & MFT_SEPARATOR))
                          ? std::wstring(info->dwTypeData)
                          : std::wstring();
  }
  return TRUE;
}
