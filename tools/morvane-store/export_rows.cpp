/*
 * Walks one folder's messages in id order with a single prepared statement and hands each row to
 * the caller's callback. The store's mutex stays locked for the whole walk, callbacks included, so
 * other threads that want it wait until the export ends. Being recursive, it can be taken again by
 * the callback on the same thread.
 */
#include "tools/morvane-store/export_rows.h"

#include <mutex>

#include "tools/morvane-store/import_writer.h"

bool ForEachExportRow(CStoreDb& db, int64_t folderId,
                      const std::function<bool(const ExportRow&)>& fn) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT m.id, coalesce(sender_name, ''), coalesce(sender_addr, ''), coalesce(subject, ''),"
      " coalesce(body, ''), coalesce(delivery_time, mod_time), flags, coalesce(status, 0),"
      " coalesce((SELECT value FROM message_props WHERE message_id = m.id AND tag = ?), '')"
      " FROM messages m WHERE folder_id = ? ORDER BY m.id");
  if (!stmt.IsValid()) return false;
  stmt.Bind(1, static_cast<int64_t>(kTagInternetMessageId)).Bind(2, folderId);
  // One row object is refilled for each message, so fn must copy what it wants to keep after it
  // returns.
  ExportRow row;
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    row.nId = stmt.Int(0);
    row.strSenderName = stmt.Text(1);
    row.strSenderAddress = stmt.Text(2);
    row.strSubject = stmt.Text(3);
    row.strBody = stmt.Text(4);
    row.nTime = stmt.Int(5);
    row.nFlags = stmt.Int(6);
    row.nStatus = stmt.Int(7);
    row.strMessageId = stmt.Text(8);
    if (!fn(row)) return true;
  }
  return rc == SQLITE_DONE;
}
