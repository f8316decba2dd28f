// The cross-process side of a named mutex: a lock file held with flock in the user's
// private runtime folder, and, while this process holds it, the instance's endpoint for
// requests from other processes.
#pragma once

#include <memory>
#include <mutex>
#include <string>

class CInstanceEndpoint;

class CInstanceLock {
 public:
  ~CInstanceLock();
  // False when the lock file cannot be made (no private folder, a bad name).
  bool Open(const std::wstring& name);
  // Takes the lock if no other process holds it; true when this process holds it now.
  // The endpoint answers on the window thread `ownerThreadId`.
  bool TryAcquire(unsigned long ownerThreadId);
  bool IsHeld() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_fd >= 0;
  }

 private:
  std::mutex m_lock;  // two threads may open the same name at once
  std::wstring m_strName;
  std::string m_strLockPath;
  int m_fd = -1;
  std::unique_ptr<CInstanceEndpoint> m_endpoint;
};
