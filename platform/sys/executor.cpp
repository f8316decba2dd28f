/*
 * Passes each request on to the registered executor, if there is one, through a pointer that may
 * be swapped from any thread.
 */
#include "platform/sys/executor.h"

#include <atomic>

namespace {
std::atomic<IPlatformExecutor*> g_executor{nullptr};
}  // namespace

void PlatformSetExecutor(IPlatformExecutor* executor) {
  g_executor.store(executor);
}

bool PlatformRunOnThread(DWORD threadId, ExecutorFn fn, void* ctx) {
  // One load serves both the test and the call, so a concurrent reset to null cannot come between
  // them.
  IPlatformExecutor* executor = g_executor.load();
  return executor && fn && executor->RunOnThread(threadId, fn, ctx);
}

UINT_PTR PlatformRunAfter(DWORD ms, ExecutorFn fn, void* ctx) {
  IPlatformExecutor* executor = g_executor.load();
  return executor && fn ? executor->RunAfter(ms, fn, ctx) : 0;
}

bool PlatformCancelRun(UINT_PTR run) {
  IPlatformExecutor* executor = g_executor.load();
  return executor && run && executor->CancelRun(run);
}
