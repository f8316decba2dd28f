// The messages of a folder read for an export, one row at a time in the order they were
// delivered, so an export of any size holds one message in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/mapi/store_db.h"

struct ExportRow {
  int64_t nId = 0;
  std::string strSenderName, strSenderAddress, strSubject, strBody, strMessageId;
  int64_t nTime = 0;  // FILETIME: delivery time, else the last change
  int64_t nFlags = 0;
  int64_t nStatus = 0;
};

// Calls fn for each message of the folder until it answers false; false when the store could
// not be read to the end (fn's own false is no failure).
bool ForEachExportRow(CStoreDb& db, int64_t folderId,
                      const std::function<bool(const ExportRow&)>& fn);
