/*
 * Describes the program's menus as nested constant tables and registers them. A popup row points
 * to the array of its own items, so inner arrays come before the menus that hold them. The table
 * kMenus ties each top-level bar to its identifier, and RegisterMenuResources walks it.
 */
#include "app/resources/menus.h"

#include "platform/win/resource.h"
#include "platform/win/shellui/menu.h"

namespace {

// Expands to an array's address and its length, so kReplyItems yields a count of 3. It needs a
// real array: _countof refuses a plain pointer.
#define MENU_ITEMS(items) \
  { items, static_cast<int>(_countof(items)) }

// Copied into the tables below wherever a dividing line is wanted. A separator takes up a position
// like other rows, which matters to code that finds items by position.
const MenuResourceItem kSeparator = {MF_SEPARATOR, 0, nullptr, {}};

// Menu 2000, the main bar.
const MenuResourceItem kReplyItems[] = {
    {MF_STRING, IDM_REPLY, L"Reply", {}},
    {MF_STRING, IDM_REPLY_ALL, L"Reply All", {}},
    {MF_STRING, IDM_FORWARD, L"Forward", {}},
};
const MenuResourceItem kSortByItems[] = {
    {MF_STRING, IDM_SORT_BY_TYPE, L"Message Type", {}},
    {MF_STRING, IDM_SORT_BY_FROM, L"From", {}},
    {MF_STRING, IDM_SORT_BY_RECEIVED, L"Received", {}},
    {MF_STRING, IDM_SORT_BY_SUBJECT, L"Subject", {}},
};
const MenuResourceItem kToolsItems[] = {
    {MF_STRING, IDM_MANAGE_FOLDERS, L"Manage Folders", {}},
    kSeparator,
    {MF_STRING, IDM_EMPTY_DELETED_ITEMS, L"Empty Deleted Items", {}},
    {MF_STRING, IDM_CLEAR, L"Clear", {}},
    kSeparator,
    {MF_STRING, IDM_CONVERSATION_MODE, L"Enable Conversation Model", {}},
    kSeparator,
    {MF_STRING, IDM_NEW_ACCOUNT, L"New Account...", {}},
    {MF_STRING, IDM_OPTIONS, L"Options...", {}},
};
// The MAIN_MENU_POS_ constants in menus.h depend on this order: counting from 0, Reply is 1, the
// first separator 6, Sort By 7 and Tools 8. A row added or removed above one of these popups
// shifts it, and its constant must follow.
const MenuResourceItem kMainMenuItems[] = {
    {MF_STRING, IDM_NEW, L"New", {}},
    {MF_POPUP, 0, L"Reply", MENU_ITEMS(kReplyItems)},
    {MF_STRING, IDM_MARK_AS_READ, L"Mark as Read", {}},
    {MF_STRING, IDM_MOVE, L"Move...", {}},
    {MF_STRING, IDM_DELETE_ALL, L"Delete All", {}},
    {MF_STRING, IDM_DELETE_ALL_READ, L"Delete All Read", {}},
    kSeparator,
    {MF_POPUP, 0, L"Sort By", MENU_ITEMS(kSortByItems)},
    {MF_POPUP, 0, L"Tools", MENU_ITEMS(kToolsItems)},
    kSeparator,
    {MF_STRING, IDM_COPY_TO_SIM, L"Copy to Sim", {}},
    {MF_STRING, IDM_SEND_RECEIVE, L"Send/Receive", {}},
    {MF_STRING, IDM_MMS_OPTIONS, L"MMS Options...", {}},
};
const MenuResourceItem kMainBarItems[] = {
    {MF_STRING, IDM_DELETE_MODE, L"Delete", {}},
    {MF_POPUP, 0, L"Menu", MENU_ITEMS(kMainMenuItems)},
};

// Menus 110 and 111, the folder dialog's bars (moving, managing).
const MenuResourceItem kFolderMoveBarItems[] = {
    {MF_STRING, IDM_FOLDER_SELECT, L"Select", {}},
    {MF_STRING, IDM_FOLDER_CANCEL, L"Cancel", {}},
};
const MenuResourceItem kFolderManageMenuItems[] = {
    {MF_STRING, IDM_FOLDER_NEW, L"New Folder...", {}},
    {MF_STRING, IDM_FOLDER_RENAME, L"Rename...", {}},
    {MF_STRING, IDM_FOLDER_DELETE, L"Delete", {}},
};
const MenuResourceItem kFolderManageBarItems[] = {
    {MF_STRING, IDM_FOLDER_CANCEL, L"Cancel", {}},
    {MF_POPUP, 0, L"Menu", MENU_ITEMS(kFolderManageMenuItems)},
};

// Menu 112, the account page's bar.
const MenuResourceItem kAccountMenuItems[] = {
    {MF_STRING | MF_GRAYED, IDM_ACCOUNT_OPTIONS, L"Options", {}},
    {MF_STRING | MF_GRAYED, IDM_ACCOUNT_DELETE, L"Delete", {}},
};
// Both rows of the popup start grayed and cannot be chosen until they are enabled at run time.
const MenuResourceItem kAccountBarItems[] = {
    {MF_STRING, IDM_ACCOUNT_SELECT, L"Select", {}},
    {MF_POPUP, 0, L"Menu", MENU_ITEMS(kAccountMenuItems)},
};

// Menu 113, the delete-mode bar.
const MenuResourceItem kDeleteModeBarItems[] = {
    {MF_STRING, IDM_DELETE_MODE_ALL, L"Delete All", {}},
    {MF_STRING, IDM_DELETE_MODE_DONE, L"Done", {}},
};

struct MenuEntry {
  UINT id;
  MenuResource menu;
};

// A new top-level menu needs a row here to be registered; popups are reached through their parents
// and need none.
const MenuEntry kMenus[] = {
    {IDR_MAIN_BAR, MENU_ITEMS(kMainBarItems)},
    {IDR_FOLDER_MOVE_BAR, MENU_ITEMS(kFolderMoveBarItems)},
    {IDR_FOLDER_MANAGE_BAR, MENU_ITEMS(kFolderManageBarItems)},
    {IDR_ACCOUNT_BAR, MENU_ITEMS(kAccountBarItems)},
    {IDR_DELETE_MODE_BAR, MENU_ITEMS(kDeleteModeBarItems)},
};

}  // namespace

void RegisterMenuResources(HINSTANCE hInstance) {
  // The loop variable must stay a reference: the address of entry.menu is registered, and with a
  // copy it would point to a local that is gone after each turn.
  for (const MenuEntry& entry : kMenus)
    RegisterResource(hInstance, ResourceType::Menu, entry.id, &entry.menu);
}
