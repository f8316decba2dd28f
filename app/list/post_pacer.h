// Posts a message to a window after a pause of real time, from a thread of its own. The
// window's thread composes a frame only when its queue is empty; work that goes on in slices
// asks for its next slice through this, so that a frame (and the input that waits for it)
// gets in between. One request at a time: a request while one waits replaces it. A waiting
// request counts as a pending post of the platform, so that a script's `wait idle` waits for
// it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/win/win.h"

class CPostPacer {
 public:
  CPostPacer() = default;
  CPostPacer(const CPostPacer&) = delete;
  CPostPacer& operator=(const CPostPacer&) = delete;
  // Drops a waiting request and ends the thread.
  ~CPostPacer();

  void PostAfter(HWND hWnd, UINT uMsg, std::chrono::milliseconds pause);

 private:
  void Run();

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::thread m_thread;
  bool m_bQuit = false;
  bool m_bRequest = false;
  HWND m_hWnd = nullptr;
  UINT m_uMsg = 0;
  std::chrono::steady_clock::time_point m_due;
};
