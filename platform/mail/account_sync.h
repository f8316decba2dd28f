// One Send/Receive of an e-mail account with servers: logged in to its IMAP server with the
// password kept for it, its mailboxes synced into its folders.
#pragma once

#include <string>

#include "platform/mail/imap_sync.h"
#include "platform/mail/mail_error.h"
#include "platform/mapi/store_ops.h"

struct AccountSyncResult {
  SyncCounts counts;
  long long nSent = 0;
  MailError error;  // kind None when all went well
};

// False when the account has no servers (a local account).
bool AccountHasServers(CStoreDb& db, int64_t storeId);
// Every mailbox; false with the reason in result->error. A sync asked to stop ends between
// batches.
bool SyncServerAccount(CStoreDb& db, const StoreInfo& store, AccountSyncResult* result,
                       const std::atomic<bool>* stop = nullptr);
