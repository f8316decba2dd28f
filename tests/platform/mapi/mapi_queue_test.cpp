// A sink registered by a thread with a message queue is called on that thread, from its
// message loop, as the window thread of the inbox expects.
#include <thread>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/support/mapi_test_util.h"

namespace {
class ThreadRecordingSink : public RecordingSink {
 public:
  ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) override {
    m_thread = GetCurrentThreadId();
    RecordingSink::OnNotify(count, notifications);
    PostQuitMessage(0);
    return 0;
  }
  DWORD m_thread = 0;
};

class QueueDeliveryTest : public TempStoreTest {};

TEST_F(QueueDeliveryTest, SinkRunsOnTheRegisteringThreadsQueue) {
  HeadlessScreen screen;
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread now has a queue
  DWORD self = GetCurrentThreadId();
  ASSERT_TRUE(PlatformThreadHasQueue(self));
  Ref<IMAPISession> session;
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0x62, &session), S_OK);
  Ref<IMsgStore> store(OpenStoreNamed(session, L"SMS"));
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  ThreadRecordingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(store->Advise(0, nullptr, 0xC00003FF, &sink, &connection), S_OK);
  AddMessage(inbox, L"Ann", L"to the window thread");
  // A watchdog ends the loop should the notification never come.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) PostThreadMessageW(self, WM_QUIT, 0, 0);
  });
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  done = true;
  watchdog.join();
  ASSERT_EQ(sink.Events().size(), 1u);
  EXPECT_EQ(sink.m_thread, self);
  EXPECT_EQ(store->Unadvise(connection), S_OK);
}
}  // namespace
