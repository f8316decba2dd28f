// Kernel objects of the platform: mutexes, events and threads behind HANDLEs, waits on
// them, critical sections and interlocked counters.
#pragma once

#include "platform/sys/error.h"
#include "platform/sys/types.h"

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define STILL_ACTIVE 0x00000103u

// A named mutex is one object per process; across processes of the user its name is held
// by a locked file, so a creator in another process also learns ERROR_ALREADY_EXISTS. The
// first process to hold the name is the instance owner and answers requests from other
// processes (see platform/sys/ipc.h). Waits and releases own it within this process.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Named events are shared within the process: a second create opens the same event.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Timeouts run in real time.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
// The calling thread's identifier (the kernel's thread id); the window system keys its
// message queues by it.
DWORD GetCurrentThreadId();
// The thread's identifier is the one GetCurrentThreadId answers inside it.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Threads started by CreateThread that have not returned yet (a script's `wait idle` also
// waits for these, since their last posts are still to come).
int PlatformRunningThreadCount();
// Threads CreateThread has started since the process began (a recording of a session marks
// where work of one happened, so its playback waits for that work there).
long long PlatformStartedThreadCount();
// Posts that a thread has promised to make after a pause (a pacer's next slice): a script's
// `wait idle` waits for them as for a running thread. Begin when the post is promised, End
// once it is made or dropped.
void PlatformBeginPendingPost();
void PlatformEndPendingPost();
int PlatformPendingPostCount();

// Recursive: the owning thread may enter again, and leaves as often as it entered.
struct CRITICAL_SECTION {
  void* pImpl;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
