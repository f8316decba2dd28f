#include "platform/mail/outbox_send.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mail/imap_places.h"
#include "platform/mail/outgoing_mail.h"
#include "platform/mail/smtp_connection.h"

namespace {
constexpr ULONG kTagInternetMessageId = 0x1035001Fu;

struct Waiting {
  int64_t nId = 0;
  LONGLONG nFlags = 0;
  OutgoingMail mail;
};

std::vector<Waiting> WaitingMail(CStoreDb& db, int64_t outbox, const std::string& from) {
  std::vector<int64_t> ids;
  {
    std::lock_guard<std::recursive_mutex> lock(db.Mutex());
    CStatement stmt = db.Prepare("SELECT id FROM messages WHERE folder_id = ? ORDER BY id");
    stmt.Bind(1, outbox);
    while (stmt.Step() == SQLITE_ROW) ids.push_back(stmt.Int(0));
  }
  std::vector<Waiting> waiting;
  for (int64_t id : ids) {
    int64_t storeId = 0, folderId = 0;
    std::vector<PropVal> props;
    if (!LoadMessageProps(db, id, &storeId, &folderId, &props)) continue;
    Waiting w;
    w.nId = id;
    w.mail.strFrom = from;
    for (const PropVal& prop : props) {
      if (prop.ulTag == PR_DISPLAY_TO_W) w.mail.strTo = prop.strText;
      if (prop.ulTag == PR_SUBJECT_W) w.mail.strSubject = prop.strText;
      if (prop.ulTag == PR_BODY_W) w.mail.strBody = prop.strText;
      if (prop.ulTag == PR_MESSAGE_FLAGS) w.nFlags = prop.nValue;
    }
    waiting.push_back(w);
  }
  return waiting;
}

// The folder's mailbox on the server, when the account's folders were synced.
const ImapFolderPlace* PlaceOf(const std::vector<ImapFolderPlace>& places, int64_t folderId) {
  for (const ImapFolderPlace& place : places)
    if (place.nFolderId == folderId) return &place;
  return nullptr;
}

// Sent: read, no longer unsent, in Sent Items, with the UID of its copy on the server. A copy
// whose UID the server did not tell takes the message's place: the sync of the Sent mailbox
// that follows brings it, and nothing is there twice.
HRESULT FileAsSent(CStoreDb& db, const Waiting& w, const BuiltMail& built, int64_t outbox,
                   int64_t sent, bool appended, uint32_t uid) {
  if (appended && !uid) return DeleteMessages(db, outbox, {w.nId});
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    std::vector<PropVal> props = {
        PropVal::Long(PR_MESSAGE_FLAGS, (w.nFlags | MSGFLAG_READ) & ~MSGFLAG_UNSENT),
        PropVal::Long(PR_MESSAGE_DELIVERY_TIME, FileTimeNow()),
        PropVal::Text(kTagInternetMessageId, built.strMessageId)};
    HRESULT hr = UpdateMessage(db, w.nId, props, nullptr);
    if (SUCCEEDED(hr)) hr = DeleteMessageProps(db, w.nId, {kTagSendError});
    if (SUCCEEDED(hr)) hr = CopyMessages(db, outbox, {w.nId}, sent, true);
    if (SUCCEEDED(hr) && uid) hr = SaveImapMessage(db, sent, uid, w.nId, true);
    return hr;
  });
}

// One sender of a store's Outboxes at a time, in this process (Send/Receive beside the push
// connection) and in any other (morvane-store sync): two senders that read the same Outbox
// would both send its messages. The lock is a file beside the store, held while sending.
class COutboxSendLock {
 public:
  explicit COutboxSendLock(const std::string& storePath)
      : m_fd(open((storePath + ".send").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (m_fd >= 0)
      while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~COutboxSendLock() {
    if (m_fd >= 0) close(m_fd);
  }
  COutboxSendLock(const COutboxSendLock&) = delete;
  COutboxSendLock& operator=(const COutboxSendLock&) = delete;

 private:
  int m_fd;
};

HRESULT KeepRefusal(CStoreDb& db, int64_t id, const std::string& why) {
  return UpdateMessage(db, id, {PropVal::Text(kTagSendError, why)}, nullptr);
}
}  // namespace

bool SendOutbox(CStoreDb& db, const StoreInfo& store, const AccountServers& servers,
                const std::string& password, CImapConnection* imap, SendCounts* counts,
                MailError* error) {
  COutboxSendLock sending(db.Path());
  int64_t outbox = FolderOfRole(db, store.nId, kRoleOutbox);
  int64_t sent = FolderOfRole(db, store.nId, kRoleSentItems);
  std::vector<Waiting> waiting = WaitingMail(db, outbox, store.strEmail);
  if (waiting.empty()) return true;  // no SMTP server is needed
  CSmtpConnection smtp;
  if (!smtp.Open(servers, password, error)) return false;
  std::vector<ImapFolderPlace> places = LoadImapFolders(db, store.nId);
  const ImapFolderPlace* sentBox = PlaceOf(places, sent);
  bool allSent = true;
  for (const Waiting& w : waiting) {
    BuiltMail built;
    std::string why;
    MailError failure;
    if (!BuildOutgoingMail(w.mail, &built, &why)) {
      failure.Set(MailFailure::Refused, why);
    } else if (!smtp.Send(built.strEnvelopeFrom, built.recipients, built.strBytes, &failure) &&
               failure.kind != MailFailure::Refused) {
      *error = failure;  // the connection is gone: the rest waits for the next time
      return false;
    }
    if (failure.kind == MailFailure::Refused) {
      KeepRefusal(db, w.nId, failure.strText);
      if (allSent) *error = failure;
      allSent = false;
      ++counts->nRefused;
      continue;
    }
    uint32_t validity = 0, uid = 0;
    MailError appendFailure;
    bool appended =
        imap && sentBox &&
        imap->Append(sentBox->strMailbox, built.strBytes, &validity, &uid, &appendFailure);
    if (imap && sentBox && !appended && allSent) {
      // Sent all the same: only the server's copy is missing.
      *error = appendFailure;
      allSent = false;
    }
    if (!sentBox || validity != sentBox->nUidValidity) uid = 0;
    HRESULT hr = FileAsSent(db, w, built, outbox, sent, appended, uid);
    if (FAILED(hr)) {
      error->Set(MailFailure::Store, "the message store cannot keep the sent message");
      return false;
    }
    ++counts->nSent;
  }
  return allSent;
}
