#include "platform/mapi/wal_checkpointer.h"

#include <chrono>

CWalCheckpointer::~CWalCheckpointer() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CWalCheckpointer::Attach(sqlite3* db, int pages) {
  m_nPages = pages;
  sqlite3_wal_hook(db, &CWalCheckpointer::OnWalCommit, this);
}

// Runs inside the commit, with the connection's lock held: only hands the work on.
int CWalCheckpointer::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
  auto* checkpointer = static_cast<CWalCheckpointer*>(self);
  if (frames >= checkpointer->m_nPages) checkpointer->Request();
  return SQLITE_OK;
}

void CWalCheckpointer::Request() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStop) return;
    m_bPending = true;
    if (!m_thread.joinable()) m_thread = std::thread(&CWalCheckpointer::Run, this);
  }
  m_wake.notify_one();
}

bool CWalCheckpointer::WaitIdle(int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return !m_bPending && !m_bRunning; });
}

namespace {
// A connection knows the file is in WAL mode only once it has read it.
void Checkpoint(sqlite3* db) {
  sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}
}  // namespace

void CWalCheckpointer::Run() {
  // A connection of its own: the store's connection and its lock stay free for the program.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(m_strPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    db = nullptr;
  }
  if (db) sqlite3_wal_autocheckpoint(db, 0);
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bPending || m_bStop; });
    if (m_bStop) break;
    m_bPending = false;
    m_bRunning = true;
    lock.unlock();
    if (db) Checkpoint(db);
    lock.lock();
    m_bRunning = false;
    m_done.notify_all();
  }
  lock.unlock();
  if (db) sqlite3_close_v2(db);
}
