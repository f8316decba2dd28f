// What the soft-key menus offer each time one opens: items grayed, checked, retitled,
// added or removed by the account, the folder, the selected message and the page; and the
// left soft key that follows the number of messages.
#pragma once

#include <string>

#include "platform/win/shellui/menu.h"

// What the menu rules read of the message list and the main window.
class IMenuStateSource {
 public:
  virtual ~IMenuStateSource() = default;
  virtual int ItemCount() = 0;
  virtual int UnreadCount() = 0;
  // -1 when nothing is selected.
  virtual int SelectionIndex() = 0;
  virtual DWORD SelectedFlags() = 0;
  virtual std::wstring SelectedClass() = 0;
  // Whether the list's current folder is the one the store names by that property.
  virtual BOOL IsCurrentFolder(ULONG ulPropTag) = 0;
  virtual int SortKey() = 0;
  // The main window's account name: a store's display name, "SMS" or "ActiveSync".
  virtual std::wstring AccountName() = 0;
  // The account page: its rows (the accounts, then the row for setting up a new one) and
  // the account name of a row.
  virtual int RowCount() = 0;
  virtual std::wstring AccountNameAt(int nRow) = 0;
  // Reads the conversation-mode setting again; not 0 when the mode is off.
  virtual int ConversationModeOff() = 0;
};

// What the main window must remember from an opening for the commands that follow.
struct MenuMemory {
  BOOL bSelectedItemIsRead = FALSE;  // 2006 marks unread
  BOOL bCopyToSim = FALSE;           // 2022 copies to the SIM, else back to the phone
};

// Retitling removes the item and inserts a new enabled one with the same command at the
// same position of hMenu, so it also enables it. FALSE, and the item as it was, when hMenu
// has no such item.
BOOL RetitleMenuItem(HMENU hMenu, UINT uId, LPCWSTR szText);

// WM_INITMENUPOPUP on the message page: hPopup opened at nPosition (0 the "Menu" popup of
// the main bar, 1 "Reply", 7 "Sort By", 8 "Tools"; other positions change nothing). Texts
// come from hInstance's string table. The caller closes any open dropdown first.
void InitMessagePageMenu(HMENU hPopup, int nPosition, IMenuStateSource& source, HINSTANCE hInstance,
                         MenuMemory& memory);
// WM_INITMENUPOPUP on the account page: the "Menu" popup of the account bar (position 0).
void InitAccountPageMenu(HMENU hPopup, int nPosition, IMenuStateSource& source);

// UM_ITEMS_CHANGED: on the message page the left soft key of the current bar (the
// delete-mode bar in delete mode, else the main bar) is enabled while there are messages.
// Nothing on the account page.
void UpdateSoftKeyState(HWND hMainBar, HWND hDeleteModeBar, int nPage, BOOL bDeleteMode,
                        int nItemCount);
