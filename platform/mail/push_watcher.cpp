#include "platform/mail/push_watcher.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/backend/clock.h"
#include "platform/mail/account_secret.h"
#include "platform/mail/account_servers.h"
#include "platform/mail/imap_connection.h"
#include "platform/mail/imap_sync.h"
#include "platform/mail/outbox_send.h"
#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "platform/sys/debug.h"

namespace {
// Servers drop an IDLE after 30 minutes; it is renewed before.
constexpr int kIdleRenewMs = 25 * 60 * 1000;
constexpr int kFirstBackoffMs = 1000;
constexpr int kLastBackoffMs = 60 * 1000;
// The program is up (or, a second start handing over to the first, gone again) before the
// first connection is made.
constexpr int kStartDelayMs = 1000;
// The Outbox is sent at most this often; IDLE ends by then to look at it.
constexpr int kSendEveryMs = 60 * 1000;
}  // namespace

CPushWatcher::CPushWatcher(std::string storePath, std::string account, bool startAtOnce)
    : m_strStorePath(std::move(storePath)),
      m_strAccount(std::move(account)),
      m_nStartDelayMs(startAtOnce ? 0 : kStartDelayMs) {
  if (pipe(m_stop) != 0) m_stop[0] = m_stop[1] = -1;
  m_thread = std::thread([this] { Run(); });
}

CPushWatcher::~CPushWatcher() {
  if (m_stop[1] >= 0 && write(m_stop[1], "x", 1) < 0) {
  }
  m_thread.join();
  close(m_stop[0]);
  close(m_stop[1]);
}

bool CPushWatcher::WaitSyncsPast(long long after, unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_nSyncs.load() > after; });
}

bool CPushWatcher::WaitForWaiting(bool waiting, unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_bWaiting.load() == waiting; });
}

bool CPushWatcher::WaitSendsPast(long long after, unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_nSends.load() > after; });
}

// The SMTP server is contacted only when the Outbox holds mail, and at most once a minute:
// a message it refuses stays there and is not offered again at once. True when it was sent.
bool CPushWatcher::SendIfDue(CStoreDb& db, const StoreInfo& store, const AccountServers& servers,
                             const std::string& password, CImapConnection& imap) {
  const uint64_t now = PlatformClockNowMs();
  if (m_bHaveSent && now - m_nLastSendMs < uint64_t(kSendEveryMs)) return false;
  if (CountMessages(db, FolderOfRole(db, store.nId, kRoleOutbox), false) <= 0) return false;
  m_bHaveSent = true;
  m_nLastSendMs = now;
  SendCounts counts;
  MailError error;
  if (!SendOutbox(db, store, servers, password, &imap, &counts, &error))
    OutputDebugStringW(
        Utf8ToWide("Push " + m_strAccount + ": sending: " + error.strText + "\r\n").c_str());
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nSends;
  }
  m_changed.notify_all();
  return true;
}

// False when asked to stop meanwhile.
bool CPushWatcher::Pause(int ms) {
  pollfd fd = {m_stop[0], POLLIN, 0};
  return poll(&fd, 1, ms) == 0;
}

void CPushWatcher::Run() {
  if (m_nStartDelayMs && !Pause(m_nStartDelayMs)) return;
  int backoff = kFirstBackoffMs;
  for (;;) {
    std::string failure;
    bool stopped = Session(&failure);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_bWaiting = false;
    }
    m_changed.notify_all();
    if (stopped) return;
    OutputDebugStringW(Utf8ToWide("Push " + m_strAccount + ": " + failure + "\r\n").c_str());
    if (!Pause(backoff)) return;
    backoff = std::min(backoff * 2, kLastBackoffMs);
  }
}

// One connection's life; true when it ended because it was asked to stop.
bool CPushWatcher::Session(std::string* failure) {
  std::string error;
  std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(m_strStorePath, &error);
  StoreInfo store;
  AccountServers servers;
  std::string password;
  if (!db || !FindStoreByName(*db, m_strAccount, &store) ||
      !LoadAccountServers(*db, store.nId, &servers) ||
      !LoadAccountSecret(SecretStoreKey(db->Path()), store.strName, &password)) {
    *failure = "the account cannot be read";
    return false;
  }
  CImapConnection imap;
  MailError mail;
  CImapSync sync(*db, store.nId, imap);
  SyncCounts counts;
  if (!imap.Open(servers, password, &mail) || !sync.RunMailbox("INBOX", &counts, &mail)) {
    *failure = mail.strText;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nSyncs;
  }
  for (;;) {
    // Mail sent to the account itself reached the INBOX before the IDLE that follows could
    // tell of it: the INBOX is synced again after each send.
    if (SendIfDue(*db, store, servers, password, imap)) {
      if (!sync.RunMailbox("INBOX", &counts, &mail)) break;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nSyncs;
      }
      m_changed.notify_all();
    }
    CImapConnection::Selected selected;
    if (!imap.Select("INBOX", &selected, &mail)) break;
    bool changed = false;
    auto waiting = [this] {
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bWaiting = true;
      }
      m_changed.notify_all();
    };
    if (!imap.Idle(m_stop[0], std::min(kIdleRenewMs, kSendEveryMs), waiting, &changed, &mail))
      break;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_bWaiting = false;
    }
    if (!Pause(0)) return true;
    if (!changed) continue;
    if (!sync.RunMailbox("INBOX", &counts, &mail)) break;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      ++m_nSyncs;
    }
    m_changed.notify_all();
  }
  *failure = mail.strText;
  return !Pause(0);
}
