// Where an account's folders and messages live on its IMAP server, as the store keeps it: a
// folder's mailbox, UIDVALIDITY and highest mod-sequence; a message's UID and the \Seen flag
// the server last had. Written inside the caller's write transactions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/mapi/store_db.h"

struct ImapFolderPlace {
  int64_t nFolderId = 0;
  std::string strMailbox;
  uint32_t nUidValidity = 0;
  uint64_t nHighestModSeq = 0;
};

struct ImapMessagePlace {
  int64_t nMessageId = 0;
  bool bSeen = false;
};

std::vector<ImapFolderPlace> LoadImapFolders(CStoreDb& db, int64_t storeId);
HRESULT SaveImapFolder(CStoreDb& db, int64_t storeId, const ImapFolderPlace& place);
HRESULT ForgetImapFolder(CStoreDb& db, int64_t folderId);
// The messages known in a mailbox (by the folder it maps to), by UID.
std::map<uint32_t, ImapMessagePlace> LoadImapMessages(CStoreDb& db, int64_t folderId);
HRESULT SaveImapMessage(CStoreDb& db, int64_t folderId, uint32_t uid, int64_t messageId, bool seen);
HRESULT SetImapSeen(CStoreDb& db, int64_t messageId, bool seen);
// Deletes the messages from the store, wherever the user has put them since.
HRESULT DeleteStoredMessages(CStoreDb& db, const std::vector<int64_t>& messageIds);
