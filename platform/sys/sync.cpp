/*
 * Gives HANDLEs to events, mutexes and threads, each an object with its own lock and condition
 * variable. A create call builds the object, or finds it by name, and puts it into the handle
 * table; later calls look the handle up and work on a shared pointer, so the object lives through
 * a wait even if its handle is closed meanwhile. WaitForSingleObject hands over to the object's
 * own Wait, which blocks until Set, Release or Finish changes the state it tests. Critical
 * sections, counters and interlocked calls stand apart from the handles.
 */
#include "platform/sys/sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/sys/instance_endpoint.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/kernel_object.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Waits on `cv` until `ready()` holds or the time runs out; INFINITE waits for ever.
template <typename Ready>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms,
               Ready ready) {
  if (ms == INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  // The deadline is fixed once, so wake-ups that find ready() false do not extend it; with ms 0
  // the state is tested without waiting for a change.
  return cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms), ready);
}

DWORD CurrentOsThreadId() {
  return static_cast<DWORD>(syscall(SYS_gettid));
}

// The signal is a flag and no counter: two Set calls before a wait let an auto-reset event pass
// one waiter, not two.
class CEventObject : public CKernelObject {
 public:
  CEventObject(bool manual, bool initial)
      : CKernelObject(KIND_EVENT), m_bManual(manual), m_bSignaled(initial) {}

  void Set() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bSignaled = true;
    if (m_bManual) {
      m_cv.notify_all();
    } else {
      m_cv.notify_one();
    }
  }

  void Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bSignaled = false;
  }

  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!WaitUntil(m_cv, lock, ms, [this] { return m_bSignaled; })) return WAIT_TIMEOUT;
    if (!m_bManual) m_bSignaled = false;  // an auto-reset event lets one waiter through
    return WAIT_OBJECT_0;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_bManual;
  bool m_bSignaled;
};

// Owned by thread and counted: a thread that waits twice brings m_nCount to 2 and must release
// twice before another gets in. m_dwOwner has meaning only while m_nCount is above 0, since
// Release leaves the old owner in it.
class CMutexObject : public CKernelObject {
 public:
  CMutexObject() : CKernelObject(KIND_MUTEX) {}

  DWORD Wait(DWORD ms) override {
    DWORD self = CurrentOsThreadId();
    std::unique_lock<std::mutex> lock(m_lock);
    if (!WaitUntil(m_cv, lock, ms, [&] { return m_nCount == 0 || m_dwOwner == self; }))
      return WAIT_TIMEOUT;
    m_dwOwner = self;
    ++m_nCount;
    return WAIT_OBJECT_0;
  }

  bool Release() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_nCount == 0 || m_dwOwner != CurrentOsThreadId()) return false;
    if (--m_nCount == 0) m_cv.notify_one();
    return true;
  }

  CInstanceLock m_instance;  // named mutexes only

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  DWORD m_dwOwner = 0;
  int m_nCount = 0;
};

class CThreadObject : public CKernelObject {
 public:
  CThreadObject() : CKernelObject(KIND_THREAD) {}

  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(m_lock);
    return WaitUntil(m_cv, lock, ms, [this] { return m_bDone; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  // The done state is final, so all present waiters may pass, and later waits return at once.
  void Finish(DWORD exitCode) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_dwExitCode = exitCode;
    m_bDone = true;
    m_cv.notify_all();
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bDone ? m_dwExitCode : STILL_ACTIVE;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_bDone = false;
  DWORD m_dwExitCode = 0;
};

template <typename T>
std::shared_ptr<T> LookupAs(HANDLE handle, CKernelObject::Kind kind) {
  return std::static_pointer_cast<T>(LookupHandle(handle, kind));
}

struct EventArgs {
  bool manual;
  bool initial;
};

std::shared_ptr<CKernelObject> MakeEvent(const std::wstring&, void* ctx) {
  EventArgs* args = static_cast<EventArgs*>(ctx);
  return std::make_shared<CEventObject>(args->manual, args->initial);
}

struct MutexArgs {
  bool failed;        // the lock file could not be made
  bool otherProcess;  // another process holds the name
};

std::shared_ptr<CKernelObject> MakeNamedMutex(const std::wstring& name, void* ctx) {
  MutexArgs* args = static_cast<MutexArgs*>(ctx);
  auto mutex = std::make_shared<CMutexObject>();
  if (!mutex->m_instance.Open(name)) {
    args->failed = true;
    return nullptr;
  }
  // A name held elsewhere is no failure: the object is still made, and CreateMutexW reports
  // ERROR_ALREADY_EXISTS.
  args->otherProcess = !mutex->m_instance.TryAcquire(GetCurrentThreadId());
  return mutex;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  EventArgs args = {manualReset != FALSE, initialState != FALSE};
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(MakeEvent(L"", &args));
  }
  bool existed = false, clash = false;
  std::shared_ptr<CKernelObject> event =
      FindOrCreateNamed(name, CKernelObject::KIND_EVENT, MakeEvent, &args, &existed, &clash);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE handle = InsertHandle(event);
  // Set after InsertHandle, as the caller reads the last error even on success to learn whether
  // the event is new.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL SetEvent(HANDLE handle) {
  std::shared_ptr<CEventObject> event = LookupAs<CEventObject>(handle, CKernelObject::KIND_EVENT);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  std::shared_ptr<CEventObject> event = LookupAs<CEventObject>(handle, CKernelObject::KIND_EVENT);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Reset();
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  std::shared_ptr<CKernelObject> object;
  bool existed = false;
  if (name == nullptr || name[0] == 0) {
    object = std::make_shared<CMutexObject>();
  } else {
    MutexArgs args = {false, false};
    bool clash = false;
    object =
        FindOrCreateNamed(name, CKernelObject::KIND_MUTEX, MakeNamedMutex, &args, &existed, &clash);
    if (!object) {
      SetLastError(clash ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
      return nullptr;
    }
    auto mutex = std::static_pointer_cast<CMutexObject>(object);
    // The process that held the name may have ended since: then this one takes it over.
    if (existed && !mutex->m_instance.IsHeld()) mutex->m_instance.TryAcquire(GetCurrentThreadId());
    existed = existed || args.otherProcess;
  }
  // Ownership goes to the caller only for a name that is new both here and in other processes;
  // otherwise the caller must wait for the mutex itself. Wait(0) takes a mutex nobody owns at
  // once.
  if (initialOwner && !existed) object->Wait(0);
  HANDLE handle = InsertHandle(object);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
  std::shared_ptr<CMutexObject> mutex = LookupAs<CMutexObject>(handle, CKernelObject::KIND_MUTEX);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!mutex->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<CKernelObject> object = LookupHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->Wait(milliseconds);
}

// Closing a thread's handle does not stop the thread, whose own shared pointer keeps its object
// until Finish has run.
BOOL CloseHandle(HANDLE handle) {
  if (!RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentThreadId() {
  thread_local DWORD id = DWORD(syscall(SYS_gettid));
  return id;
}

namespace {
std::atomic<int> gRunningThreads{0};
std::atomic<long long> gStartedThreads{0};
}  // namespace

int PlatformRunningThreadCount() {
  return gRunningThreads.load();
}

long long PlatformStartedThreadCount() {
  return gStartedThreads.load();
}

namespace {
std::atomic<int> gPendingPosts{0};
}  // namespace

// Each call needs one PlatformEndPendingPost; a missed one leaves the count too high for the rest
// of the process.
void PlatformBeginPendingPost() {
  ++gPendingPosts;
}

void PlatformEndPendingPost() {
  --gPendingPosts;
}

int PlatformPendingPostCount() {
  return gPendingPosts.load();
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId) {
  // No creation flag is supported, so a thread cannot be created suspended; the stack size is
  // ignored.
  if (start == nullptr || creationFlags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<CThreadObject>();
  // These three live on the creator's stack and are captured by reference, so the creator must not
  // return before the new thread has finished with them; the wait for id below sees to that.
  std::mutex startLock;
  std::condition_variable started;
  DWORD id = 0;
  // Counted before the thread exists: a short one could otherwise count itself out first and bring
  // the number below zero.
  ++gRunningThreads;
  ++gStartedThreads;
  try {
    std::thread([thread, start, parameter, &startLock, &started, &id] {
      {
        // Notifying under the lock keeps the creator in its wait until notify_one has returned,
        // since it must take startLock again to leave.
        std::lock_guard<std::mutex> hold(startLock);
        id = static_cast<DWORD>(GetCurrentThreadId());
        started.notify_one();
      }
      DWORD code = start(parameter);
      // Counted out before the handle is signalled, so whoever waited for it never sees
      // the thread still running.
      --gRunningThreads;
      thread->Finish(code);
    }).detach();
  } catch (const std::system_error&) {
    --gRunningThreads;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(startLock);
    // The test on id covers a thread that notified before this wait began.
    started.wait(lock, [&] { return id != 0; });
  }
  if (threadId != nullptr) *threadId = id;
  return InsertHandle(thread);
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
  std::shared_ptr<CThreadObject> thread =
      LookupAs<CThreadObject>(handle, CKernelObject::KIND_THREAD);
  if (!thread || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = thread->ExitCode();
  return TRUE;
}

// pImpl is owned by the section; the enter and leave calls use it unchecked, so they must come
// after this and before DeleteCriticalSection.
void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->pImpl = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<std::recursive_mutex*>(section->pImpl)->lock();
}

// Succeeds for the owning thread too, and then needs a LeaveCriticalSection of its own.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return static_cast<std::recursive_mutex*>(section->pImpl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<std::recursive_mutex*>(section->pImpl)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  // No thread may hold the section here: destroying a locked mutex is undefined.
  delete static_cast<std::recursive_mutex*>(section->pImpl);
  section->pImpl = nullptr;
}

LONG InterlockedIncrement(LONG volatile* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

// Returns the new value: of two threads that count down from 2, just one gets 0.
LONG InterlockedDecrement(LONG volatile* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

// Returns the old value, unlike the two above.
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
