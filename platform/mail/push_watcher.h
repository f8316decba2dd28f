// Push for one account with servers while the program runs: one connection waits in IDLE on
// its INBOX, on the mail service's own thread, and each change the server tells of is synced
// into the store at once (the inbox follows through the store's notifications). A dropped
// connection is made again after a back-off of seconds, doubling up to a minute. Mail waiting
// in the Outbox is sent from here too, at most once a minute of the platform's clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CStoreDb;
class CImapConnection;
struct StoreInfo;
struct AccountServers;

class CPushWatcher {
 public:
  // Connects after a second unless startAtOnce.
  CPushWatcher(std::string storePath, std::string account, bool startAtOnce = false);
  ~CPushWatcher();  // stops and joins
  CPushWatcher(const CPushWatcher&) = delete;
  CPushWatcher& operator=(const CPushWatcher&) = delete;

  // Syncs made since the start (on connecting, and on each news from the server); waits for
  // the count to pass `after`, at most timeoutMs.
  long long Syncs() const { return m_nSyncs.load(); }
  bool WaitSyncsPast(long long after, unsigned timeoutMs);
  // Whether the connection waits in IDLE now; waits for it to be so, at most timeoutMs.
  bool IsWaiting() const { return m_bWaiting.load(); }
  bool WaitForWaiting(bool waiting, unsigned timeoutMs);
  // Times the Outbox was sent since the start; waits for the count to pass `after`.
  long long Sends() const { return m_nSends.load(); }
  bool WaitSendsPast(long long after, unsigned timeoutMs);

 private:
  void Run();
  bool Session(std::string* failure);
  bool Pause(int ms);
  bool SendIfDue(CStoreDb& db, const StoreInfo& store, const AccountServers& servers,
                 const std::string& password, CImapConnection& imap);

  std::string m_strStorePath, m_strAccount;
  int m_nStartDelayMs;
  int m_stop[2] = {-1, -1};
  std::atomic<long long> m_nSyncs{0};
  std::atomic<bool> m_bWaiting{false};
  std::atomic<long long> m_nSends{0};
  bool m_bHaveSent = false;
  uint64_t m_nLastSendMs = 0;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::thread m_thread;
};
