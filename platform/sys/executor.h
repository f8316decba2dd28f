// Work handed to another thread's loop, or to later by the platform's clock: the one way the
// services of this layer and those over it (the store's notifications, the list's pacing)
// reach a thread or time. The window system, above, owns the threads' loops and timers and
// registers the implementation at start-up; without it nothing can run elsewhere or later.
#pragma once

#include "platform/sys/types.h"

typedef void (*ExecutorFn)(void* ctx);

class IPlatformExecutor {
 public:
  virtual ~IPlatformExecutor() = default;
  // Queues fn(ctx) to run inside the loop of thread `threadId`, from any thread. False when
  // that thread has no loop (fn is then never called).
  virtual bool RunOnThread(DWORD threadId, ExecutorFn fn, void* ctx) = 0;
  // Runs fn(ctx) once, on the calling thread and from its loop, when `ms` milliseconds of the
  // platform's clock have passed (virtual under the headless backend). Answers the run's
  // number for CancelRun, never 0.
  virtual UINT_PTR RunAfter(DWORD ms, ExecutorFn fn, void* ctx) = 0;
  // From the thread that asked for the run: true when it had not run yet and now never will.
  virtual bool CancelRun(UINT_PTR run) = 0;
};

// The window system's executor; null takes it back. Not owned.
void PlatformSetExecutor(IPlatformExecutor* executor);
// What the registered executor answers; without one: false, 0 and false.
bool PlatformRunOnThread(DWORD threadId, ExecutorFn fn, void* ctx);
UINT_PTR PlatformRunAfter(DWORD ms, ExecutorFn fn, void* ctx);
bool PlatformCancelRun(UINT_PTR run);
