// What the store operations share: the frame of every write, identifiers and copies of
// messages. Used only by the operations themselves.
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/store_ops.h"

namespace storeops {
// The change-log records of one write, in the order noted; written just before it commits.
class CChangeLog {
 public:
  void Note(ULONG event, ULONG objType, int64_t storeId, EntryBytes obj, EntryBytes parent,
            EntryBytes oldObj = {}, EntryBytes oldParent = {});
  bool WriteTo(CStoreDb& db) const;

 private:
  std::vector<ChangeRecord> m_records;
};

// Every write of the store: in one transaction (MAPI_E_BUSY when it cannot begin), write(log)
// finds what it changes, changes it and notes in log the records that announce it; the records
// are written after it and committed with it (MAPI_E_DISK_ERROR when either fails), and the
// outermost commit rings the doorbell. A failure anywhere rolls everything back; a success code
// of write() (a partial completion) is passed on.
template <typename Write>
HRESULT StoreWrite(CStoreDb& db, Write write) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CChangeLog log;
    HRESULT hr = write(log);
    if (FAILED(hr)) return hr;
    return log.WriteTo(db) ? hr : MAPI_E_DISK_ERROR;
  });
}

EntryBytes FolderEid(int64_t id);
EntryBytes MessageEid(int64_t id);
EntryBytes StoreEid(int64_t id);
HRESULT CopyMessageRow(CStoreDb& db, int64_t messageId, int64_t destStoreId, int64_t destFolderId,
                       int64_t* newId);
bool StepDone(CStatement& stmt);
}  // namespace storeops
