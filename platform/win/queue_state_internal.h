// The per-thread message queue, shared by queue.cpp and timers.cpp.
#pragma once

#include <atomic>

#include "platform/win/window_internal.h"

namespace win {

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  DWORD sender = 0;
  std::atomic<bool> done{false};
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  uint64_t due;
  TIMERPROC proc;
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<MSG> input;            // input turned into messages, not yet taken
  std::deque<InputEvent> rawInput;  // backend events not yet turned into messages
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<std::pair<void (*)(void*), void*>> callbacks;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
};

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
ThreadQueue& CurrentQueue();
// Finds the timer due first (at or before `now`) for `filter`; when `take`, moves it on.
bool TakeDueTimer(ThreadQueue& q, HWND filter, uint64_t now, bool take, MSG* msg);
// Milliseconds until the next timer of q is due (UINT32_MAX: none).
uint32_t MsUntilNextTimer(ThreadQueue& q, uint64_t now);

}  // namespace win
