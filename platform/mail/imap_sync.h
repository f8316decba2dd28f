// One account's mail brought in from its IMAP server: the mailboxes become its folders (INBOX
// the Inbox; \Sent, \Drafts, \Trash, else their usual names, the Sent Items, Drafts and
// Deleted Items), each mailbox's new messages come in by UID, \Seen becomes read, messages
// gone from the server go, and a mailbox whose UIDVALIDITY changed is read anew. With
// CONDSTORE a mailbox where nothing changed costs one SELECT; without it, one flags listing.
// Every batch of messages is one write of the store, so a sync cut at any moment is taken up
// by the next one without doubling or losing a message.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/mail/imap_connection.h"
#include "platform/mail/imap_places.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"

// A message larger than this comes in as its headers and its first text part.
constexpr size_t kWholeMessageBound = 10u << 20;

struct SyncCounts {
  long long nMessagesIn = 0;
  long long nFlagsChanged = 0;
  long long nMessagesRemoved = 0;
  long long nFoldersMade = 0;
  long long nFoldersRemoved = 0;
  long long nMailboxesRead = 0;  // mailboxes whose messages were listed
  long long nChangesSent = 0;    // the user's changes handed to the server
};

class CImapSync {
 public:
  CImapSync(CStoreDb& db, int64_t storeId, CImapConnection& imap)
      : m_db(db), m_nStoreId(storeId), m_imap(imap) {}
  // Asked between mailboxes and batches: a sync that is to stop ends there, whole.
  void SetStop(const std::atomic<bool>* stop) { m_pStop = stop; }
  // Every mailbox.
  bool Run(SyncCounts* counts, MailError* error);
  // One mailbox the account already knows ("INBOX" while IDLE waits on it).
  bool RunMailbox(const std::string& mailbox, SyncCounts* counts, MailError* error);

 private:
  bool SyncFolders(std::vector<ImapFolderPlace>* places, SyncCounts* counts, MailError* error);
  bool PushFolderChanges(std::vector<CImapConnection::Mailbox>* boxes, SyncCounts* counts,
                         MailError* error);
  std::string MailboxFor(const FolderInfo& folder, const std::vector<ImapFolderPlace>& places,
                         char delimiter);
  int64_t FolderForMailbox(const CImapConnection::Mailbox& box, int role,
                           const std::vector<ImapFolderPlace>& mapped, bool* made);
  bool RemoveMailbox(const ImapFolderPlace& place, SyncCounts* counts, MailError* error);
  bool SyncMailbox(ImapFolderPlace place, SyncCounts* counts, MailError* error);
  bool PushRemovalsAndMoves(const ImapFolderPlace& place,
                            std::map<uint32_t, ImapMessagePlace>* known, SyncCounts* counts,
                            MailError* error);
  bool PushMoves(const std::map<int64_t, std::vector<uint32_t>>& moves,
                 std::map<uint32_t, ImapMessagePlace>* known, MailError* error);
  bool ApplyFlags(const ImapFolderPlace& place, const std::vector<CImapConnection::Listed>& listed,
                  const std::map<uint32_t, ImapMessagePlace>& known, SyncCounts* counts,
                  MailError* error);
  bool PushFlags(const std::map<uint32_t, ImapMessagePlace>& known,
                 const std::set<uint32_t>& serverChanged, int64_t folderId, SyncCounts* counts,
                 MailError* error);
  bool FetchNew(int64_t folderId, const std::vector<CImapConnection::Listed>& fresh,
                SyncCounts* counts, MailError* error);
  bool FetchLarge(int64_t folderId, const CImapConnection::Listed& entry, SyncCounts* counts,
                  MailError* error);
  bool StoreFailed(HRESULT hr, MailError* error);
  bool Stopped(MailError* error);

  CStoreDb& m_db;
  int64_t m_nStoreId;
  CImapConnection& m_imap;
  const std::atomic<bool>* m_pStop = nullptr;
};
