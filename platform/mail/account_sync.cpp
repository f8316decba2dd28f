/*
 * Runs one Send/Receive pass: servers and password are loaded, the mailboxes synced, the outbox
 * sent, and the Sent mailbox synced once more if something went out. One IMAP connection serves
 * the whole pass. A failure before the sending ends the pass with its reason in result->error.
 */
#include "platform/mail/account_sync.h"

#include "platform/mail/account_secret.h"
#include "platform/mail/account_servers.h"
#include "platform/mail/imap_connection.h"
#include "platform/mail/outbox_send.h"

bool AccountHasServers(CStoreDb& db, int64_t storeId) {
  AccountServers servers;
  return LoadAccountServers(db, storeId, &servers);
}

bool SyncServerAccount(CStoreDb& db, const StoreInfo& store, AccountSyncResult* result,
                       const std::atomic<bool>* stop) {
  AccountServers servers;
  if (!LoadAccountServers(db, store.nId, &servers)) {
    result->error.Set(MailFailure::Refused, "the account " + store.strName + " has no servers");
    return false;
  }
  std::string password;
  if (!LoadAccountSecret(SecretStoreKey(db.Path()), store.strName, &password)) {
    result->error.Set(MailFailure::Login, "no password is kept for " + store.strName);
    return false;
  }
  CImapConnection imap;
  if (!imap.Open(servers, password, &result->error)) return false;
  CImapSync sync(db, store.nId, imap);
  sync.SetStop(stop);
  if (!sync.Run(&result->counts, &result->error)) return false;
  SendCounts sent;
  bool ok = SendOutbox(db, store, servers, password, &imap, &sent, &result->error);
  result->nSent = sent.nSent;
  // Some messages may have gone out even when ok is false, so the count decides whether the Sent
  // mailbox is synced again.
  if (sent.nSent == 0) return ok;
  // The copies of the sent messages, as the Sent mailbox now holds them.
  int64_t sentFolder = FolderOfRole(db, store.nId, kRoleSentItems);
  for (const ImapFolderPlace& place : LoadImapFolders(db, store.nId)) {
    // Kept apart from result->error so that a failure here does not overwrite an earlier one from
    // the sending.
    MailError failure;
    if (place.nFolderId == sentFolder &&
        !sync.RunMailbox(place.strMailbox, &result->counts, &failure) && ok) {
      result->error = failure;
      ok = false;
    }
  }
  return ok;
}
