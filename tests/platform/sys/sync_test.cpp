/*
 * Exercises the Win32-style mutexes, events, threads, handles and critical sections on a POSIX
 * host, checking each call's result and, where it matters, GetLastError. Named mutexes are tested
 * within this process and against a helper process, which reports what it saw through its exit
 * code. Both sides meet in a runtime folder that the fixture points at a temporary directory. The
 * remaining tests use plain threads, joining them before reading what they stored. GetLastError is
 * read straight after the call it belongs to, since a later call may overwrite it.
 */
#include "platform/sys/sync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/sys/text.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// XDG_RUNTIME_DIR is set before each test body, so the "morvane" folder for named mutexes is made
// under m_dir and one test's names cannot meet another's. m_dir is destroyed with the fixture,
// after TearDown has removed the variable.
class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  TempDir m_dir;
};

TEST_F(SyncTest, NamedMutexAlreadyExistsInThisProcessAndIsPrivate) {
  HANDLE first = CreateMutexW(nullptr, FALSE, L"Morvane");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexW(nullptr, FALSE, L"Morvane");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(CloseHandle(second));

  // Creating the first named mutex also made the runtime folder; mode 0700 keeps other users from
  // reaching the names in it.
  struct stat st;
  ASSERT_EQ(stat((m_dir.Path() + "/morvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An event of the same name cannot be made, nor a mutex named like an event.
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, L"Morvane"), nullptr);
  // Mutexes and events share one set of names. The first mutex is still open here, so its name is
  // taken by the wrong kind and the call fails instead of returning a handle.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"InboxThreadEnd");
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"InboxThreadEnd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(event);

  EXPECT_TRUE(CloseHandle(first));
  // The handle went with the first close, so closing the same value again reports failure.
  EXPECT_FALSE(CloseHandle(first));
  // Every handle closed: the name is free again.
  HANDLE again = CreateMutexW(nullptr, FALSE, L"Morvane");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(again);
}

TEST_F(SyncTest, NamedMutexAlreadyExistsAcrossProcesses) {
  std::string helper = HelperPath("sys_test_helper");
  // The helper's exit code is 1 when it made a new mutex and 0 when the name already existed. The
  // name holds a space, a slash and dots, so it cannot serve unchanged as a single file name.
  EXPECT_EQ(RunHelper(helper, {"mutex", "Cross Name/.."}), 1);  // nobody holds it
  HANDLE mine = CreateMutexW(nullptr, FALSE, L"Cross Name/..");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(RunHelper(helper, {"mutex", "Cross Name/.."}), 0);
  CloseHandle(mine);
  EXPECT_EQ(RunHelper(helper, {"mutex", "Cross Name/.."}), 1);

  // Held by the other process: this one learns it exists, and takes the name over once
  // the other ends.
  int toChild = -1, fromChild = -1;
  // The helper keeps the mutex until its stdin reaches end of file, so this process decides when
  // it ends by closing toChild.
  pid_t pid = StartHelper(helper, {"hold", "Held"}, &toChild, &fromChild);
  char ready[5];
  // The helper writes the five bytes "held\n" after it has the mutex. Blocking on them guarantees
  // that the name is taken before this process tries to open it.
  ASSERT_EQ(read(fromChild, ready, 5), 5);
  HANDLE opened = CreateMutexW(nullptr, FALSE, L"Held");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  close(toChild);
  EXPECT_EQ(WaitExitCode(pid), 0);
  close(fromChild);
  HANDLE reopened = CreateMutexW(nullptr, FALSE, L"Held");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));  // ours is still open
  CloseHandle(opened);
  EXPECT_EQ(RunHelper(helper, {"mutex", "Held"}), 0);  // and now this process holds the name
  CloseHandle(reopened);
}

TEST_F(SyncTest, RuntimeFolderMustBePrivate) {
  // A folder open to others is tightened; a link in its place is never followed.
  std::string folder = m_dir.Path() + "/morvane";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  // mkdir applies the umask, so 0777 may come out as 0755; chmod sets the full mode and gives the
  // tightening something to do.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Private");
  ASSERT_NE(mutex, nullptr);
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  CloseHandle(mutex);

  // The link's target is a directory with the right mode, 0700, so the refusal below can come only
  // from the path being a link.
  std::filesystem::remove_all(folder);
  std::string elsewhere = m_dir.Path() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Private"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(MutexTest, OwnershipIsRecursiveAndPerThread) {
  // TRUE makes this thread the owner at once, a count of 1. The wait below raises it to 2, so two
  // releases succeed and the third fails.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // again, same thread
  DWORD otherWait = 0;
  // The wait has to run on another thread, as the owner's own wait would succeed. Joining first
  // makes otherWait's value visible here.
  std::thread([&] { otherWait = WaitForSingleObject(mutex, 10); }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  BOOL otherRelease = TRUE;
  std::thread([&] { otherRelease = ReleaseMutex(mutex); }).join();
  EXPECT_FALSE(otherRelease);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  // With the count back at zero another thread can take the mutex, and it releases it itself
  // because ownership belongs to the thread that waited.
  std::thread([&] {
    otherWait = WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
  CloseHandle(mutex);
}

TEST(EventTest, AutoResetWakesOneWaiterPerSet) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"InboxThreadEnd");
  ASSERT_NE(event, nullptr);
  // A second handle to the same event: the waiters use this one while the sets go through the
  // first, which shows that both reach one object.
  HANDLE same = CreateEventW(nullptr, FALSE, FALSE, L"InboxThreadEnd");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(same, INFINITE) == WAIT_OBJECT_0) ++woken;
    });
  // An auto-reset event remembers one signal at most. Setting it again before a waiter has
  // consumed the last would merge the two, leave a waiter blocked for good and hang the joins
  // below.
  for (int i = 1; i <= 3; ++i) {
    // Each set lets exactly one waiter through: wait until it has, then check none more did.
    SetEvent(event);
    while (woken.load() < i) std::this_thread::yield();
    EXPECT_EQ(woken.load(), i);
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // consumed
  // With no thread waiting, the signal is kept until a wait takes it; that same wait resets the
  // event, so the next one times out.
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_TIMEOUT);
  CloseHandle(same);
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
}

TEST(EventTest, ManualResetStaysSetAndTimeoutsElapse) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  // Only the lower bound is checked, since a busy machine may wake the thread later. steady_clock
  // does not jump when the system time is changed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  CloseHandle(event);
}

// Holds the thread at the event passed as its parameter, so the test can look at it while it
// surely runs; 42 is the exit code looked for afterwards.
DWORD CountTo(LPVOID parameter) {
  HANDLE go = static_cast<HANDLE>(parameter);
  WaitForSingleObject(go, INFINITE);
  return 42;
}

TEST(ThreadTest, WaitAndExitCode) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountTo, go, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  // Taken while the thread is held at go. Other threads may be in the count too, so the end is
  // checked as a drop of one and not as zero.
  const int nRunning = PlatformRunningThreadCount();
  EXPECT_GE(nRunning, 1);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // The count drops just after the thread's end is signalled.
  for (int i = 0; i < 1000 && PlatformRunningThreadCount() == nRunning; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop above gives up after 1000 sleeps of 1 ms, so a count that does not fall fails here
  // instead of hanging the test.
  EXPECT_EQ(PlatformRunningThreadCount(), nRunning - 1);
  CloseHandle(thread);
  CloseHandle(go);
}

// Closed handles, and handles of another kind, are refused with ERROR_INVALID_HANDLE; a closed
// handle's value is not given out again.
TEST(HandleTest, ClosedAndMismatchedHandlesAreRefused) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  DWORD code = 0;
  // Each row wraps its call in a function returning DWORD, so BOOL results and wait results can be
  // compared in one loop.
  const struct {
    const char* call;
    std::function<DWORD()> run;
    DWORD result;
  } cases[] = {
      {"SetEvent(mutex)", [&] { return DWORD(SetEvent(mutex)); }, FALSE},
      {"ResetEvent(mutex)", [&] { return DWORD(ResetEvent(mutex)); }, FALSE},
      {"ReleaseMutex(event)", [&] { return DWORD(ReleaseMutex(event)); }, FALSE},
      {"GetExitCodeThread(event)", [&] { return DWORD(GetExitCodeThread(event, &code)); }, FALSE},
      {"SetEvent(closed)", [&] { return DWORD(SetEvent(closed)); }, FALSE},
      {"ResetEvent(closed)", [&] { return DWORD(ResetEvent(closed)); }, FALSE},
      {"WaitForSingleObject(closed)", [&] { return WaitForSingleObject(closed, 0); }, WAIT_FAILED},
      {"WaitForSingleObject(null)", [&] { return WaitForSingleObject(nullptr, 0); }, WAIT_FAILED},
      {"WaitForSingleObject(invalid)", [&] { return WaitForSingleObject(INVALID_HANDLE_VALUE, 0); },
       WAIT_FAILED},
      {"CloseHandle(closed)", [&] { return DWORD(CloseHandle(closed)); }, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Cleared before every row, otherwise the error left by the row before would satisfy the check
    // below.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // All eight handles are open together before the first is compared. Closing each in turn could
  // hide a reuse that shows only when several are needed.
  std::vector<HANDLE> fresh;
  for (int i = 0; i < 8; ++i) fresh.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  for (HANDLE handle : fresh) {
    EXPECT_NE(handle, closed);
    CloseHandle(handle);
  }
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // the live ones still answer
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(SetEvent(event));
  CloseHandle(mutex);
  CloseHandle(event);
}

TEST(CriticalSectionTest, RecursiveAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  BOOL otherGot = TRUE;
  std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherGot);
  LeaveCriticalSection(&section);
  // The section was entered twice and left once, so one entry remains. The try needs its own
  // thread, because the owner would get in again.
  std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherGot);  // entered twice, left once
  LeaveCriticalSection(&section);

  LONG guarded = 0;
  LONG interlocked = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        EnterCriticalSection(&section);
        // A plain read and write, which would lose counts if two threads got in together. Four
        // threads of 1000 rounds must give exactly 4000.
        guarded = guarded + 1;
        LeaveCriticalSection(&section);
        // Two increments and one decrement add 1 per round outside the lock, so 4 * 1000 rounds
        // also end at 4000 if no step is lost.
        InterlockedIncrement(&interlocked);
        InterlockedIncrement(&interlocked);
        InterlockedDecrement(&interlocked);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(guarded, 4000);
  EXPECT_EQ(interlocked, 4000);
  DeleteCriticalSection(&section);
}

}  // namespace
