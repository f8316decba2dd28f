// Window timers on the platform clock. A timer that falls behind (the thread was busy)
// fires once and resumes its period from now, as on the phone.
#include <algorithm>

#include "platform/backend/clock.h"
#include "platform/win/queue_state_internal.h"

namespace win {

// Picks the timer that has been due longest, the first in the list on a tie; a null filter accepts
// timers of any window. Without `take` the timer stays due and the next call finds it again.
bool TakeDueTimer(ThreadQueue& q, HWND filter, uint64_t now, bool take, MSG* msg) {
  Timer* best = nullptr;
  for (Timer& t : q.timers)
    if (t.due <= now && (!filter || t.hwnd == filter) && (!best || t.due < best->due)) best = &t;
  if (!best) return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, LPARAM(best->proc), DWORD(now), {0, 0}};
  if (take) {
    // Counting from the old due time avoids drift. With period 30 and due 100, now = 110 gives
    // 130; now = 175 also gives 130, which has passed, so it becomes 205.
    best->due += best->period;
    if (best->due <= now) best->due = now + best->period;
  }
  return true;
}

uint32_t MsUntilNextTimer(ThreadQueue& q, uint64_t now) {
  uint64_t next = UINT64_MAX;
  for (const Timer& t : q.timers) next = std::min(next, t.due);
  if (next == UINT64_MAX) return UINT32_MAX;
  // UINT32_MAX means no timer, so a very long wait is capped one below it.
  return next <= now ? 0 : uint32_t(std::min<uint64_t>(next - now, UINT32_MAX - 1));
}

void KillTimersOf(HWND hwnd) {
  auto q = QueueOf(OwnerThread(hwnd));
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  auto& v = q->timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
          v.end());
}

bool NextTimerDue(uint64_t* dueMs) {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.timers.empty()) return false;
  uint64_t next = UINT64_MAX;
  for (const Timer& t : q.timers) next = std::min(next, t.due);
  *dueMs = next;
  return true;
}

}  // namespace win

using namespace win;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    if (!Find(hwnd)) return 0;
    q = QueueOf(OwnerThread(hwnd));
  } else {
    EnsureQueue();
    q = QueueOf(GetCurrentThreadId());
  }
  if (!q) return 0;
  // A period of 0 would leave the timer due again at the same instant, and a loop that drains the
  // queue would never finish.
  UINT period = std::max<UINT>(elapseMs, 1);
  uint64_t due = PlatformClockNowMs() + period;
  std::lock_guard<std::mutex> lock(q->mutex);
  // The caller's id is ignored here, so the search below finds no match and a new timer is added.
  if (!hwnd) {  // thread timers get a fresh identifier
    static UINT_PTR next = 0x7F00;
    id = ++next;
  }
  for (Timer& t : q->timers)
    if (t.hwnd == hwnd && t.id == id) {
      // Setting an existing timer again restarts it: the new period counts from now.
      t = Timer{hwnd, id, period, due, proc};
      // 0 means failure, so a timer with id 0 answers 1; it is still stored, and killed, under 0.
      return id ? id : 1;
    }
  q->timers.push_back(Timer{hwnd, id, period, due, proc});
  // The owner may be asleep on a wait worked out before this timer existed.
  WakeThread(q->threadId);
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = QueueOf(hwnd ? OwnerThread(hwnd) : GetCurrentThreadId());
  if (!q) return FALSE;
  std::lock_guard<std::mutex> lock(q->mutex);
  auto& v = q->timers;
  // For a thread timer, `id` must be the value SetTimer answered.
  auto it = std::find_if(v.begin(), v.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  return TRUE;
}
