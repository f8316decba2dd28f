// The store database of one process: one SQLite connection shared by every session on the
// same path, its schema, write transactions with their change-log rows, and the doorbell
// rung after each commit.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mapi/entry_id.h"

class CNotifyHub;
class CStoreDb;
class CPrefetchCache;    // message_prefetch.h
class CWalCheckpointer;  // wal_checkpointer.h

// A prepared statement of the connection's cache; reset and unbound when it goes.
class CStatement {
 public:
  CStatement(sqlite3* db, sqlite3_stmt* stmt, CStoreDb* owner = nullptr)
      : m_pDb(db), m_pStmt(stmt), m_pOwner(owner) {}
  ~CStatement();
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;
  CStatement(CStatement&& other) noexcept;

  bool IsValid() const { return m_pStmt != nullptr; }
  CStatement& Bind(int index, int64_t value);
  CStatement& Bind(int index, const std::string& text);
  CStatement& Bind(int index, const EntryBytes& blob);
  CStatement& BindNull(int index);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  int64_t Int(int col) const { return sqlite3_column_int64(m_pStmt, col); }
  bool IsNull(int col) const { return sqlite3_column_type(m_pStmt, col) == SQLITE_NULL; }
  std::string Text(int col) const;
  EntryBytes Blob(int col) const;
  sqlite3_stmt* Raw() const { return m_pStmt; }

 private:
  sqlite3* m_pDb;
  sqlite3_stmt* m_pStmt;
  CStoreDb* m_pOwner;
};

struct ChangeRecord {
  ULONG ulEvent = 0;
  ULONG ulObjType = 0;
  int64_t nStoreId = 0;
  EntryBytes obj, parent, oldObj, oldParent;
};

class CStoreDb {
 public:
  // The process's connection to the database at path, opened (and created when missing) on
  // first use. Null with a reason in error when the file cannot serve as a store.
  static std::shared_ptr<CStoreDb> Acquire(const std::string& path, std::string* error);
  ~CStoreDb();

  const std::string& Path() const { return m_strPath; }
  std::string BellPath() const { return m_strPath + ".bell"; }
  std::recursive_mutex& Mutex() { return m_lock; }
  sqlite3* Handle() { return m_pDb; }
  CNotifyHub& Hub() { return *m_pHub; }
  // Copies the write-ahead log back on a thread of its own (the commits never do).
  CWalCheckpointer& Checkpointer() { return *m_pCheckpointer; }

  // Caller holds Mutex().
  CStatement Prepare(const char* sql);
  bool Exec(const char* sql);
  int64_t LastInsertId() { return sqlite3_last_insert_rowid(m_pDb); }
  int Changes() { return sqlite3_changes(m_pDb); }
  int64_t LastChangeSeq();

  // Set once SQLite has found the file damaged (a corrupt page, a truncated file); told on the
  // debug output once. Queries that met the damage have ended early and answer an error.
  bool IsDamaged() const { return m_bDamaged.load(); }
  std::string DamageText() const { return "the message store is damaged: " + m_strPath; }
  // Set while writes fail for want of disk space (told once on the debug output); a commit
  // that succeeds clears it.
  bool IsDiskFull() const { return m_bDiskFull.load(); }
  std::string DiskFullText() const {
    return "the disk holding the message store is full: " + m_strPath;
  }
  // Notes the result of a step or statement; true when it was damage.
  bool NoteResult(int rc);

  // Messages that a contents table has just read whole, kept for the opens that follow. A
  // write of this process, a change another process announced or a moment passing makes them
  // all stale, and their opens read the database again. Has a lock of its own: an open need
  // not wait while a table reads.
  CPrefetchCache& Prefetched() { return *m_pPrefetched; }
  // From any thread, without the lock.
  void ForgetPrefetched() { ++m_nPrefetchGeneration; }
  // Moves on with every write of this process and every change another one announced: a
  // value read before it moved may be out of date.
  uint64_t ChangeGeneration() const { return m_nPrefetchGeneration.load(); }

  // Write transactions; Commit rings the doorbell when change-log rows were written. A
  // statement that fails inside one dooms it: the writer may have read on past the failure,
  // and the outermost Commit rolls it back and says so.
  bool Begin();
  bool Commit();
  void Rollback();
  bool LogChange(const ChangeRecord& change);
  void RingBell();
  // Inside a transaction that can no longer commit. Its statements no longer run: SQLite may
  // have rolled it back already, and they would be committed one by one.
  bool IsTxnDoomed() const { return m_nTxnDepth > 0 && m_bTxnFailed; }

 private:
  explicit CStoreDb(std::string path);
  bool Open(std::string* error);
  bool CheckAndMigrate(std::string* error);
  bool CheckTables(std::string* error);
  bool CreateSchema();
  bool HasSqliteHeader() const;
  // True when the file's header carries the application id of a store.
  bool HeaderNamesStore() const;
  // Takes group and other permissions off the store's files.
  void MakeFilesPrivate() const;
  void PruneChanges();
  // True unless no process's watcher holds the bell now (or that cannot be told).
  bool AnyoneWatches() const;

  std::string m_strPath;
  sqlite3* m_pDb = nullptr;
  std::recursive_mutex m_lock;
  std::map<std::string, sqlite3_stmt*> m_statements;
  std::unique_ptr<CNotifyHub> m_pHub;
  std::unique_ptr<CWalCheckpointer> m_pCheckpointer;
  int m_nTxnDepth = 0;
  bool m_bTxnLogged = false;
  bool m_bTxnFailed = false;
  int m_nChangesSincePrune = 0;
  int64_t m_nTxnFirstSeq = 0;  // the first change-log row of the open transaction
  std::atomic<bool> m_bDamaged{false};
  std::atomic<bool> m_bDiskFull{false};
  bool m_bOpened = false;
  std::unique_ptr<CPrefetchCache> m_pPrefetched;
  std::atomic<uint64_t> m_nPrefetchGeneration{0};
};

// Holds the connection's lock and a write transaction; rolls back unless committed.
class CWriteTxn {
 public:
  explicit CWriteTxn(CStoreDb& db);
  ~CWriteTxn();
  bool IsOpen() const { return m_bOpen; }
  bool Commit();

 private:
  CStoreDb& m_db;
  std::lock_guard<std::recursive_mutex> m_guard;
  bool m_bOpen;
};

// One write transaction around write(), which answers an HRESULT: busyCode when the
// transaction cannot begin, failedCode when it cannot commit. A failure of write() rolls it all
// back; its success codes (a partial completion) are passed on. Nested calls join the caller's
// transaction.
template <typename Write>
HRESULT RunWriteTxn(CStoreDb& db, HRESULT busyCode, HRESULT failedCode, Write write) {
  CWriteTxn txn(db);
  if (!txn.IsOpen()) return busyCode;
  HRESULT hr = write();
  if (FAILED(hr)) return hr;
  return txn.Commit() ? hr : failedCode;
}

// Time now as a FILETIME count (100 ns since 1601, UTC).
int64_t FileTimeNow();

// The database path that a logon opens now.
std::string ResolveStorePath();
// Why the last open of this thread failed.
void SetLastStoreError(const std::string& text);
