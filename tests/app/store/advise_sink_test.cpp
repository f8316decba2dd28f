#include "app/store/advise_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/store/mapiex.h"
#include "platform/win/win.h"
#include "tests/support/store_test_support.h"

namespace {

// Counts the notifications a sink hands on, from whatever thread the service uses.
struct Recorder {
  std::mutex lock;
  std::condition_variable changed;
  int calls = 0;
  std::vector<ULONG> events;
  DWORD threadId = 0;

  static LONG Callback(LPVOID context, ULONG count, LPNOTIFICATION notifications) {
    auto* self = static_cast<Recorder*>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    ++self->calls;
    self->threadId = GetCurrentThreadId();
    for (ULONG i = 0; i < count; ++i) self->events.push_back(notifications[i].ulEventType);
    self->changed.notify_all();
    return 0;
  }
  // Waits for at least one call; generous, the service answers within milliseconds.
  bool WaitForCall() {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [this] { return calls > 0; });
  }
  int Calls() {
    std::lock_guard<std::mutex> guard(lock);
    return calls;
  }
};

TEST(AdviseSinkTest, AnswersOnlyIUnknownAndCountsReferences) {
  Recorder recorder;
  CAdviseSink* pSink = CAdviseSink::Create(&Recorder::Callback, &recorder);
  EXPECT_EQ(pSink->GetRefCount(), 1);
  void* pOut = &recorder;
  EXPECT_EQ(pSink->QueryInterface(IID_IMAPIAdviseSink, &pOut), E_NOINTERFACE);
  EXPECT_EQ(pOut, &recorder);  // untouched
  EXPECT_EQ(pSink->QueryInterface(IID_IMAPITable, &pOut), E_NOINTERFACE);
  ASSERT_EQ(pSink->QueryInterface(IID_IUnknown, &pOut), S_OK);
  EXPECT_EQ(pOut, static_cast<IUnknown*>(pSink));
  EXPECT_EQ(pSink->AddRef(), 3u);
  EXPECT_EQ(pSink->Release(), 2u);

  NOTIFICATION notification = {};
  notification.ulEventType = fnevObjectCreated;
  EXPECT_EQ(pSink->OnNotify(1, &notification), 0u);
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(pSink->Release(), 1u);
  EXPECT_EQ(pSink->Release(), 0u);  // gone; the sanitizer build checks it was freed

  CAdviseSink* pSilent = CAdviseSink::Create(nullptr, nullptr);
  EXPECT_EQ(pSilent->OnNotify(1, &notification), 0u);
  pSilent->Release();
}

using AdviseTest = StoreTest;

TEST_F(AdviseTest, StoreRegistrationReplacesTheEarlierOne) {
  Recorder first, second;
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &first, STORE_EVENT_MASK));
  ULONG ulFirst = mapi.GetStoreConnection();
  EXPECT_NE(ulFirst, 0u);
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &second, STORE_EVENT_MASK));
  EXPECT_NE(mapi.GetStoreConnection(), 0u);
  // The first connection is gone: cancelling it again fails.
  EXPECT_TRUE(FAILED(mapi.GetStore()->Unadvise(ulFirst)));

  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  ASSERT_TRUE(second.WaitForCall());
  EXPECT_EQ(first.Calls(), 0);
  EXPECT_EQ(second.events.front(), static_cast<ULONG>(fnevObjectCreated));
}

TEST_F(AdviseTest, UnadviseForgetsTheConnectionSoAccountsCanSwitchAgain) {
  Recorder recorder;
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &recorder, STORE_EVENT_MASK));
  EXPECT_TRUE(mapi.UnadviseStore());
  EXPECT_EQ(mapi.GetStoreConnection(), 0u);
  // The next account opens but its registration never happens (its load gave up).
  ASSERT_TRUE(mapi.OpenStore(L"ActiveSync"));
  EXPECT_TRUE(mapi.UnadviseStore());
  EXPECT_TRUE(mapi.UnadviseStore());
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &recorder, STORE_EVENT_MASK));
  EXPECT_TRUE(mapi.UnadviseStore());

  AddMessage(L"ActiveSync", PR_STORE_INBOX_ENTRYID, TestMessage{});
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  // Changes reach sinks in order: once a sink registered afterwards has heard of a later
  // change, a stray delivery of the earlier ones would have happened.
  Recorder probe;
  CMAPIEX probeMapi;
  ASSERT_TRUE(probeMapi.Logon());
  ASSERT_TRUE(probeMapi.OpenStore(L"SMS"));
  ASSERT_TRUE(probeMapi.AdviseStore(&Recorder::Callback, &probe, STORE_EVENT_MASK));
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  ASSERT_TRUE(probe.WaitForCall());
  EXPECT_EQ(recorder.Calls(), 0);
}

// Listing the accounts opens every store in turn; the registration is still cancelled on the
// store it was made on, so the account can be switched afterwards.
TEST_F(AdviseTest, RegistrationIsCancelledOnItsStoreAfterTheStoreChanged) {
  CreateEmailStore(L"Work Mail", L"W <w@example.com>");
  Recorder first, second;
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &first, STORE_EVENT_MASK));
  ASSERT_TRUE(mapi.EnumerateStores([](const StoreListing&) {}));  // leaves "Work Mail" open
  EXPECT_TRUE(mapi.UnadviseStore());
  EXPECT_EQ(mapi.GetStoreConnection(), 0u);
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &first, STORE_EVENT_MASK));
  // Registering on another store replaces the registration made on the first.
  ASSERT_TRUE(mapi.OpenStore(L"Work Mail"));
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &second, STORE_EVENT_MASK));

  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  AddMessage(L"Work Mail", PR_STORE_INBOX_ENTRYID, TestMessage{});
  ASSERT_TRUE(second.WaitForCall());
  EXPECT_EQ(first.Calls(), 0);
  mapi.Logout();
}

// The earlier sink stays registered and keeps hearing of changes.
TEST_F(AdviseTest, StoreWithoutNotificationsRegistersNothing) {
  Recorder recorder, refused;
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  ASSERT_TRUE(mapi.AdviseStore(&Recorder::Callback, &recorder, STORE_EVENT_MASK));
  const ULONG ulConnection = mapi.GetStoreConnection();
  // A failed open leaves no store, whose support mask reads as 0.
  const BYTE bogus[] = {1, 2, 3};
  std::wstring name;
  ASSERT_FALSE(mapi.OpenStoreByEntryID(sizeof bogus, bogus, name));
  ASSERT_EQ(mapi.GetStoreSupportMask() & STORE_NOTIFY_OK, 0u);
  EXPECT_FALSE(mapi.AdviseStore(&Recorder::Callback, &refused, STORE_EVENT_MASK));
  EXPECT_EQ(mapi.GetStoreConnection(), ulConnection);

  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  ASSERT_TRUE(recorder.WaitForCall());
  {
    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_EQ(recorder.events.front(), static_cast<ULONG>(fnevObjectCreated));
  }
  EXPECT_EQ(refused.Calls(), 0);
  // It is still the one registration that Logout cancels.
  mapi.Logout();
  EXPECT_EQ(mapi.GetStoreConnection(), 0u);
}

TEST_F(AdviseTest, WindowThreadGetsItsNotificationsThroughItsQueue) {
  Recorder recorder;
  DWORD windowThread = 0;
  bool registered = false;
  // A thread of its own, so that the test thread keeps having no message queue.
  std::thread ui([&] {
    windowThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread now has a message queue
    CMAPIEX mapi;
    if (!mapi.Logon() || !mapi.OpenStore(L"SMS") ||
        !mapi.AdviseStore(&Recorder::Callback, &recorder, STORE_EVENT_MASK))
      return;
    registered = true;
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recorder.Calls() == 0 && std::chrono::steady_clock::now() < deadline) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ui.join();
  ASSERT_TRUE(registered);
  ASSERT_GT(recorder.Calls(), 0);
  EXPECT_EQ(recorder.threadId, windowThread);
}

TEST_F(AdviseTest, SessionSinkHearsOfNewStores) {
  Recorder recorder;
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.AdviseSession(&Recorder::Callback, &recorder, SESSION_EVENT_MASK));
  ULONG ulFirst = mapi.GetSessionConnection();
  ASSERT_TRUE(mapi.AdviseSession(&Recorder::Callback, &recorder, SESSION_EVENT_MASK));
  EXPECT_TRUE(FAILED(mapi.GetSession()->Unadvise(ulFirst)));
  CreateEmailStore(L"New Mail", L"N <n@example.com>");
  ASSERT_TRUE(recorder.WaitForCall());
  std::lock_guard<std::mutex> guard(recorder.lock);
  EXPECT_EQ(recorder.events.front(), static_cast<ULONG>(fnevObjectCreated));
}

}  // namespace
