/*
 * Holds the change log that each write fills and the helpers its operations share. During a write,
 * Note collects records in memory, and WriteTo later hands them to the database in the same order,
 * inside the write's transaction. The entry-id helpers build the identifiers those records carry,
 * and CopyMessageRow duplicates a stored message under a new id.
 */
#include "platform/mapi/store_ops_common.h"

namespace storeops {
void CChangeLog::Note(ULONG event, ULONG objType, int64_t storeId, EntryBytes obj,
                      EntryBytes parent, EntryBytes oldObj, EntryBytes oldParent) {
  ChangeRecord change;
  change.ulEvent = event;
  change.ulObjType = objType;
  change.nStoreId = storeId;
  change.obj = std::move(obj);
  change.parent = std::move(parent);
  change.oldObj = std::move(oldObj);
  change.oldParent = std::move(oldParent);
  m_records.push_back(std::move(change));
}

// Stops at the first record that cannot be logged; the caller must then fail its transaction, or
// the records already logged would stay.
bool CChangeLog::WriteTo(CStoreDb& db) const {
  for (const ChangeRecord& change : m_records)
    if (!db.LogChange(change)) return false;
  return true;
}

// Id 0 means no folder, as for the parent of a top folder, and gives empty bytes instead of an
// encoded id.
EntryBytes FolderEid(int64_t id) {
  return id ? EncodeEntryId(MAPI_FOLDER, id) : EntryBytes();
}
EntryBytes MessageEid(int64_t id) {
  return EncodeEntryId(MAPI_MESSAGE, id);
}
EntryBytes StoreEid(int64_t id) {
  return EncodeEntryId(MAPI_STORE, id);
}

// The message must exist: a SELECT that finds no row still ends in SQLITE_DONE, and *newId would
// then name no copy.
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

bool StepDone(CStatement& stmt) {
  return stmt.Step() == SQLITE_DONE;
}
}  // namespace storeops
