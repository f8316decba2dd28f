// The rows a store is made of: its row in the stores table, its IPM subtree and standard
// folders, and a folder's row. Part of the database layer: the database seeds the platform's
// own stores with them when it makes a new file, and the store operations build on them.
#pragma once

#include <string>

#include "platform/mapi/store_db.h"

// What a folder is to its store; a user's folder has no role.
enum FolderRole {
  kRoleUser = 0,
  kRoleSubtree = 1,
  kRoleInbox = 2,
  kRoleOutbox = 3,
  kRoleSentItems = 4,
  kRoleDeletedItems = 5,
  kRoleDrafts = 6,
  kRoleSearchRoot = 7,
};

// A folder's row, with no change-log record. Caller holds a write transaction.
HRESULT InsertFolderRow(CStoreDb& db, int64_t storeId, int64_t parentId, const std::string& name,
                        ULONG type, int role, int64_t* id);
// A store's row with its IPM subtree and standard folders, with no change-log record. Caller
// holds a write transaction.
HRESULT InsertStore(CStoreDb& db, const std::wstring& name, const std::wstring& email,
                    bool platform, bool isDefault, int64_t* storeId);
