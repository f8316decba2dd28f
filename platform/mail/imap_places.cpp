#include "platform/mail/imap_places.h"

#include "platform/mapi/store_ops.h"

namespace {
// The Internet message identifier, kept as an import keeps it.
constexpr ULONG kTagImapInternetId = 0x1035001Fu;
}  // namespace

std::vector<ImapFolderPlace> LoadImapFolders(CStoreDb& db, int64_t storeId) {
  std::vector<ImapFolderPlace> places;
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT folder_id, mailbox, uidvalidity, highest_modseq FROM imap_folders"
      " WHERE store_id = ? ORDER BY folder_id");
  stmt.Bind(1, storeId);
  while (stmt.Step() == SQLITE_ROW)
    places.push_back({stmt.Int(0), stmt.Text(1), static_cast<uint32_t>(stmt.Int(2)),
                      static_cast<uint64_t>(stmt.Int(3))});
  return places;
}

HRESULT SaveImapFolder(CStoreDb& db, int64_t storeId, const ImapFolderPlace& place) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CStatement stmt = db.Prepare(
        "INSERT OR REPLACE INTO imap_folders(folder_id, store_id, mailbox, uidvalidity,"
        " highest_modseq) VALUES(?, ?, ?, ?, ?)");
    stmt.Bind(1, place.nFolderId)
        .Bind(2, storeId)
        .Bind(3, place.strMailbox)
        .Bind(4, static_cast<int64_t>(place.nUidValidity))
        .Bind(5, static_cast<int64_t>(place.nHighestModSeq));
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
}

HRESULT ForgetImapFolder(CStoreDb& db, int64_t folderId) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    for (const char* sql : {"DELETE FROM imap_messages WHERE folder_id = ?",
                            "DELETE FROM imap_folders WHERE folder_id = ?"}) {
      CStatement stmt = db.Prepare(sql);
      stmt.Bind(1, folderId);
      if (stmt.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
    }
    return S_OK;
  });
}

std::map<uint32_t, ImapMessagePlace> LoadImapMessages(CStoreDb& db, int64_t folderId) {
  std::map<uint32_t, ImapMessagePlace> places;
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT i.uid, i.message_id, i.seen, m.flags & 1, m.folder_id,"
      " (SELECT p.value FROM message_props p WHERE p.message_id = m.id AND p.tag = ?)"
      " FROM imap_messages i JOIN messages m ON m.id = i.message_id WHERE i.folder_id = ?");
  stmt.Bind(1, static_cast<int64_t>(kTagImapInternetId)).Bind(2, folderId);
  while (stmt.Step() == SQLITE_ROW)
    places[static_cast<uint32_t>(stmt.Int(0))] = {stmt.Int(1), stmt.Int(2) != 0, stmt.Int(3) != 0,
                                                  stmt.Int(4), stmt.Text(5)};
  return places;
}

HRESULT SaveImapMessage(CStoreDb& db, int64_t folderId, uint32_t uid, int64_t messageId,
                        bool seen) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CStatement stmt = db.Prepare(
        "INSERT OR REPLACE INTO imap_messages(message_id, folder_id, uid, seen)"
        " VALUES(?, ?, ?, ?)");
    stmt.Bind(1, messageId)
        .Bind(2, folderId)
        .Bind(3, static_cast<int64_t>(uid))
        .Bind(4, static_cast<int64_t>(seen));
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
}

HRESULT SetImapSeen(CStoreDb& db, int64_t messageId, bool seen) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CStatement stmt = db.Prepare("UPDATE imap_messages SET seen = ? WHERE message_id = ?");
    stmt.Bind(1, static_cast<int64_t>(seen)).Bind(2, messageId);
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
}

HRESULT ForgetImapMessage(CStoreDb& db, int64_t messageId) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CStatement stmt = db.Prepare("DELETE FROM imap_messages WHERE message_id = ?");
    stmt.Bind(1, messageId);
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
}

std::vector<uint32_t> LoadImapRemoved(CStoreDb& db, int64_t folderId) {
  std::vector<uint32_t> uids;
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare("SELECT uid FROM imap_removed WHERE folder_id = ? ORDER BY uid");
  stmt.Bind(1, folderId);
  while (stmt.Step() == SQLITE_ROW) uids.push_back(static_cast<uint32_t>(stmt.Int(0)));
  return uids;
}

HRESULT ForgetImapRemoved(CStoreDb& db, int64_t folderId, const std::vector<uint32_t>& uids) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    for (uint32_t uid : uids) {
      CStatement stmt = db.Prepare("DELETE FROM imap_removed WHERE folder_id = ? AND uid = ?");
      stmt.Bind(1, folderId).Bind(2, static_cast<int64_t>(uid));
      if (stmt.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
    }
    return S_OK;
  });
}

std::vector<std::string> LoadRemovedMailboxes(CStoreDb& db, int64_t storeId) {
  std::vector<std::string> names;
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT mailbox FROM imap_removed_mailboxes WHERE store_id = ?"
      " ORDER BY length(mailbox) DESC");
  stmt.Bind(1, storeId);
  while (stmt.Step() == SQLITE_ROW) names.push_back(stmt.Text(0));
  return names;
}

HRESULT ForgetRemovedMailbox(CStoreDb& db, int64_t storeId, const std::string& mailbox) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CStatement stmt =
        db.Prepare("DELETE FROM imap_removed_mailboxes WHERE store_id = ? AND mailbox = ?");
    stmt.Bind(1, storeId).Bind(2, mailbox);
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
}

bool HasImapMovesOrRemovals(CStoreDb& db, int64_t folderId) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT EXISTS(SELECT 1 FROM imap_removed WHERE folder_id = ?1) OR EXISTS(SELECT 1 FROM"
      " imap_messages i JOIN messages m ON m.id = i.message_id WHERE i.folder_id = ?1 AND"
      " m.folder_id != i.folder_id)");
  stmt.Bind(1, folderId);
  return stmt.Step() == SQLITE_ROW && stmt.Int(0) != 0;
}

std::map<std::string, int64_t> LoadUnplacedMessages(CStoreDb& db, int64_t folderId) {
  std::map<std::string, int64_t> unplaced;
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT m.id, p.value FROM messages m JOIN message_props p ON p.message_id = m.id"
      " AND p.tag = ? WHERE m.folder_id = ? AND NOT EXISTS"
      " (SELECT 1 FROM imap_messages i WHERE i.message_id = m.id)");
  stmt.Bind(1, static_cast<int64_t>(kTagImapInternetId)).Bind(2, folderId);
  while (stmt.Step() == SQLITE_ROW)
    if (!stmt.IsNull(1)) unplaced.emplace(stmt.Text(1), stmt.Int(0));
  return unplaced;
}

HRESULT DeleteStoredMessages(CStoreDb& db, const std::vector<int64_t>& messageIds) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    std::map<int64_t, std::vector<int64_t>> byFolder;
    for (int64_t id : messageIds) {
      HRESULT forgotten = ForgetImapMessage(db, id);
      if (FAILED(forgotten)) return forgotten;
      CStatement stmt = db.Prepare("SELECT folder_id FROM messages WHERE id = ?");
      stmt.Bind(1, id);
      if (stmt.Step() == SQLITE_ROW) byFolder[stmt.Int(0)].push_back(id);
    }
    for (const auto& folder : byFolder) {
      HRESULT hr = DeleteMessages(db, folder.first, folder.second);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}
