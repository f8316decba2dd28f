#include "platform/mapi/store_ops.h"

#include <cstring>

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

struct MessageColumn {
  ULONG ulTag;
  const char* pszColumn;
};
const MessageColumn kMessageColumns[] = {
    {PR_MESSAGE_FLAGS, "flags"},
    {PR_MSG_STATUS, "status"},
    {PR_SENDER_NAME_W, "sender_name"},
    {PR_SENDER_EMAIL_ADDRESS_W, "sender_addr"},
    {PR_SUBJECT_W, "subject"},
    {PR_MESSAGE_CLASS_W, "class"},
    {PR_MESSAGE_DELIVERY_TIME, "delivery_time"},
    {PR_LAST_MODIFICATION_TIME, "mod_time"},
    {PR_CREATION_TIME, "creation_time"},
    {PR_MESSAGE_SIZE, "size"},
    {PR_SIM_INDEX, "sim_index"},
    {PR_BODY_W, "body"},
    {PR_DISPLAY_TO_W, "display_to"},
};

bool SameIdAcceptedType(ULONG natural, ULONG tag) {
  if (PROP_ID(natural) != PROP_ID(tag)) return false;
  ULONG want = PROP_TYPE(tag);
  if (want == PROP_TYPE(natural) || want == PT_UNSPECIFIED) return true;
  return PROP_TYPE(natural) == PT_UNICODE && want == PT_STRING8;
}

const MessageColumn* FindMessageColumn(ULONG tag) {
  for (const auto& column : kMessageColumns)
    if (SameIdAcceptedType(column.ulTag, tag)) return &column;
  return nullptr;
}

bool IsComputedMessageTag(ULONG tag) {
  ULONG id = PROP_ID(tag);
  return id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_PARENT_ENTRYID) ||
         id == PROP_ID(PR_STORE_ENTRYID) || id == PROP_ID(PR_OBJECT_TYPE);
}

bool LogChange(CStoreDb& db, ULONG event, ULONG objType, int64_t storeId, EntryBytes obj,
               EntryBytes parent, EntryBytes oldObj = {}, EntryBytes oldParent = {}) {
  ChangeRecord change;
  change.ulEvent = event;
  change.ulObjType = objType;
  change.nStoreId = storeId;
  change.obj = std::move(obj);
  change.parent = std::move(parent);
  change.oldObj = std::move(oldObj);
  change.oldParent = std::move(oldParent);
  return db.LogChange(change);
}

EntryBytes FolderEid(int64_t id) {
  return id ? EncodeEntryId(MAPI_FOLDER, id) : EntryBytes();
}
EntryBytes MessageEid(int64_t id) {
  return EncodeEntryId(MAPI_MESSAGE, id);
}
EntryBytes StoreEid(int64_t id) {
  return EncodeEntryId(MAPI_STORE, id);
}

HRESULT InsertFolderRow(CStoreDb& db, int64_t storeId, int64_t parentId, const std::string& name,
                        ULONG type, int role, int64_t* id) {
  CStatement stmt = db.Prepare(
      "INSERT INTO folders(store_id, parent_id, name, folder_type, role) VALUES(?, ?, ?, ?, ?)");
  stmt.Bind(1, storeId);
  if (parentId)
    stmt.Bind(2, parentId);
  else
    stmt.BindNull(2);
  stmt.Bind(3, name).Bind(4, static_cast<int64_t>(type)).Bind(5, static_cast<int64_t>(role));
  if (stmt.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  *id = db.LastInsertId();
  return S_OK;
}

int64_t ChildByName(CStoreDb& db, int64_t parentId, const std::string& name) {
  CStatement stmt = db.Prepare("SELECT id FROM folders WHERE parent_id = ? AND name = ?");
  stmt.Bind(1, parentId).Bind(2, name);
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

// True when folderId is ancestorId or lies below it.
bool IsWithin(CStoreDb& db, int64_t folderId, int64_t ancestorId) {
  FolderInfo info;
  for (int64_t id = folderId; id && LoadFolder(db, id, &info); id = info.nParentId)
    if (id == ancestorId) return true;
  return false;
}

void CollectSubtree(CStoreDb& db, int64_t folderId, std::vector<int64_t>* ids) {
  ids->push_back(folderId);
  for (const FolderInfo& child : ChildFolders(db, folderId)) CollectSubtree(db, child.nId, ids);
}

HRESULT DeleteFolderRows(CStoreDb& db, int64_t folderId) {
  CStatement props = db.Prepare(
      "DELETE FROM message_props WHERE message_id IN (SELECT id FROM messages WHERE folder_id = "
      "?)");
  props.Bind(1, folderId);
  if (props.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  CStatement messages = db.Prepare("DELETE FROM messages WHERE folder_id = ?");
  messages.Bind(1, folderId);
  if (messages.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  CStatement folder = db.Prepare("DELETE FROM folders WHERE id = ?");
  folder.Bind(1, folderId);
  return folder.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT CopyMessageRow(CStoreDb& db, int64_t messageId, int64_t destStoreId, int64_t destFolderId,
                       int64_t* newId) {
  CStatement copy = db.Prepare(
      "INSERT INTO messages(store_id, folder_id, flags, status, sender_name, sender_addr,"
      " subject, class, delivery_time, mod_time, creation_time, size, sim_index, body,"
      " display_to) SELECT ?, ?, flags, status, sender_name, sender_addr, subject, class,"
      " delivery_time, mod_time, creation_time, size, sim_index, body, display_to"
      " FROM messages WHERE id = ?");
  copy.Bind(1, destStoreId).Bind(2, destFolderId).Bind(3, messageId);
  if (copy.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  *newId = db.LastInsertId();
  CStatement props = db.Prepare(
      "INSERT INTO message_props(message_id, tag, value)"
      " SELECT ?, tag, value FROM message_props WHERE message_id = ?");
  props.Bind(1, *newId).Bind(2, messageId);
  return props.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT CopyFolderTree(CStoreDb& db, int64_t folderId, int64_t destId, int64_t destStoreId,
                       const std::string& name, bool subfolders, int64_t* newId) {
  FolderInfo source;
  if (!LoadFolder(db, folderId, &source)) return MAPI_E_NOT_FOUND;
  HRESULT hr = InsertFolderRow(db, destStoreId, destId, name, FOLDER_GENERIC, kRoleUser, newId);
  if (FAILED(hr)) return hr;
  CStatement ids = db.Prepare("SELECT id FROM messages WHERE folder_id = ? ORDER BY id");
  ids.Bind(1, folderId);
  std::vector<int64_t> messages;
  while (ids.Step() == SQLITE_ROW) messages.push_back(ids.Int(0));
  for (int64_t messageId : messages) {
    int64_t copyId = 0;
    if (FAILED(hr = CopyMessageRow(db, messageId, destStoreId, *newId, &copyId))) return hr;
  }
  if (!subfolders) return S_OK;
  for (const FolderInfo& child : ChildFolders(db, folderId)) {
    if (child.nId == *newId) continue;
    int64_t childCopy = 0;
    hr = CopyFolderTree(db, child.nId, *newId, destStoreId, child.strName, true, &childCopy);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

bool StepDone(CStatement& stmt) {
  return stmt.Step() == SQLITE_DONE;
}
}  // namespace

// ---- Stores ----------------------------------------------------------------------------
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
  if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  *storeId = db.LastInsertId();
  int64_t subtree = 0, folder = 0;
  HRESULT hr = InsertFolderRow(db, *storeId, 0, "IPM_SUBTREE", FOLDER_ROOT, kRoleSubtree, &subtree);
  for (const auto& standard : kStandardFolders) {
    if (FAILED(hr)) break;
    hr = InsertFolderRow(db, *storeId, subtree, standard.pszName, standard.ulType, standard.nRole,
                         &folder);
  }
  return hr;
}

HRESULT CreateStore(CStoreDb& db, const std::string& name, const std::string& email,
                    int64_t* storeId) {
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  HRESULT hr = InsertStore(db, Utf8ToWide(name), Utf8ToWide(email), false, false, storeId);
  if (FAILED(hr)) return hr;
  if (!LogChange(db, fnevObjectCreated, MAPI_STORE, *storeId, StoreEid(*storeId), {}) ||
      !LogChange(db, fnevObjectModified, MAPI_STORE, *storeId, StoreEid(*storeId), {}))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT DeleteStore(CStoreDb& db, int64_t storeId) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  StoreInfo info;
  if (!LoadStore(db, storeId, &info)) return MAPI_E_NOT_FOUND;
  const char* const steps[] = {
      "DELETE FROM message_props WHERE message_id IN (SELECT id FROM messages WHERE store_id = ?)",
      "DELETE FROM messages WHERE store_id = ?",
      "DELETE FROM mail_queue WHERE store_id = ?",
      "DELETE FROM folders WHERE store_id = ?",
      "DELETE FROM stores WHERE id = ?",
  };
  for (const char* sql : steps) {
    CStatement stmt = db.Prepare(sql);
    stmt.Bind(1, storeId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  }
  if (!LogChange(db, fnevObjectDeleted, MAPI_STORE, storeId, StoreEid(storeId), {}))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT SetStoreProps(CStoreDb& db, int64_t storeId, const std::vector<PropVal>& props,
                      std::vector<ULONG>* failedTags) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  bool changed = false;
  for (const PropVal& prop : props) {
    const char* sql = nullptr;
    bool textOk = PROP_TYPE(prop.ulTag) == PT_UNICODE || PROP_TYPE(prop.ulTag) == PT_STRING8;
    if (PROP_ID(prop.ulTag) == PROP_ID(PR_DISPLAY_NAME_W) && textOk && !prop.strText.empty())
      sql = "UPDATE stores SET name = ? WHERE id = ?";
    else if (PROP_ID(prop.ulTag) == PROP_ID(PR_EMAIL_ADDRESS_W) && textOk)
      sql = "UPDATE stores SET email = ? WHERE id = ?";
    if (!sql) {
      failedTags->push_back(prop.ulTag);
      continue;
    }
    CStatement stmt = db.Prepare(sql);
    stmt.Bind(1, prop.strText).Bind(2, storeId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    changed = true;
  }
  if (changed && !LogChange(db, fnevObjectModified, MAPI_STORE, storeId, StoreEid(storeId), {}))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

bool LoadStore(CStoreDb& db, int64_t storeId, StoreInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt =
      db.Prepare("SELECT id, name, email, platform, is_default FROM stores WHERE id = ?");
  stmt.Bind(1, storeId);
  if (stmt.Step() != SQLITE_ROW) return false;
  info->nId = stmt.Int(0);
  info->strName = stmt.Text(1);
  info->strEmail = stmt.Text(2);
  info->bPlatform = stmt.Int(3) != 0;
  info->bDefault = stmt.Int(4) != 0;
  return true;
}

std::vector<StoreInfo> ListStores(CStoreDb& db) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  std::vector<StoreInfo> stores;
  CStatement stmt = db.Prepare(
      "SELECT id, name, email, platform, is_default FROM stores ORDER BY platform DESC, id");
  while (stmt.Step() == SQLITE_ROW) {
    StoreInfo info;
    info.nId = stmt.Int(0);
    info.strName = stmt.Text(1);
    info.strEmail = stmt.Text(2);
    info.bPlatform = stmt.Int(3) != 0;
    info.bDefault = stmt.Int(4) != 0;
    stores.push_back(info);
  }
  return stores;
}

bool FindStoreByName(CStoreDb& db, const std::string& name, StoreInfo* info) {
  for (const StoreInfo& store : ListStores(db)) {
    if (store.strName == name) {
      *info = store;
      return true;
    }
  }
  return false;
}

int64_t FolderOfRole(CStoreDb& db, int64_t storeId, int role) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare("SELECT id FROM folders WHERE store_id = ? AND role = ?");
  stmt.Bind(1, storeId).Bind(2, static_cast<int64_t>(role));
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

PropVal StoreProp(CStoreDb& db, const StoreInfo& store, ULONG tag) {
  auto folderOf = [&](int role) {
    int64_t id = FolderOfRole(db, store.nId, role);
    return id ? PropVal::Binary(PROP_TAG(PT_BINARY, PROP_ID(tag)), FolderEid(id))
              : PropVal::Error(tag, MAPI_E_NOT_FOUND);
  };
  PropVal stored;
  switch (CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED)) {
    case CHANGE_PROP_TYPE(PR_DISPLAY_NAME_W, PT_UNSPECIFIED):
      return ConvertForRequest(PropVal::Text(PR_DISPLAY_NAME_W, store.strName), tag);
    case CHANGE_PROP_TYPE(PR_EMAIL_ADDRESS_W, PT_UNSPECIFIED):
      if (store.strEmail.empty()) return PropVal::Error(tag, MAPI_E_NOT_FOUND);
      return ConvertForRequest(PropVal::Text(PR_EMAIL_ADDRESS_W, store.strEmail), tag);
    case CHANGE_PROP_TYPE(PR_ENTRYID, PT_UNSPECIFIED):
    case CHANGE_PROP_TYPE(PR_STORE_ENTRYID, PT_UNSPECIFIED):
      stored = PropVal::Binary(PROP_TAG(PT_BINARY, PROP_ID(tag)), StoreEid(store.nId));
      break;
    case CHANGE_PROP_TYPE(PR_OBJECT_TYPE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_OBJECT_TYPE, MAPI_STORE);
      break;
    case CHANGE_PROP_TYPE(PR_DEFAULT_STORE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_DEFAULT_STORE, store.bDefault ? 1 : 0);
      break;
    case CHANGE_PROP_TYPE(PR_STORE_SUPPORT_MASK, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_STORE_SUPPORT_MASK, STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK |
                                                        STORE_CREATE_OK | STORE_NOTIFY_OK |
                                                        STORE_SORT_OK | STORE_UNICODE_OK);
      break;
    case CHANGE_PROP_TYPE(PR_IPM_SUBTREE_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleSubtree), tag);
    case CHANGE_PROP_TYPE(PR_IPM_OUTBOX_ENTRYID, PT_UNSPECIFIED):
    case CHANGE_PROP_TYPE(PR_CE_IPM_OUTBOX_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleOutbox), tag);
    case CHANGE_PROP_TYPE(PR_IPM_WASTEBASKET_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleDeletedItems), tag);
    case CHANGE_PROP_TYPE(PR_IPM_SENTMAIL_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleSentItems), tag);
    case CHANGE_PROP_TYPE(PR_IPM_DRAFTS_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleDrafts), tag);
    case CHANGE_PROP_TYPE(PR_CE_IPM_INBOX_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleInbox), tag);
    default:
      return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }
  return ConvertForRequest(stored, tag);
}

// ---- Folders ---------------------------------------------------------------------------
bool LoadFolder(CStoreDb& db, int64_t folderId, FolderInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT id, store_id, coalesce(parent_id, 0), name, folder_type, role FROM folders"
      " WHERE id = ?");
  stmt.Bind(1, folderId);
  if (stmt.Step() != SQLITE_ROW) return false;
  info->nId = stmt.Int(0);
  info->nStoreId = stmt.Int(1);
  info->nParentId = stmt.Int(2);
  info->strName = stmt.Text(3);
  info->ulFolderType = static_cast<ULONG>(stmt.Int(4));
  info->nRole = static_cast<int>(stmt.Int(5));
  return true;
}

std::vector<FolderInfo> ChildFolders(CStoreDb& db, int64_t parentId) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  std::vector<FolderInfo> children;
  CStatement stmt = db.Prepare(
      "SELECT id, store_id, name, folder_type, role FROM folders WHERE parent_id = ? ORDER BY id");
  stmt.Bind(1, parentId);
  while (stmt.Step() == SQLITE_ROW) {
    FolderInfo info;
    info.nId = stmt.Int(0);
    info.nStoreId = stmt.Int(1);
    info.nParentId = parentId;
    info.strName = stmt.Text(2);
    info.ulFolderType = static_cast<ULONG>(stmt.Int(3));
    info.nRole = static_cast<int>(stmt.Int(4));
    children.push_back(info);
  }
  return children;
}

HRESULT CreateFolder(CStoreDb& db, int64_t parentId, const std::string& name, bool openIfExists,
                     int64_t* folderId) {
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo parent;
  if (!LoadFolder(db, parentId, &parent)) return MAPI_E_NOT_FOUND;
  if (int64_t existing = ChildByName(db, parentId, name)) {
    if (!openIfExists) return MAPI_E_COLLISION;
    *folderId = existing;
    return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
  }
  HRESULT hr =
      InsertFolderRow(db, parent.nStoreId, parentId, name, FOLDER_GENERIC, kRoleUser, folderId);
  if (FAILED(hr)) return hr;
  if (!LogChange(db, fnevObjectCreated, MAPI_FOLDER, parent.nStoreId, FolderEid(*folderId),
                 FolderEid(parentId)))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT CopyFolder(CStoreDb& db, int64_t parentId, int64_t folderId, int64_t destId,
                   const std::string& newName, ULONG flags) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo folder, dest;
  if (!LoadFolder(db, folderId, &folder) || folder.nParentId != parentId ||
      !LoadFolder(db, destId, &dest))
    return MAPI_E_NOT_FOUND;
  bool move = (flags & FOLDER_MOVE) != 0;
  if (move && folder.nRole != kRoleUser) return MAPI_E_NO_ACCESS;
  if (IsWithin(db, destId, folderId)) return MAPI_E_FOLDER_CYCLE;
  std::string name = newName.empty() ? folder.strName : newName;
  if (ChildByName(db, destId, name)) return MAPI_E_COLLISION;
  if (move) {
    CStatement stmt = db.Prepare("UPDATE folders SET parent_id = ?, name = ? WHERE id = ?");
    stmt.Bind(1, destId).Bind(2, name).Bind(3, folderId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    if (dest.nStoreId != folder.nStoreId) {
      std::vector<int64_t> subtree;
      CollectSubtree(db, folderId, &subtree);
      for (int64_t id : subtree) {
        CStatement f = db.Prepare("UPDATE folders SET store_id = ? WHERE id = ?");
        f.Bind(1, dest.nStoreId).Bind(2, id);
        CStatement m = db.Prepare("UPDATE messages SET store_id = ? WHERE folder_id = ?");
        m.Bind(1, dest.nStoreId).Bind(2, id);
        if (!StepDone(f) || !StepDone(m)) return MAPI_E_DISK_ERROR;
      }
    }
    if (!LogChange(db, fnevObjectMoved, MAPI_FOLDER, dest.nStoreId, FolderEid(folderId),
                   FolderEid(destId), FolderEid(folderId), FolderEid(parentId)))
      return MAPI_E_DISK_ERROR;
    if (folder.nStoreId != dest.nStoreId &&
        !LogChange(db, fnevObjectMoved, MAPI_FOLDER, folder.nStoreId, FolderEid(folderId),
                   FolderEid(destId), FolderEid(folderId), FolderEid(parentId)))
      return MAPI_E_DISK_ERROR;
  } else {
    int64_t copyId = 0;
    HRESULT hr = CopyFolderTree(db, folderId, destId, dest.nStoreId, name,
                                (flags & COPY_SUBFOLDERS) != 0, &copyId);
    if (FAILED(hr)) return hr;
    if (!LogChange(db, fnevObjectCopied, MAPI_FOLDER, dest.nStoreId, FolderEid(copyId),
                   FolderEid(destId), FolderEid(folderId), FolderEid(parentId)))
      return MAPI_E_DISK_ERROR;
  }
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT DeleteFolder(CStoreDb& db, int64_t parentId, int64_t folderId, ULONG flags) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo folder;
  if (!LoadFolder(db, folderId, &folder) || folder.nParentId != parentId) return MAPI_E_NOT_FOUND;
  if (folder.nRole != kRoleUser) return MAPI_E_NO_ACCESS;
  std::vector<int64_t> subtree;
  CollectSubtree(db, folderId, &subtree);
  if (subtree.size() > 1 && !(flags & DEL_FOLDERS)) return MAPI_E_HAS_FOLDERS;
  if (!(flags & DEL_MESSAGES)) {
    for (int64_t id : subtree)
      if (CountMessages(db, id, false) > 0) return MAPI_E_HAS_MESSAGES;
  }
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    FolderInfo info;
    LoadFolder(db, *it, &info);
    if (FAILED(DeleteFolderRows(db, *it))) return MAPI_E_DISK_ERROR;
    if (!LogChange(db, fnevObjectDeleted, MAPI_FOLDER, folder.nStoreId, FolderEid(*it),
                   FolderEid(info.nParentId)))
      return MAPI_E_DISK_ERROR;
  }
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT EmptyFolder(CStoreDb& db, int64_t folderId) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo folder;
  if (!LoadFolder(db, folderId, &folder)) return MAPI_E_NOT_FOUND;
  CStatement ids = db.Prepare("SELECT id FROM messages WHERE folder_id = ? ORDER BY id");
  ids.Bind(1, folderId);
  std::vector<int64_t> messages;
  while (ids.Step() == SQLITE_ROW) messages.push_back(ids.Int(0));
  if (!messages.empty() && FAILED(DeleteMessages(db, folderId, messages))) return MAPI_E_DISK_ERROR;
  for (const FolderInfo& child : ChildFolders(db, folderId)) {
    if (child.nRole != kRoleUser) continue;
    HRESULT hr = DeleteFolder(db, folderId, child.nId, DEL_FOLDERS | DEL_MESSAGES);
    if (FAILED(hr)) return hr;
  }
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT SetFolderProps(CStoreDb& db, int64_t folderId, const std::vector<PropVal>& props,
                       std::vector<ULONG>* failedTags) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo folder;
  if (!LoadFolder(db, folderId, &folder)) return MAPI_E_NOT_FOUND;
  bool changed = false;
  for (const PropVal& prop : props) {
    bool isName = PROP_ID(prop.ulTag) == PROP_ID(PR_DISPLAY_NAME_W) &&
                  (PROP_TYPE(prop.ulTag) == PT_UNICODE || PROP_TYPE(prop.ulTag) == PT_STRING8);
    if (!isName) {
      failedTags->push_back(prop.ulTag);
      continue;
    }
    if (prop.strText == folder.strName) continue;
    if (folder.nRole != kRoleUser) return MAPI_E_NO_ACCESS;
    if (prop.strText.empty()) return MAPI_E_INVALID_PARAMETER;
    if (ChildByName(db, folder.nParentId, prop.strText)) return MAPI_E_COLLISION;
    CStatement stmt = db.Prepare("UPDATE folders SET name = ? WHERE id = ?");
    stmt.Bind(1, prop.strText).Bind(2, folderId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    folder.strName = prop.strText;
    changed = true;
  }
  if (changed && !LogChange(db, fnevObjectModified, MAPI_FOLDER, folder.nStoreId,
                            FolderEid(folderId), FolderEid(folder.nParentId)))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

int64_t CountMessages(CStoreDb& db, int64_t folderId, bool unreadOnly) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(unreadOnly ? "SELECT count(*) FROM messages WHERE folder_id = ?"
                                            " AND (flags & 1) = 0"
                                          : "SELECT count(*) FROM messages WHERE folder_id = ?");
  stmt.Bind(1, folderId);
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

PropVal FolderProp(CStoreDb& db, const FolderInfo& folder, ULONG tag) {
  PropVal stored;
  switch (CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED)) {
    case CHANGE_PROP_TYPE(PR_DISPLAY_NAME_W, PT_UNSPECIFIED):
      stored = PropVal::Text(PR_DISPLAY_NAME_W, folder.strName);
      break;
    case CHANGE_PROP_TYPE(PR_ENTRYID, PT_UNSPECIFIED):
      stored = PropVal::Binary(PR_ENTRYID, FolderEid(folder.nId));
      break;
    case CHANGE_PROP_TYPE(PR_PARENT_ENTRYID, PT_UNSPECIFIED):
      if (!folder.nParentId) return PropVal::Error(tag, MAPI_E_NOT_FOUND);
      stored = PropVal::Binary(PR_PARENT_ENTRYID, FolderEid(folder.nParentId));
      break;
    case CHANGE_PROP_TYPE(PR_STORE_ENTRYID, PT_UNSPECIFIED):
      stored = PropVal::Binary(PR_STORE_ENTRYID, StoreEid(folder.nStoreId));
      break;
    case CHANGE_PROP_TYPE(PR_OBJECT_TYPE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_OBJECT_TYPE, MAPI_FOLDER);
      break;
    case CHANGE_PROP_TYPE(PR_FOLDER_TYPE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_FOLDER_TYPE, folder.ulFolderType);
      break;
    case CHANGE_PROP_TYPE(PR_CONTENT_COUNT, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_CONTENT_COUNT, CountMessages(db, folder.nId, false));
      break;
    case CHANGE_PROP_TYPE(PR_CONTENT_UNREAD, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_CONTENT_UNREAD, CountMessages(db, folder.nId, true));
      break;
    case CHANGE_PROP_TYPE(PR_SUBFOLDERS, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_SUBFOLDERS, ChildFolders(db, folder.nId).empty() ? 0 : 1);
      break;
    default:
      return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }
  return ConvertForRequest(stored, tag);
}

// ---- Messages --------------------------------------------------------------------------
const char* MessageColumnSql(ULONG tag, bool* bindsTag) {
  *bindsTag = false;
  if (IsComputedMessageTag(tag)) return nullptr;
  if (const MessageColumn* column = FindMessageColumn(tag)) return column->pszColumn;
  *bindsTag = true;
  return "(SELECT value FROM message_props WHERE message_id = m.id AND tag = ?)";
}

PropVal ComputedMessageProp(ULONG tag, int64_t messageId, int64_t storeId, int64_t folderId) {
  PropVal stored;
  switch (PROP_ID(tag)) {
    case PROP_ID(PR_ENTRYID):
      stored = PropVal::Binary(PR_ENTRYID, MessageEid(messageId));
      break;
    case PROP_ID(PR_PARENT_ENTRYID):
      stored = PropVal::Binary(PR_PARENT_ENTRYID, FolderEid(folderId));
      break;
    case PROP_ID(PR_STORE_ENTRYID):
      stored = PropVal::Binary(PR_STORE_ENTRYID, StoreEid(storeId));
      break;
    case PROP_ID(PR_OBJECT_TYPE):
      stored = PropVal::Long(PR_OBJECT_TYPE, MAPI_MESSAGE);
      break;
    default:
      return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }
  return ConvertForRequest(stored, tag);
}

bool LoadMessageProps(CStoreDb& db, int64_t messageId, int64_t* storeId, int64_t* folderId,
                      std::vector<PropVal>* props) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT store_id, folder_id, flags, status, sender_name, sender_addr, subject, class,"
      " delivery_time, mod_time, creation_time, size, sim_index, body, display_to"
      " FROM messages WHERE id = ?");
  stmt.Bind(1, messageId);
  if (stmt.Step() != SQLITE_ROW) return false;
  *storeId = stmt.Int(0);
  *folderId = stmt.Int(1);
  props->clear();
  int col = 2;
  for (const auto& column : kMessageColumns) {
    PropVal prop = PropFromColumn(stmt.Raw(), col++, column.ulTag);
    if (!prop.IsError()) props->push_back(std::move(prop));
  }
  CStatement extra = db.Prepare("SELECT tag, value FROM message_props WHERE message_id = ?");
  extra.Bind(1, messageId);
  while (extra.Step() == SQLITE_ROW) {
    PropVal prop = PropFromColumn(extra.Raw(), 1, static_cast<ULONG>(extra.Int(0)));
    if (!prop.IsError()) props->push_back(std::move(prop));
  }
  return true;
}

namespace {
HRESULT WriteMessageProp(CStoreDb& db, int64_t messageId, const PropVal& prop, bool* written) {
  *written = false;
  if (IsComputedMessageTag(prop.ulTag) || prop.IsError() || PROP_TYPE(prop.ulTag) == PT_UNSPECIFIED)
    return S_OK;
  if (const MessageColumn* column = FindMessageColumn(prop.ulTag)) {
    if (PROP_TYPE(column->ulTag) != PROP_TYPE(prop.ulTag) &&
        !(PROP_TYPE(column->ulTag) == PT_UNICODE && PROP_TYPE(prop.ulTag) == PT_STRING8))
      return S_OK;
    std::string sql = std::string("UPDATE messages SET ") + column->pszColumn + " = ? WHERE id = ?";
    CStatement stmt = db.Prepare(sql.c_str());
    BindPropValue(stmt, 1, prop);
    stmt.Bind(2, messageId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  } else {
    CStatement stmt =
        db.Prepare("INSERT OR REPLACE INTO message_props(message_id, tag, value) VALUES(?, ?, ?)");
    stmt.Bind(1, messageId).Bind(2, static_cast<int64_t>(prop.ulTag));
    BindPropValue(stmt, 3, prop);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  }
  *written = true;
  return S_OK;
}

HRESULT WriteMessageProps(CStoreDb& db, int64_t messageId, const std::vector<PropVal>& props,
                          std::vector<ULONG>* failedTags) {
  bool timeGiven = false;
  for (const PropVal& prop : props) {
    bool written = false;
    HRESULT hr = WriteMessageProp(db, messageId, prop, &written);
    if (FAILED(hr)) return hr;
    if (!written && failedTags) failedTags->push_back(prop.ulTag);
    if (PROP_ID(prop.ulTag) == PROP_ID(PR_LAST_MODIFICATION_TIME)) timeGiven = true;
  }
  if (!timeGiven) {
    CStatement stmt = db.Prepare("UPDATE messages SET mod_time = ? WHERE id = ?");
    stmt.Bind(1, FileTimeNow()).Bind(2, messageId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  }
  return S_OK;
}
}  // namespace

HRESULT InsertMessage(CStoreDb& db, int64_t folderId, const std::vector<PropVal>& props,
                      int64_t* messageId) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo folder;
  if (!LoadFolder(db, folderId, &folder)) return MAPI_E_NOT_FOUND;
  int64_t now = FileTimeNow();
  CStatement stmt = db.Prepare(
      "INSERT INTO messages(store_id, folder_id, mod_time, creation_time) VALUES(?, ?, ?, ?)");
  stmt.Bind(1, folder.nStoreId).Bind(2, folderId).Bind(3, now).Bind(4, now);
  if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  *messageId = db.LastInsertId();
  HRESULT hr = WriteMessageProps(db, *messageId, props, nullptr);
  if (FAILED(hr)) return hr;
  if (!LogChange(db, fnevObjectCreated, MAPI_MESSAGE, folder.nStoreId, MessageEid(*messageId),
                 FolderEid(folderId)))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT UpdateMessage(CStoreDb& db, int64_t messageId, const std::vector<PropVal>& props,
                      std::vector<ULONG>* failedTags) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  int64_t storeId = 0, folderId = 0;
  {
    CStatement stmt = db.Prepare("SELECT store_id, folder_id FROM messages WHERE id = ?");
    stmt.Bind(1, messageId);
    if (stmt.Step() != SQLITE_ROW) return MAPI_E_OBJECT_DELETED;
    storeId = stmt.Int(0);
    folderId = stmt.Int(1);
  }
  HRESULT hr = WriteMessageProps(db, messageId, props, failedTags);
  if (FAILED(hr)) return hr;
  if (!LogChange(db, fnevObjectModified, MAPI_MESSAGE, storeId, MessageEid(messageId),
                 FolderEid(folderId)))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT DeleteMessageProps(CStoreDb& db, int64_t messageId, const std::vector<ULONG>& tags) {
  std::vector<PropVal> nulls;
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  int64_t storeId = 0, folderId = 0;
  {
    CStatement stmt = db.Prepare("SELECT store_id, folder_id FROM messages WHERE id = ?");
    stmt.Bind(1, messageId);
    if (stmt.Step() != SQLITE_ROW) return MAPI_E_OBJECT_DELETED;
    storeId = stmt.Int(0);
    folderId = stmt.Int(1);
  }
  for (ULONG tag : tags) {
    const MessageColumn* column = FindMessageColumn(tag);
    if (column && column->ulTag != PR_MESSAGE_FLAGS && column->ulTag != PR_LAST_MODIFICATION_TIME &&
        column->ulTag != PR_CREATION_TIME) {
      std::string sql =
          std::string("UPDATE messages SET ") + column->pszColumn + " = NULL WHERE id = ?";
      CStatement stmt = db.Prepare(sql.c_str());
      stmt.Bind(1, messageId);
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    } else if (!column) {
      CStatement stmt = db.Prepare("DELETE FROM message_props WHERE message_id = ? AND tag = ?");
      stmt.Bind(1, messageId).Bind(2, static_cast<int64_t>(tag));
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    }
  }
  if (!LogChange(db, fnevObjectModified, MAPI_MESSAGE, storeId, MessageEid(messageId),
                 FolderEid(folderId)))
    return MAPI_E_DISK_ERROR;
  return txn.Commit() ? S_OK : MAPI_E_DISK_ERROR;
}

HRESULT CopyMessages(CStoreDb& db, int64_t srcFolderId, const std::vector<int64_t>& ids,
                     int64_t destFolderId, bool move) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  FolderInfo src, dest;
  if (!LoadFolder(db, srcFolderId, &src) || !LoadFolder(db, destFolderId, &dest))
    return MAPI_E_NOT_FOUND;
  bool skipped = false;
  for (int64_t id : ids) {
    CStatement owner = db.Prepare("SELECT folder_id FROM messages WHERE id = ?");
    owner.Bind(1, id);
    if (owner.Step() != SQLITE_ROW || owner.Int(0) != srcFolderId) {
      skipped = true;
      continue;
    }
    if (move) {
      if (srcFolderId == destFolderId) continue;
      CStatement stmt = db.Prepare("UPDATE messages SET folder_id = ?, store_id = ? WHERE id = ?");
      stmt.Bind(1, destFolderId).Bind(2, dest.nStoreId).Bind(3, id);
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
      if (!LogChange(db, fnevObjectMoved, MAPI_MESSAGE, dest.nStoreId, MessageEid(id),
                     FolderEid(destFolderId), MessageEid(id), FolderEid(srcFolderId)))
        return MAPI_E_DISK_ERROR;
      // A move between stores is announced to the sinks of both.
      if (src.nStoreId != dest.nStoreId &&
          !LogChange(db, fnevObjectMoved, MAPI_MESSAGE, src.nStoreId, MessageEid(id),
                     FolderEid(destFolderId), MessageEid(id), FolderEid(srcFolderId)))
        return MAPI_E_DISK_ERROR;
    } else {
      int64_t copyId = 0;
      if (FAILED(CopyMessageRow(db, id, dest.nStoreId, destFolderId, &copyId)))
        return MAPI_E_DISK_ERROR;
      if (!LogChange(db, fnevObjectCopied, MAPI_MESSAGE, dest.nStoreId, MessageEid(copyId),
                     FolderEid(destFolderId), MessageEid(id), FolderEid(srcFolderId)))
        return MAPI_E_DISK_ERROR;
    }
  }
  if (!txn.Commit()) return MAPI_E_DISK_ERROR;
  return skipped ? MAPI_W_PARTIAL_COMPLETION : S_OK;
}

HRESULT DeleteMessages(CStoreDb& db, int64_t folderId, const std::vector<int64_t>& ids) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return MAPI_E_BUSY;
  bool skipped = false;
  for (int64_t id : ids) {
    CStatement owner = db.Prepare("SELECT folder_id, store_id FROM messages WHERE id = ?");
    owner.Bind(1, id);
    if (owner.Step() != SQLITE_ROW || owner.Int(0) != folderId) {
      skipped = true;
      continue;
    }
    int64_t storeId = owner.Int(1);
    CStatement props = db.Prepare("DELETE FROM message_props WHERE message_id = ?");
    props.Bind(1, id);
    CStatement row = db.Prepare("DELETE FROM messages WHERE id = ?");
    row.Bind(1, id);
    if (!StepDone(props) || !StepDone(row)) return MAPI_E_DISK_ERROR;
    if (!LogChange(db, fnevObjectDeleted, MAPI_MESSAGE, storeId, MessageEid(id),
                   FolderEid(folderId)))
      return MAPI_E_DISK_ERROR;
  }
  if (!txn.Commit()) return MAPI_E_DISK_ERROR;
  return skipped ? MAPI_W_PARTIAL_COMPLETION : S_OK;
}
