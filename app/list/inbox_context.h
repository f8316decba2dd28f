// The one process-wide record of the account rows and of the current account and folder,
// shared by the message list, the main window, the dropdowns and the folder dialogs so
// that a choice made in one is seen by the others. Used from the window's thread only.
#pragma once

#include <string>
#include <vector>

#include "app/list/message_item.h"
#include "app/store/entry_id.h"
#include "app/store/folder_tree.h"

class CInboxContext {
 public:
  LONG nAccountIndex = 0;  // current account's index in accountRows
  LONG nFolderIndex = 0;   // current folder's row among the visible rows of folderTree
  // Rebuilt in place, never replaced, so holders of references always see the current tree.
  CFolderNode folderTree;
  std::wstring strFolderNameText;  // handed from the folder-name dialog to the folder dialog
  std::wstring strAccountName;     // strName of the current account row; empty until one opens
  std::wstring strFolderName;      // display name of the current folder
  // One row per message store plus the closing new-account row; rebuilt in place.
  std::vector<MessageItem> accountRows;
  CEntryID folderEntryID;  // the folder whose messages the list shows

  // Keeps a private copy; the bytes held before are released.
  void SetFolderEntryID(DWORD cb, const BYTE* lpb) { folderEntryID.Assign(cb, lpb); }

  CInboxContext() = default;
  CInboxContext(const CInboxContext&) = delete;
  CInboxContext& operator=(const CInboxContext&) = delete;
  ~CInboxContext() { ClearFolderTree(&folderTree); }
};

// The single instance, created on first use and destroyed when the process ends.
CInboxContext& GetInboxContext();
