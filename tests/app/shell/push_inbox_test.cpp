// Push seen on the screen: while the inbox shows the Inbox of an account with servers, a
// message delivered into dovecot comes into the list through the connection in IDLE, without
// Send/Receive, and the list is drawn again with its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/resources/ui_messages.h"
#include "platform/backend/headless.h"
#include "platform/mail/mail_service.h"
#include "tests/app/shell/main_window_rig.h"
#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

namespace {
class PushInboxTest : public MainWindowRig {
 protected:
  void SetUp() override {
    MainWindowRig::SetUp();
    MailServerOptions options;
    options.bSmtp = false;
    m_servers.reset(new CMailServers(options));
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the password goes to the 0600 file
    ToolOutput add = RunToolCaptured(m_servers->AddAccountArgs(Store()));
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  void TearDown() override {
    MailServiceStopPush();
    MainWindowRig::TearDown();
    m_servers.reset();
  }
  std::string Store() const { return m_dir + "/store.db"; }
  static std::string Message(const std::string& subject) {
    return "From: bob@example.com\nSubject: " + subject + "\nMessage-ID: <" + subject +
           "@example.com>\n\nHello.\n";
  }
  bool HasRow(const std::wstring& subject) {
    for (int i = 0; i < View().List().RowCount(); ++i) {
      MessageItem row;
      if (View().List().GetRow(i, row) && row.strSubject == subject) return true;
    }
    return false;
  }
  // The presented pixels inside the list area.
  std::vector<uint32_t> ListPixels() {
    const RECT rc = View().GeometryRect(GEO_LIST_AREA);
    int width = 0, height = 0;
    const std::vector<uint32_t> frame = m_screen->Backend()->LastFrame(&width, &height);
    std::vector<uint32_t> pixels;
    for (int y = std::max(0, int(rc.top)); y < std::min(height, int(rc.bottom)); ++y)
      for (int x = std::max(0, int(rc.left)); x < std::min(width, int(rc.right)); ++x)
        pixels.push_back(frame[size_t(y) * width + x]);
    return pixels;
  }
  std::unique_ptr<CMailServers> m_servers;
};

TEST_F(PushInboxTest, AMessageDeliveredIntoTheServerShowsInTheListWithoutSendReceive) {
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("before"), false));
  Start(L"");
  const int nWork = AccountRow(L"Work");
  ASSERT_GE(nWork, 0);
  SendMessageW(View().m_hWnd, UM_ACCOUNT_PICKED, nWork, 0);
  WaitForLoad();
  ASSERT_EQ(View().CurrentAccountName(), L"Work");
  // Push starts as the program's entry starts it; its first sync brings what was there.
  MailServiceStartPush(Store());
  ASSERT_TRUE(PumpUntil([&] { return HasRow(L"before"); }));
  ASSERT_TRUE(MailServiceWaitPushWaiting(10000));
  m_screen->PumpUntilIdle();
  ASSERT_EQ(View().List().RowCount(), 1);
  const int nPresented = m_screen->Backend()->PresentCount();
  const std::vector<uint32_t> before = ListPixels();

  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("pushed"), false));
  EXPECT_TRUE(PumpUntil([&] { return HasRow(L"pushed"); }));
  EXPECT_EQ(View().List().RowCount(), 2);
  EXPECT_TRUE(HasRow(L"before"));
  EXPECT_GT(m_screen->Backend()->PresentCount(), nPresented);
  EXPECT_NE(ListPixels(), before);
  EXPECT_EQ(MailServiceTakeErrors(), "");
}
}  // namespace
