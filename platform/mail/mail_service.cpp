/*
 * Runs Send/Receive on one worker thread and keeps a separate list of push watchers. Queue adds a
 * request under m_lock and starts the thread on first use; Serve takes requests oldest first and
 * hands each to Run, which opens the store, finds the account and syncs it. Failures go to the
 * request's callback, the debug output and a text that TakeErrors empties. The push functions
 * share nothing with that queue: they guard their watchers with g_pushLock.
 */
#include "platform/mail/mail_service.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mail/account_sync.h"
#include "platform/mail/push_watcher.h"
#include "platform/mapi/text.h"
#include "platform/sys/debug.h"

namespace {
struct Request {
  std::string strStorePath, strAccount;
  std::function<void(const std::string&)> onFailure;
  // onFailure takes no part, as two std::function objects cannot be compared.
  bool operator==(const Request& o) const {
    return strStorePath == o.strStorePath && strAccount == o.strAccount;
  }
};

class CMailService {
 public:
  ~CMailService() {
    {
      // The flags change under the lock so that Serve cannot miss them between testing its
      // condition and going to sleep. m_bCancel reaches a sync already running, and the join then
      // waits for it to return.
      std::lock_guard<std::mutex> lock(m_lock);
      m_bStop = true;
      m_bCancel = true;
      m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  void Queue(const Request& request) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The request being served has left m_queue, so asking for its account again queues another
    // run.
    for (const Request& waiting : m_queue)
      if (waiting == request) return;
    m_queue.push_back(request);
    if (!m_thread.joinable()) m_thread = std::thread([this] { Serve(); });
    m_wake.notify_all();
  }
  bool WaitIdle(unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    // Serve pops a request and sets m_bBusy under one hold of the lock, so the queue is never seen
    // empty and idle between the two.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && !m_bBusy; });
  }
  std::string TakeErrors() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string errors;
    errors.swap(m_strErrors);
    return errors;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
      if (m_bStop) return;
      Request request = m_queue.front();
      m_queue.pop_front();
      m_bBusy = true;
      // The lock is released for the sync and the callback: others can queue meanwhile, and
      // onFailure may itself call Queue. m_bBusy is cleared only afterwards, so WaitIdle also
      // waits for the callback.
      lock.unlock();
      std::string failure = Run(request);
      if (!failure.empty() && request.onFailure) request.onFailure(failure);
      lock.lock();
      if (!failure.empty()) m_strErrors += request.strAccount + ": " + failure + "\n";
      m_bBusy = false;
      m_idle.notify_all();
    }
  }
  // Answers the failure's text, or an empty string for success.
  std::string Run(const Request& request) {
    std::string error;
    std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(request.strStorePath, &error);
    StoreInfo store;
    AccountSyncResult result;
    if (!db) {
      result.error.Set(MailFailure::Store, error);
    } else if (!FindStoreByName(*db, request.strAccount, &store)) {
      result.error.Set(MailFailure::Store, "no such account");
    } else if (SyncServerAccount(*db, store, &result, &m_bCancel)) {
      return "";
    }
    OutputDebugStringW(
        Utf8ToWide("Send/Receive " + request.strAccount + ": " + result.error.strText + "\r\n")
            .c_str());
    return result.error.strText;
  }

  std::mutex m_lock;
  std::condition_variable m_wake, m_idle;
  std::deque<Request> m_queue;
  bool m_bBusy = false;
  bool m_bStop = false;
  // Atomic because the running sync reads it without m_lock.
  std::atomic<bool> m_bCancel{false};
  std::string m_strErrors;
  std::thread m_thread;
};

CMailService& Service() {
  static CMailService service;
  return service;
}
}  // namespace

void MailServiceQueueSync(const std::string& storePath, const std::string& account,
                          std::function<void(const std::string&)> onFailure) {
  Service().Queue({storePath, account, std::move(onFailure)});
}

bool MailServiceWaitIdle(unsigned timeoutMs) {
  return Service().WaitIdle(timeoutMs);
}

std::string MailServiceTakeErrors() {
  return Service().TakeErrors();
}

namespace {
std::mutex g_pushLock;
std::vector<std::unique_ptr<CPushWatcher>>& Watchers() {
  // Allocated and never deleted, so the watchers are not destroyed at program exit;
  // MailServiceStopPush is what ends them.
  static auto* watchers = new std::vector<std::unique_ptr<CPushWatcher>>;
  return *watchers;
}
}  // namespace

void MailServiceStartPush(const std::string& storePath) {
  std::string error;
  std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(storePath, &error);
  if (!db) return;
  std::lock_guard<std::mutex> lock(g_pushLock);
  for (const StoreInfo& store : ListStores(*db))
    if (AccountHasServers(*db, store.nId))
      Watchers().push_back(std::make_unique<CPushWatcher>(db->Path(), store.strName));
}

void MailServiceStopPush() {
  std::vector<std::unique_ptr<CPushWatcher>> stopping;
  {
    std::lock_guard<std::mutex> lock(g_pushLock);
    // The watchers are taken out under the lock but destroyed after it is released, so nobody
    // waits for the lock while they are joined.
    stopping.swap(Watchers());
  }
  stopping.clear();  // each one stops and is joined
}

bool MailServiceWaitPushWaiting(unsigned timeoutMs) {
  // One deadline serves all the watchers: of 5000 ms, a first one that takes 3000 leaves 2000 for
  // the next.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::lock_guard<std::mutex> lock(g_pushLock);
  for (const auto& watcher : Watchers()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The sign is tested before the cast, since a negative remainder would become a huge unsigned
    // wait.
    if (left.count() <= 0 || !watcher->WaitForWaiting(true, unsigned(left.count())))
      return watcher->IsWaiting();
  }
  return true;
}
