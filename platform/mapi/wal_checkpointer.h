// Copies the store's write-ahead log back into the database on a thread of its own, so a
// commit never waits for a checkpoint and its fsyncs. The commits ask for one when the log
// has grown; each is passive: it neither waits for nor blocks readers and writers, and what
// it cannot copy yet the next one does.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CWalCheckpointer {
 public:
  explicit CWalCheckpointer(std::string path) : m_strPath(std::move(path)) {}
  ~CWalCheckpointer();
  CWalCheckpointer(const CWalCheckpointer&) = delete;
  CWalCheckpointer& operator=(const CWalCheckpointer&) = delete;

  // Turns the connection's own checkpoints off and asks for one here each time a commit
  // leaves at least pages frames in the log.
  void Attach(sqlite3* db, int pages);
  // From any thread; the thread starts with the first request.
  void Request();
  // Waits up to timeoutMs until every checkpoint asked for has run; true when they have.
  bool WaitIdle(int timeoutMs);

 private:
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);
  void Run();

  std::string m_strPath;
  int m_nPages = 0;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  bool m_bPending = false;
  bool m_bRunning = false;
  bool m_bStop = false;
  std::thread m_thread;
};
