// The message queue: order of retrieval, sending across threads, modal loops, and windows
// that go away while their messages are handled or queued.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win/modal.h"
#include "platform/win/testing.h"
#include "tests/support/recorder.h"

namespace {

class QueueTest : public ::testing::Test {
 protected:
  HeadlessScreen screen;
  Recorder rec;
};

TEST_F(QueueTest, PaintAndTimerComeOnlyAfterPostedMessages) {
  HWND hwnd = rec.Create();
  SetTimer(hwnd, 1, 10, nullptr);
  // Lets the messages caused by creating the window run and then forgets them, so the sequence
  // below holds only what this test causes.
  screen.PumpUntilIdle();
  rec.Clear();
  InvalidateRect(hwnd, nullptr, FALSE);
  PostMessageW(hwnd, WM_USER, 0, 0);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  // Makes the 10 ms timer due before anything is pumped. All four messages are then pending
  // together, and although the paint was requested first, it comes after both posted ones.
  screen.Backend()->AdvanceClock(10);
  screen.PumpUntilIdle();
  EXPECT_EQ(rec.Sequence({WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}),
            (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
}

TEST_F(QueueTest, SendFromAnotherThreadRunsOnOwnerAndWaitsForAnswer) {
  HWND hwnd = rec.Create();
  DWORD uiThread = GetCurrentThreadId();
  DWORD handledOn = 0;
  rec.On(WM_USER) = [&](HWND, WPARAM w, LPARAM) -> LRESULT {
    handledOn = GetCurrentThreadId();
    return LRESULT(w * 2);
  };
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Blocks the worker until the UI thread, pumping in the loop below, has run the handler; 21 *
    // 2 comes back as 42.
    answer = SendMessageW(hwnd, WM_USER, 21, 0);
    // Must be set before the post. The other way round, the UI thread could wake, still see false
    // and go back to waiting with nothing left to wake it.
    done = true;
    PostMessageW(hwnd, WM_NULL, 0, 0);  // ends the UI thread's wait
  });
  while (!done) {
    WaitMessage();
    screen.PumpUntilIdle();
  }
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(handledOn, uiThread);
}

TEST_F(QueueTest, SendingBackToAWaitingSenderDoesNotDeadlock) {
  HWND ui = rec.Create();
  std::atomic<HWND> workerWindow{nullptr};
  std::atomic<bool> done{false};
  std::atomic<LRESULT> answer{0};
  // The UI window answers by asking the worker's window, while the worker waits for it.
  rec.On(WM_USER) = [&](HWND, WPARAM, LPARAM) -> LRESULT {
    // The worker is blocked in its own SendMessageW at this moment. It has to handle this message
    // while it waits, or both threads would wait for each other.
    return SendMessageW(workerWindow, WM_USER + 1, 0, 0) + 1;
  };
  rec.On(WM_USER + 1) = [&](HWND, WPARAM, LPARAM) -> LRESULT { return 10; };
  std::thread worker([&] {
    // Created on the worker, so the window belongs to that thread and messages sent to it must run
    // there. The same thread destroys it.
    workerWindow = rec.Create(0);
    answer = SendMessageW(ui, WM_USER, 0, 0);
    DestroyWindow(workerWindow);
    done = true;
    PostMessageW(ui, WM_NULL, 0, 0);
  });
  while (!done) {
    WaitMessage();
    screen.PumpUntilIdle();
  }
  worker.join();
  // The worker's window answers 10 and the UI handler adds 1.
  EXPECT_EQ(answer.load(), 11);
}

TEST_F(QueueTest, PostingFromManyThreadsLosesNothing) {
  HWND hwnd = rec.Create();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([hwnd] {
      for (int i = 0; i < 500; ++i) PostMessageW(hwnd, WM_USER + 7, 0, 0);
    });
  // Every post is finished before the pump begins, so the queue has to hold all 4 * 500 = 2000
  // messages at once.
  for (auto& t : threads) t.join();
  screen.PumpUntilIdle();
  EXPECT_EQ(rec.Of(WM_USER + 7).size(), 2000u);
}

TEST_F(QueueTest, ModalLoopKeepsOtherWindowsTimersRunning) {
  HWND ticking = rec.Create();
  HWND modalOwner = rec.Create();
  SetTimer(ticking, 5, 10, nullptr);
  // Runs when the queue has nothing to do and moves the virtual clock by 1 ms, so the timer comes
  // due without real waiting.
  screen.SetIdleHook([&] {
    screen.Backend()->AdvanceClock(1);
    return true;
  });
  bool finished = false;
  rec.On(WM_USER) = [&](HWND, WPARAM, LPARAM) -> LRESULT {
    // Captures nothing, so it can be passed as a plain function; the recorder reaches it through
    // the context pointer instead.
    auto enoughTicks = [](void* ctx) {
      return static_cast<Recorder*>(ctx)->Of(WM_TIMER).size() >= 5;
    };
    finished = PlatformRunModalLoop(enoughTicks, &rec);
    return 0;
  };
  PostMessageW(modalOwner, WM_USER, 0, 0);
  screen.PumpUntilIdle();
  EXPECT_TRUE(finished);
  EXPECT_EQ(rec.Of(WM_TIMER, ticking).size(), 5u);
  // Five ticks of 10 ms each. The loop must stop as soon as the condition holds, or the clock
  // would have moved past 50.
  EXPECT_EQ(screen.Now(), 50u);
}

TEST_F(QueueTest, QuitEndsModalLoopAndReachesTheOuterLoop) {
  HWND hwnd = rec.Create();
  // The quit is posted once the modal loop has run out of messages, that is, from inside it. Its
  // condition is never true, so the quit is all that can end it.
  screen.SetIdleHook([] {
    PostQuitMessage(7);
    return true;
  });
  // Starts as true, so the false seen below must have come from the modal loop.
  bool result = true;
  rec.On(WM_USER) = [&](HWND, WPARAM, LPARAM) -> LRESULT {
    result = PlatformRunModalLoop([](void*) { return false; }, nullptr);
    return 0;
  };
  PostMessageW(hwnd, WM_USER, 0, 0);
  // The inner loop must not swallow the quit: the outer pump reports it too, with the code 7.
  EXPECT_FALSE(screen.PumpUntilIdle());
  EXPECT_FALSE(result);
  EXPECT_EQ(screen.QuitCode(), 7);
}

TEST_F(QueueTest, WindowDestroyedInItsHandlerLosesItsQueuedMessagesAndTimers) {
  HWND hwnd = rec.Create();
  SetTimer(hwnd, 1, 1, nullptr);
  rec.On(WM_USER) = [&](HWND h, WPARAM, LPARAM) -> LRESULT {
    DestroyWindow(h);
    EXPECT_FALSE(IsWindow(h));
    return 0;
  };
  PostMessageW(hwnd, WM_USER, 0, 0);
  // Already queued when the handler of the first message destroys the window, so it must be
  // dropped and not delivered.
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  screen.PumpUntilIdle();
  // Well past the 1 ms timer, which would have fired by now had it outlived its window.
  screen.Advance(5);
  EXPECT_EQ(rec.Of(WM_USER + 1).size(), 0u);
  EXPECT_EQ(rec.Of(WM_TIMER).size(), 0u);
  EXPECT_EQ(rec.Of(WM_DESTROY, hwnd).size(), 1u);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
}

TEST_F(QueueTest, DestroyNotifiesParentBeforeChildrenAndReleasesCaptureAndFocus) {
  HWND parent = rec.Create();
  HWND child = rec.Create(WS_CHILD | WS_VISIBLE, parent, RECT{0, 0, 50, 50});
  SetFocus(child);
  SetCapture(child);
  rec.Clear();
  DestroyWindow(parent);
  // The parent hears of its end first, while its child still exists.
  auto destroys = rec.Of(WM_DESTROY);
  ASSERT_EQ(destroys.size(), 2u);
  EXPECT_EQ(destroys[0].hwnd, parent);
  EXPECT_EQ(destroys[1].hwnd, child);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(QueueTest, MessageSentWhileAHandlerRunsIsHandledAtOnce) {
  HWND hwnd = rec.Create();
  rec.On(WM_USER) = [&](HWND h, WPARAM, LPARAM) -> LRESULT {
    return SendMessageW(h, WM_USER + 1, 0, 0) * 10;
  };
  rec.On(WM_USER + 1) = [&](HWND, WPARAM, LPARAM) -> LRESULT { return 4; };
  // No pump runs here: both sends call the handlers directly on this thread, and the inner 4
  // becomes 40.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 40);
}

TEST_F(QueueTest, ThreadCallbackRunsOnTheQueueThread) {
  struct Ctx {
    DWORD ranOn = 0;
  } ctx;
  // The screen or the recorder has already given this thread a queue; the callback is posted to
  // that queue by thread id, with no window involved.
  ASSERT_TRUE(PlatformThreadHasQueue(GetCurrentThreadId()));
  DWORD self = GetCurrentThreadId();
  // Only a pointer to ctx is handed over, so ctx has to live until the pump below has run the
  // callback.
  std::thread poster([&] {
    PlatformPostThreadCallback(
        self, [](void* c) { static_cast<Ctx*>(c)->ranOn = GetCurrentThreadId(); }, &ctx);
  });
  poster.join();
  screen.PumpUntilIdle();
  EXPECT_EQ(ctx.ranOn, self);
}

}  // namespace

namespace {

TEST(QueueEnd, SendingToAThreadThatEndsAnswersZero) {
  HeadlessScreen screen;
  Recorder rec;
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> release{false};
  std::thread owner([&] {
    window = rec.Create(0);
    while (!release) std::this_thread::yield();  // never handles its messages
  });
  while (!window) std::this_thread::yield();
  // Starts at -1 so that the expected 0 can only be the result of the send.
  std::atomic<LRESULT> answer{-1};
  std::thread sender([&] { answer = SendMessageW(window, WM_USER, 0, 0); });
  // The sender may already be waiting or may not have sent yet. In both cases the owner ends
  // without handling the message, and the send must return 0 instead of blocking for good.
  release = true;
  owner.join();
  sender.join();
  EXPECT_EQ(answer.load(), 0);
  DestroyWindow(window);
}

}  // namespace
