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
  bool bSeen = false;          // as the server last had it
  bool bRead = false;          // as the store has it now
  int64_t nLocalFolderId = 0;  // where the user keeps it now
  std::string strInternetId;   // its Message-ID, when it has one
};

std::vector<ImapFolderPlace> LoadImapFolders(CStoreDb& db, int64_t storeId);
HRESULT SaveImapFolder(CStoreDb& db, int64_t storeId, const ImapFolderPlace& place);
HRESULT ForgetImapFolder(CStoreDb& db, int64_t folderId);
// The messages known in a mailbox (by the folder it maps to), by UID, with where and how the
// user keeps them now.
std::map<uint32_t, ImapMessagePlace> LoadImapMessages(CStoreDb& db, int64_t folderId);
HRESULT SaveImapMessage(CStoreDb& db, int64_t folderId, uint32_t uid, int64_t messageId, bool seen);
HRESULT SetImapSeen(CStoreDb& db, int64_t messageId, bool seen);
// Deletes the messages from the store, wherever the user has put them since; their places
// are forgotten first, so that no UID is left behind for the server.
HRESULT DeleteStoredMessages(CStoreDb& db, const std::vector<int64_t>& messageIds);
HRESULT ForgetImapMessage(CStoreDb& db, int64_t messageId);
// The UIDs of a mailbox's messages that the user deleted, and their end once the server
// removed them.
std::vector<uint32_t> LoadImapRemoved(CStoreDb& db, int64_t folderId);
HRESULT ForgetImapRemoved(CStoreDb& db, int64_t folderId, const std::vector<uint32_t>& uids);
// The mailboxes whose folders the user deleted, longest names (children) first, and their end
// once the server deleted them.
std::vector<std::string> LoadRemovedMailboxes(CStoreDb& db, int64_t storeId);
HRESULT ForgetRemovedMailbox(CStoreDb& db, int64_t storeId, const std::string& mailbox);
// Whether the user deleted messages of the mailbox or put some into other folders since the
// last sync.
bool HasImapMovesOrRemovals(CStoreDb& db, int64_t folderId);
// Messages the user put into the folder that the server does not have there yet, by their
// Message-ID: a message moved there is known again when it comes from the server.
std::map<std::string, int64_t> LoadUnplacedMessages(CStoreDb& db, int64_t folderId);
