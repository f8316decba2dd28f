/*
 * A request lives in the fields under m_lock: PostAfter fills them in, and Run, on the thread
 * started by the first request, waits until m_due and posts. Run checks the fields again after
 * each wait, so an early wake or a moved due time does no harm.
 */
#include "app/list/post_pacer.h"

#include "platform/sys/sync.h"

CPostPacer::~CPostPacer() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bQuit = true;
    if (m_bRequest) PlatformEndPendingPost();  // dropped
    m_bRequest = false;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CPostPacer::PostAfter(HWND hWnd, UINT uMsg, std::chrono::milliseconds pause) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_hWnd = hWnd;
    m_uMsg = uMsg;
    m_due = std::chrono::steady_clock::now() + pause;
    // A request that replaces a waiting one is still the one post.
    if (!m_bRequest) PlatformBeginPendingPost();
    m_bRequest = true;
    if (!m_thread.joinable()) m_thread = std::thread(&CPostPacer::Run, this);
  }
  m_wake.notify_all();
}

void CPostPacer::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_bQuit) {
    if (!m_bRequest) {
      m_wake.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < m_due) {
      m_wake.wait_until(lock, m_due);
      continue;
    }
    // Cleared before the lock is released, so that a PostAfter during the post begins a pending
    // post of its own.
    m_bRequest = false;
    HWND hWnd = m_hWnd;
    UINT uMsg = m_uMsg;
    lock.unlock();
    PostMessageW(hWnd, uMsg, 0, 0);
    PlatformEndPendingPost();  // made: the window's queue holds it now
    lock.lock();
  }
}
