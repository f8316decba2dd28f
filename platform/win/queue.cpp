// Per-thread message queues: posting, sending across threads, and taking the next message
// in the order sent, posted, input, paint, timer.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "platform/backend/clock.h"
#include "platform/sys/ipc.h"
#include "platform/win/queue_state_internal.h"

namespace win {
namespace {

// Each thread gets a queue on first use, entered in gQueues under its id so that others can reach
// it, and removed when the thread ends. Other threads append under the queue's own mutex and then
// wake the owner; this mutex guards only the map. Retrieve is the heart: it runs sent messages and
// callbacks, tries each source in order of urgency, composes the screen and then waits. One
// thread, by default the first to get a queue, is the input thread: it alone pulls backend events
// and sleeps in the backend instead of on its condition variable.
std::mutex gQueuesMutex;
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> gQueues;
// 0 means that no thread has taken the role yet.
std::atomic<DWORD> gInputThread{0};

void AnswerUnhandled(ThreadQueue& q);
void Complete(const std::shared_ptr<SentMessage>& sent);

// A thread that ends answers 0 to what was sent to it and not yet handled, so its senders
// do not wait for ever.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    {
      // Leaves the map before answering, so later senders no longer find this queue.
      std::lock_guard<std::mutex> lock(gQueuesMutex);
      gQueues.erase(queue->threadId);
    }
    AnswerUnhandled(*queue);
  }
};
thread_local QueueHolder tQueue;

bool IsRemote(HWND hwnd) {
  return !Find(hwnd) && IsRemoteWindow(hwnd);
}

// A window filter also lets through messages for the window's descendants. A range of 0 to 0 means
// no range; otherwise both ends are included.
bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (filter) {
    if (m.hwnd != filter) {
      Window* w = Find(m.hwnd);
      bool descendant = false;
      for (; w && !descendant; w = w->parent) descendant = w->hwnd == filter;
      if (!descendant) return false;
    }
  }
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Takes the oldest match and leaves the messages before it in place. The caller holds the queue's
// mutex.
bool TakeFrom(std::deque<MSG>& list, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!Matches(*it, filter, min, max)) continue;
    *msg = *it;
    if (remove) list.erase(it);
    return true;
  }
  return false;
}

// Runs the messages sent to this thread and the callbacks posted to it.
void RunSent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    std::pair<void (*)(void*), void*> callback{nullptr, nullptr};
    {
      // Held only while taking one entry: the handler may post to this very queue, and the mutex
      // is not recursive. Callbacks wait until no sent message is left.
      std::lock_guard<std::mutex> lock(q.mutex);
      if (!q.sent.empty()) {
        sent = q.sent.front();
        q.sent.pop_front();
      } else if (!q.callbacks.empty()) {
        callback = q.callbacks.front();
        q.callbacks.pop_front();
      } else {
        return;
      }
    }
    if (callback.first) {
      callback.first(callback.second);
      continue;
    }
    // The result is stored before Complete sets done, because the sender reads it as soon as it
    // sees done.
    sent->result = CallHandle(sent->hwnd, sent->msg, sent->wParam, sent->lParam);
    Complete(sent);
  }
}

void Complete(const std::shared_ptr<SentMessage>& sent) {
  auto sender = QueueOf(sent->sender);
  if (sender) {
    // The sender tests done under this mutex, so the change cannot slip in between its test and
    // its wait.
    std::lock_guard<std::mutex> lock(sender->mutex);
    sent->done = true;
    sender->cv.notify_all();
  } else {
    sent->done = true;
  }
  WakeThread(sent->sender);
}

void AnswerUnhandled(ThreadQueue& q) {
  std::deque<std::shared_ptr<SentMessage>> left;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // Moved out first, so that no lock on this queue is held while Complete locks the sender's.
    left.swap(q.sent);
  }
  for (auto& sent : left) {
    sent->result = 0;
    Complete(sent);
  }
}

// On the input thread: turns the next backend event into a queued input message.
void PullInput(ThreadQueue& q) {
  Backend* backend = GetBackend();
  while (q.input.empty()) {
    InputEvent event;
    if (!q.rawInput.empty()) {
      event = std::move(q.rawInput.front());
      q.rawInput.pop_front();
    } else if (!backend->WaitEvent(&event, 0)) {
      return;
    }
    if (event.kind == InputEvent::Call) {
      if (event.call) event.call();
      continue;
    }
    if (InputHook()) InputHook()(event);
    MSG msg;
    if (InputToMessage(event, &msg)) {
      std::lock_guard<std::mutex> lock(q.mutex);
      q.input.push_back(msg);
    }
  }
}

void WaitForWork(ThreadQueue& q) {
  uint64_t now = PlatformClockNowMs();
  uint32_t timeout;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    timeout = MsUntilNextTimer(q, now);
  }
  if (InputThreadIsCurrent()) {
    InputEvent event;
    // Only stored here; PullInput translates it on the next round. A timer due in 40 ms limits the
    // wait to 40, and without timers it lasts at most 1000.
    if (GetBackend()->WaitEvent(&event, timeout == UINT32_MAX ? 1000 : timeout))
      q.rawInput.push_back(std::move(event));
    return;
  }
  std::unique_lock<std::mutex> lock(q.mutex);
  auto ready = [&] {
    return !q.posted.empty() || !q.sent.empty() || !q.callbacks.empty() || q.quit;
  };
  q.cv.wait_for(lock, std::chrono::milliseconds(timeout == UINT32_MAX ? 1000 : timeout), ready);
}

}  // namespace

// The shared pointer keeps the queue alive for the caller even if its thread ends meanwhile.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  std::lock_guard<std::mutex> lock(gQueuesMutex);
  auto it = gQueues.find(threadId);
  return it == gQueues.end() ? nullptr : it->second;
}

ThreadQueue& CurrentQueue() {
  EnsureQueue();
  return *tQueue.queue;
}

void EnsureQueue() {
  if (tQueue.queue) return;
  auto q = std::make_shared<ThreadQueue>();
  q->threadId = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(gQueuesMutex);
    gQueues[q->threadId] = q;
  }
  tQueue.queue = q;
  DWORD none = 0;
  // Succeeds only while the value is 0, so later threads do not take the role over.
  gInputThread.compare_exchange_strong(none, q->threadId);
}

// Both ways of sleeping are covered: the condition variable, and the backend's wait for the input
// thread.
void WakeThread(DWORD threadId) {
  if (auto q = QueueOf(threadId)) q->cv.notify_all();
  if (threadId == gInputThread.load()) GetBackend()->Wake();
}

bool InputThreadIsCurrent() {
  return gInputThread.load() == GetCurrentThreadId();
}
void SetInputThread(DWORD threadId) {
  gInputThread = threadId;
}

// Needs OwnerThread to still know the window. Sent messages stay queued, so their senders get an
// answer.
void DropMessagesFor(HWND hwnd) {
  auto q = QueueOf(OwnerThread(hwnd));
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  for (auto* list : {&q->posted, &q->input})
    list->erase(
        std::remove_if(list->begin(), list->end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
        list->end());
}

LRESULT SendToOtherThread(DWORD threadId, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto target = QueueOf(threadId);
  if (!target) return 0;
  ThreadQueue& self = CurrentQueue();
  // Shared by both threads, so it outlives whichever lets go of it first.
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->msg = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self.threadId;
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    target->sent.push_back(sent);
  }
  WakeThread(threadId);
  // While waiting, answer what is sent to this thread, so two threads sending to each
  // other do not lock up.
  while (!sent->done) {
    if (!QueueOf(threadId)) {  // the thread ended before it could answer
      std::lock_guard<std::mutex> lock(target->mutex);
      // The entry may have been added after the ending thread emptied its list, in which case
      // nobody would ever complete it.
      target->sent.erase(std::remove(target->sent.begin(), target->sent.end(), sent),
                         target->sent.end());
      if (!sent->done) return 0;
    }
    RunSent(self);
    std::unique_lock<std::mutex> lock(self.mutex);
    // The short limit brings the loop back to check whether the target thread has ended, which
    // nothing else would signal.
    self.cv.wait_for(lock, std::chrono::milliseconds(50),
                     [&] { return sent->done.load() || !self.sent.empty(); });
  }
  return sent->result;
}

// Answers false only when wait is false and nothing matched.
bool Retrieve(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  ThreadQueue& q = CurrentQueue();
  for (;;) {
    RunSent(q);
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (TakeFrom(q.posted, filter, min, max, remove, msg)) return true;
      // Quit ignores the filters but comes after matching posted messages: with two of them
      // waiting, PostQuitMessage(3) delivers both and then WM_QUIT with wParam 3. A peek without
      // removal leaves it set.
      if (q.quit) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, DWORD(PlatformClockNowMs()), {0, 0}};
        if (remove) q.quit = false;
        return true;
      }
    }
    // Called without the lock, as PullInput takes it itself and may run backend calls.
    if (InputThreadIsCurrent()) PullInput(q);
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (TakeFrom(q.input, filter, min, max, remove, msg)) return true;
    }
    HWND paint;
    // Nothing is removed here, whatever `remove` says: the message is made anew until the window
    // is painted or validated.
    if ((min <= WM_PAINT && (max >= WM_PAINT || max == 0)) && FindWindowToPaint(filter, &paint)) {
      *msg = MSG{paint, WM_PAINT, 0, 0, DWORD(PlatformClockNowMs()), {0, 0}};
      return true;
    }
    if (min <= WM_TIMER && (max >= WM_TIMER || max == 0)) {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (TakeDueTimer(q, filter, PlatformClockNowMs(), remove, msg)) return true;
    }
    // Reached only when no message matched, so a burst of changes is composed together.
    if (InputThreadIsCurrent()) ComposeIfDirty();
    if (!wait) return false;
    WaitForWork(q);
  }
}

// Timers do not count as pending work, even when due.
bool HasPendingWork() {
  ThreadQueue& q = CurrentQueue();
  HWND paint;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.posted.empty() || !q.input.empty() || !q.sent.empty() || !q.callbacks.empty() ||
        !q.rawInput.empty() || q.quit)
      return true;
  }
  return FindWindowToPaint(nullptr, &paint);
}

// Sent messages and callbacks are kept, so that waiting senders are still answered.
void ResetThreadState() {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.posted.clear();
  q.input.clear();
  q.rawInput.clear();
  q.timers.clear();
  q.quit = false;
}

}  // namespace win

using namespace win;

namespace {

// Queues a posted message on the thread's queue and wakes the thread.
BOOL PostToThread(DWORD threadId, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A thread that has not yet made its queue cannot receive messages, and the post fails.
  auto q = QueueOf(threadId);
  if (!q) return FALSE;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, DWORD(PlatformClockNowMs()), {0, 0}});
  }
  WakeThread(threadId);
  return TRUE;
}

}  // namespace

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostToThread(threadId, nullptr, msg, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  DWORD owner = OwnerThread(hwnd);
  if (!owner) return IsRemote(hwnd) && RemotePostMessage(hwnd, msg, wParam, lParam);
  return PostToThread(owner, hwnd, msg, wParam, lParam);
}

// On the owner's thread this is a direct call that overtakes everything queued; otherwise the
// caller waits for the answer.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD owner = OwnerThread(hwnd);
  if (!owner) return IsRemote(hwnd) ? RemoteSendMessage(hwnd, msg, wParam, lParam) : 0;
  if (owner == GetCurrentThreadId()) return CallHandle(hwnd, msg, wParam, lParam);
  return SendToOtherThread(owner, hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  // A flag, not a queued message: repeated calls give one WM_QUIT, with the last exit code.
  q.quit = true;
  q.quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  // -1 marks bad arguments, apart from the 0 that stands for WM_QUIT.
  if (!msg || (hwnd && !Find(hwnd))) return -1;
  Retrieve(msg, hwnd, filterMin, filterMax, true, true);
  return msg->message != WM_QUIT;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) return FALSE;
  return Retrieve(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false);
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // The window may have gone since the message was taken, and then its timer procedure is not
    // run.
    if (msg->hwnd && !Find(msg->hwnd)) return 0;
    TIMERPROC proc = TIMERPROC(msg->lParam);
    proc(msg->hwnd, WM_TIMER, UINT_PTR(msg->wParam), msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  return CallHandle(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  MSG msg;
  // Peeks without removing, so the message that ended the wait is still there for the next call.
  Retrieve(&msg, nullptr, 0, 0, false, true);
  return TRUE;
}

// fn runs on the target thread when it next retrieves messages or waits for the answer to a send,
// so ctx must stay valid until then.
BOOL PlatformPostThreadCallback(DWORD threadId, void (*fn)(void*), void* ctx) {
  auto q = QueueOf(threadId);
  if (!q || !fn) return FALSE;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->callbacks.emplace_back(fn, ctx);
  }
  WakeThread(threadId);
  return TRUE;
}

BOOL PlatformThreadHasQueue(DWORD threadId) {
  return QueueOf(threadId) != nullptr;
}

namespace win {

// Goes ahead of all posted messages of the calling thread. No wake is needed, since the owner
// itself is running.
void PostToFront(const MSG& msg) {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.posted.push_front(msg);
}

}  // namespace win
