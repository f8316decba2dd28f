/*
 * Writes the database rows that a new store starts with. InsertStore adds the stores row first,
 * because its id goes into the folder rows, then the subtree root, whose id becomes the parent of
 * the folders listed in the table. The first failing insert ends the work and its error is
 * returned. Rows inserted before that are not removed here, so the caller's transaction has to be
 * rolled back.
 */
#include "platform/mapi/store_rows.h"

#include "platform/mapi/text.h"

namespace {
struct StandardFolder {
  const char* pszName;
  ULONG ulType;
  int nRole;
};
const StandardFolder kStandardFolders[] = {
    {"Inbox", FOLDER_GENERIC | FOLDER_TYPE_INBOX, kRoleInbox},
    {"Outbox", FOLDER_GENERIC | FOLDER_TYPE_OUTBOX, kRoleOutbox},
    {"Sent Items", FOLDER_GENERIC | FOLDER_TYPE_SENTITEMS, kRoleSentItems},
    {"Deleted Items", FOLDER_GENERIC | FOLDER_TYPE_DELETEDITEMS, kRoleDeletedItems},
    {"Drafts", FOLDER_GENERIC | FOLDER_TYPE_DRAFTS, kRoleDrafts},
    {"IPM.SRRoot", FOLDER_GENERIC, kRoleSearchRoot},
};
}  // namespace

HRESULT InsertFolderRow(CStoreDb& db, int64_t storeId, int64_t parentId, const std::string& name,
                        ULONG type, int role, int64_t* id) {
  CStatement stmt = db.Prepare(
      "INSERT INTO folders(store_id, parent_id, name, folder_type, role) VALUES(?, ?, ?, ?, ?)");
  stmt.Bind(1, storeId);
  // Parent 0 stands for no parent and is stored as NULL; InsertStore passes it for the subtree
  // root.
  if (parentId)
    stmt.Bind(2, parentId);
  else
    stmt.BindNull(2);
  stmt.Bind(3, name).Bind(4, static_cast<int64_t>(type)).Bind(5, static_cast<int64_t>(role));
  if (stmt.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  *id = db.LastInsertId();
  return S_OK;
}

HRESULT InsertStore(CStoreDb& db, const std::wstring& name, const std::wstring& email,
                    bool platform, bool isDefault, int64_t* storeId) {
  CStatement stmt =
      db.Prepare("INSERT INTO stores(name, email, platform, is_default) VALUES(?, ?, ?, ?)");
  stmt.Bind(1, WideToUtf8(name));
  if (email.empty())
    stmt.BindNull(2);
  else
    stmt.Bind(2, WideToUtf8(email));
  stmt.Bind(3, platform ? 1 : 0).Bind(4, isDefault ? 1 : 0);
  if (stmt.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  *storeId = db.LastInsertId();
  int64_t subtree = 0, folder = 0;
  HRESULT hr = InsertFolderRow(db, *storeId, 0, "IPM_SUBTREE", FOLDER_ROOT, kRoleSubtree, &subtree);
  for (const auto& standard : kStandardFolders) {
    // Tested before each insert, so a failed subtree insert adds no folders under parent 0.
    if (FAILED(hr)) break;
    hr = InsertFolderRow(db, *storeId, subtree, standard.pszName, standard.ulType, standard.nRole,
                         &folder);
  }
  return hr;
}
