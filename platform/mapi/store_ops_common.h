// What the store operations share: change-log rows, identifiers and copies of messages. Used
// only by the operations themselves.
#pragma once

#include <string>

#include "platform/mapi/store_ops.h"

namespace storeops {
bool LogChange(CStoreDb& db, ULONG event, ULONG objType, int64_t storeId, EntryBytes obj,
               EntryBytes parent, EntryBytes oldObj = {}, EntryBytes oldParent = {});
EntryBytes FolderEid(int64_t id);
EntryBytes MessageEid(int64_t id);
EntryBytes StoreEid(int64_t id);
HRESULT CopyMessageRow(CStoreDb& db, int64_t messageId, int64_t destStoreId, int64_t destFolderId,
                       int64_t* newId);
bool StepDone(CStatement& stmt);
}  // namespace storeops
