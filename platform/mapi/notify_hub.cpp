#include "platform/mapi/notify_hub.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/mapi/store_db.h"
#include "platform/sys/executor.h"
#include "platform/sys/sync.h"

namespace {
std::atomic<ULONG> g_nextConnection{1};

// Shared by the hub's map and the batches made for it, so it lives until the last of them lets go.
// After Advise has filled it in, only pSink and bActive change.
struct Registration {
  ULONG ulConnection = 0;
  int64_t nStoreId = 0;
  EntryBytes filter;
  ULONG ulMask = 0;
  IMAPIAdviseSink* pSink = nullptr;
  DWORD dwThreadId = 0;
  // Last change number when Advise ran: with 40 here, row 40 is skipped and row 41 can be
  // reported.
  int64_t nFromSeq = 0;
  std::atomic<bool> bActive{true};
  // Held while the sink is called, so that Unadvise returns only once no call is running
  // (a sink may cancel itself from inside its own call).
  std::recursive_mutex deliverLock;

  ~Registration() {
    if (pSink) pSink->Release();
  }
  // Stops deliveries and gives back the sink's reference once no call is running.
  void Cancel() {
    bActive = false;
    IMAPIAdviseSink* sink = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(deliverLock);
      sink = pSink;
      pSink = nullptr;
    }
    if (sink) sink->Release();
  }
};

struct ChangeRow {
  int64_t nSeq;
  ULONG ulEvent;
  ULONG ulObjType;
  int64_t nStoreId;
  EntryBytes obj, parent, oldObj, oldParent;
};

// One delivery to one sink; owns the bytes its records point into.
struct Batch {
  std::shared_ptr<Registration> reg;
  std::vector<NOTIFICATION> notifications;
  std::vector<EntryBytes> bytes;
};

void RunBatch(Batch* batch) {
  {
    Registration& reg = *batch->reg;
    std::lock_guard<std::recursive_mutex> lock(reg.deliverLock);
    if (reg.bActive.load() && reg.pSink)
      reg.pSink->OnNotify(static_cast<ULONG>(batch->notifications.size()),
                          batch->notifications.data());
  }
  // Deleted after the lock is let go: the batch may hold the last reference to the registration,
  // and the mutex lives in it.
  delete batch;
}

// Batches posted to a thread's queue and not yet run. A queue that is emptied without
// running them (its thread ends, a test clears it) would otherwise lose them with their
// memory: they are freed when their registration ends. Posted by number, so a callback that
// comes after its batch was freed finds nothing.
struct PendingBatches {
  std::mutex lock;
  uint64_t nNext = 1;
  std::unordered_map<uint64_t, Batch*> batches;
};

// Allocated once and never destroyed, so a callback that runs while the process is shutting down
// still finds a valid map.
PendingBatches& Pending() {
  static auto* pending = new PendingBatches();
  return *pending;
}

void RunPostedBatch(void* ctx) {
  Batch* batch = nullptr;
  {
    PendingBatches& pending = Pending();
    std::lock_guard<std::mutex> guard(pending.lock);
    auto it = pending.batches.find(reinterpret_cast<uintptr_t>(ctx));
    if (it == pending.batches.end()) return;
    batch = it->second;
    // Once taken out under the lock the batch belongs to this call alone, so ForgetPendingBatches
    // cannot delete it while it runs.
    pending.batches.erase(it);
  }
  RunBatch(batch);
}

void ForgetPendingBatches(const Registration* reg) {
  std::vector<Batch*> dropped;
  {
    PendingBatches& pending = Pending();
    std::lock_guard<std::mutex> guard(pending.lock);
    for (auto it = pending.batches.begin(); it != pending.batches.end();) {
      if (it->second->reg.get() == reg) {
        dropped.push_back(it->second);
        it = pending.batches.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Batch* batch : dropped) delete batch;
}

bool Matches(const Registration& reg, const ChangeRow& row) {
  if (row.nSeq <= reg.nFromSeq || !(row.ulEvent & reg.ulMask)) return false;
  // Store id 0 is a registration for no single store: it hears of changes to store objects only,
  // whichever store they belong to.
  if (reg.nStoreId == 0) {
    if (row.ulObjType != MAPI_STORE) return false;
  } else if (row.nStoreId != reg.nStoreId) {
    return false;
  }
  // The filter is compared with the object's id and its parent's, so a folder's id also brings
  // changes recorded with that folder as parent.
  if (!reg.filter.empty() && row.obj != reg.filter && row.parent != reg.filter) return false;
  return true;
}

LPENTRYID Keep(Batch* batch, const EntryBytes& bytes, ULONG* cb) {
  *cb = static_cast<ULONG>(bytes.size());
  if (bytes.empty()) return nullptr;
  batch->bytes.push_back(bytes);
  return reinterpret_cast<LPENTRYID>(batch->bytes.back().data());
}

Batch* MakeBatch(const std::shared_ptr<Registration>& reg, const std::vector<ChangeRow>& rows) {
  size_t count = 0;
  for (const ChangeRow& row : rows)
    if (Matches(*reg, row)) ++count;
  if (count == 0) return nullptr;
  Batch* batch = new Batch;
  batch->reg = reg;
  batch->bytes.reserve(count * 4);  // no reallocation: records point into these
  batch->notifications.reserve(count);
  for (const ChangeRow& row : rows) {
    if (!Matches(*reg, row)) continue;
    NOTIFICATION n = {};
    n.ulEventType = row.ulEvent;
    OBJECT_NOTIFICATION& obj = n.info.obj;
    obj.ulObjType = row.ulObjType;
    obj.lpEntryID = Keep(batch, row.obj, &obj.cbEntryID);
    obj.lpParentID = Keep(batch, row.parent, &obj.cbParentID);
    obj.lpOldID = Keep(batch, row.oldObj, &obj.cbOldID);
    obj.lpOldParentID = Keep(batch, row.oldParent, &obj.cbOldParentID);
    batch->notifications.push_back(n);
  }
  return batch;
}

void Deliver(Batch* batch) {
  DWORD thread = batch->reg->dwThreadId;
  if (thread) {
    PendingBatches& pending = Pending();
    uint64_t nId;
    {
      std::lock_guard<std::mutex> guard(pending.lock);
      nId = pending.nNext++;
      pending.batches[nId] = batch;
    }
    if (PlatformRunOnThread(thread, &RunPostedBatch, reinterpret_cast<void*>(nId))) return;
    std::lock_guard<std::mutex> guard(pending.lock);
    pending.batches.erase(nId);
  }
  RunBatch(batch);
}
}  // namespace

struct HubState {
  std::string strDbPath;
  std::string strBellPath;
  std::mutex lock;
  std::map<ULONG, std::shared_ptr<Registration>> registrations;
  std::thread watcher;
  int nStopFd = -1;
  int nBellLockFd = -1;  // the bell, held shared while this process watches
  int64_t nLastSeq = 0;
  std::atomic<bool> bStopping{false};
  std::function<void()> onChanges;  // before new changes are handed to the sinks

  ~HubState() {
    if (nStopFd >= 0) close(nStopFd);
    if (nBellLockFd >= 0) close(nBellLockFd);
  }

  // Copies the list so that sinks run without the hub's lock and may call Advise or Unadvise from
  // inside a notification.
  std::vector<std::shared_ptr<Registration>> Snapshot() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::shared_ptr<Registration>> regs;
    for (auto& entry : registrations) regs.push_back(entry.second);
    return regs;
  }
};

namespace {
// Gives up to 512 rows in change order. On false, DispatchNew drops the rows already read and
// leaves nLastSeq as it was, so they are read again at the next wake-up.
bool ReadChanges(sqlite3* db, int64_t afterSeq, std::vector<ChangeRow>* rows) {
  static const char* kSql =
      "SELECT seq, event, obj_type, store_id, obj, parent, old_obj, old_parent FROM changes"
      " WHERE seq > ? ORDER BY seq LIMIT 512";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, kSql, -1, &stmt, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(stmt, 1, afterSeq);
  auto blob = [stmt](int col) {
    const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt, col));
    int size = sqlite3_column_bytes(stmt, col);
    return data && size > 0 ? EntryBytes(data, data + size) : EntryBytes();
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ChangeRow row;
    row.nSeq = sqlite3_column_int64(stmt, 0);
    row.ulEvent = static_cast<ULONG>(sqlite3_column_int64(stmt, 1));
    row.ulObjType = static_cast<ULONG>(sqlite3_column_int64(stmt, 2));
    row.nStoreId = sqlite3_column_int64(stmt, 3);
    row.obj = blob(4);
    row.parent = blob(5);
    row.oldObj = blob(6);
    row.oldParent = blob(7);
    rows->push_back(std::move(row));
  }
  sqlite3_finalize(stmt);  // ends the read transaction before anyone is called
  return rc == SQLITE_DONE;
}

// Works through the backlog in pages: 1100 waiting rows come as 512, 512 and 76, and the short
// page ends the loop. A last page of exactly 512 costs one more, empty read.
void DispatchNew(HubState& state, sqlite3* db) {
  for (;;) {
    std::vector<ChangeRow> rows;
    if (!ReadChanges(db, state.nLastSeq, &rows) || rows.empty()) return;
    state.nLastSeq = rows.back().nSeq;
    if (state.onChanges) state.onChanges();
    for (const auto& reg : state.Snapshot()) {
      if (state.bStopping.load()) return;
      if (Batch* batch = MakeBatch(reg, rows)) Deliver(batch);
    }
    if (rows.size() < 512) return;
  }
}

// Holds the bell file now at the path shared, and lets a bell held before go.
void HoldBellShared(HubState& state) {
  int fd = open(state.strBellPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  int old = -1;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    old = state.nBellLockFd;
    state.nBellLockFd = fd;
  }
  if (old >= 0) close(old);
}

int WatchBell(int inotifyFd, const std::string& bellPath) {
  // Creates the file if it is missing, since a watch needs an existing path. Nothing is written,
  // so this does not ring the bell itself.
  int fd = open(bellPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  return inotify_add_watch(inotifyFd, bellPath.c_str(),
                           IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
}

void WatchLoop(std::shared_ptr<HubState> state) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(state->strDbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return;
  }
  sqlite3_busy_timeout(db, 15000);
  int inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  WatchBell(inotifyFd, state->strBellPath);
  DispatchNew(*state, db);  // commits rung before the watch was in place
  char buffer[4096];
  while (!state->bStopping.load()) {
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {state->nStopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    bool rewatch = false;
    ssize_t n;
    while ((n = read(inotifyFd, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // The bell removed or moved: with the hub's lock open on it, its removal shows
        // only as a change of its link count.
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_ATTRIB)) rewatch = true;
        p += sizeof(inotify_event) + event->len;
      }
    }
    if (rewatch) {
      WatchBell(inotifyFd, state->strBellPath);
      HoldBellShared(*state);
    }
    DispatchNew(*state, db);
  }
  close(inotifyFd);
  sqlite3_close_v2(db);
}
}  // namespace

CNotifyHub::CNotifyHub(CStoreDb* db) : m_pDb(db), m_state(std::make_shared<HubState>()) {
  m_state->strDbPath = db->Path();
  m_state->strBellPath = db->BellPath();
  // Messages read ahead for opens may predate what the sinks are about to hear of.
  m_state->onChanges = [db] { db->ForgetPrefetched(); };
}

CNotifyHub::~CNotifyHub() {
  Shutdown();
}

HRESULT CNotifyHub::Advise(int64_t storeId, const EntryBytes& filter, ULONG mask,
                           IMAPIAdviseSink* sink, ULONG* connection) {
  if (!sink || !connection) return MAPI_E_INVALID_PARAMETER;
  HoldBell();
  int64_t fromSeq;
  {
    std::lock_guard<std::recursive_mutex> dbLock(m_pDb->Mutex());
    fromSeq = m_pDb->LastChangeSeq();
  }
  auto reg = std::make_shared<Registration>();
  reg->ulConnection = g_nextConnection++;
  reg->nStoreId = storeId;
  reg->filter = filter;
  reg->ulMask = mask;
  reg->dwThreadId = GetCurrentThreadId();
  reg->nFromSeq = fromSeq;
  sink->AddRef();
  reg->pSink = sink;
  std::lock_guard<std::mutex> guard(m_state->lock);
  m_state->registrations[reg->ulConnection] = reg;
  if (!m_state->watcher.joinable() && !m_state->bStopping.load()) {
    m_state->nStopFd = eventfd(0, EFD_CLOEXEC);
    m_state->nLastSeq = fromSeq;
    m_state->watcher = std::thread(WatchLoop, m_state);
  }
  *connection = reg->ulConnection;
  return S_OK;
}

HRESULT CNotifyHub::Unadvise(int64_t storeId, ULONG connection) {
  std::shared_ptr<Registration> reg;
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    auto it = m_state->registrations.find(connection);
    if (it == m_state->registrations.end() || it->second->nStoreId != storeId)
      return MAPI_E_NOT_FOUND;
    reg = it->second;
    m_state->registrations.erase(it);
  }
  // Called without the hub's lock, since Cancel waits for a running sink call and that sink may
  // itself need the lock to advise or unadvise.
  reg->Cancel();
  ForgetPendingBatches(reg.get());
  return S_OK;
}

// Held shared from before the first sink's starting point is read until the hub stops: a
// writer that finds the bell held keeps the change log's rows for the watchers.
void CNotifyHub::HoldBell() {
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->nBellLockFd >= 0 || m_state->bStopping.load()) return;
  }
  HoldBellShared(*m_state);
}

void CNotifyHub::Shutdown() {
  std::map<ULONG, std::shared_ptr<Registration>> regs;
  std::thread watcher;
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->bStopping.exchange(true)) return;
    regs.swap(m_state->registrations);
    watcher.swap(m_state->watcher);
  }
  for (auto& entry : regs) entry.second->Cancel();
  if (m_state->nStopFd >= 0) {
    uint64_t one = 1;
    // Nothing reads the eventfd, so it stays readable and the watcher sees the stop even if it was
    // not yet waiting in poll.
    ssize_t written = write(m_state->nStopFd, &one, sizeof one);
    (void)written;
  }
  if (watcher.joinable()) {
    if (watcher.get_id() == std::this_thread::get_id())
      watcher.detach();  // the last reference went away inside a sink; the loop ends itself
    else
      watcher.join();
  }
  // Whatever the watcher posted before it stopped will not be delivered.
  for (auto& entry : regs) ForgetPendingBatches(entry.second.get());
  // The stop descriptor stays open with a detached watcher; it closes with the state.
}
