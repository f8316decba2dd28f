// Push: a connection in IDLE on the INBOX brings a message delivered into dovecot into the
// store without Send/Receive, and comes back after the server was stopped and started again;
// while it runs, mail waiting in the Outbox goes out by SMTP, at most once a minute.
#include "platform/mail/push_watcher.h"

#include <gtest/gtest.h>

#include "platform/mail/mail_store.h"
#include "platform/mapi/store_ops.h"
#include "platform/win/testing.h"
#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

namespace {
class PushWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MailServerOptions options;
    options.bSmtp = false;
    m_servers.reset(new CMailServers(options));
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_store = m_servers->Dir() + "/store.db";
    setenv("XDG_CONFIG_HOME", (m_servers->Dir() + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ToolOutput add = RunToolCaptured(m_servers->AddAccountArgs(m_store));
    ASSERT_EQ(add.exitCode, 0) << add.err;
    m_db = CStoreDb::Acquire(m_store, &error);
    ASSERT_TRUE(m_db) << error;
    ASSERT_TRUE(FindStoreByName(*m_db, "Work", &m_account));
  }
  void TearDown() override {
    m_db.reset();
    unsetenv("XDG_CONFIG_HOME");
  }
  int64_t InInbox() {
    return CountMessages(*m_db, FolderOfRole(*m_db, m_account.nId, kRoleInbox), false);
  }
  std::string Message(const std::string& subject) {
    return "From: bob@example.com\nSubject: " + subject + "\nMessage-ID: <" + subject +
           "@example.com>\n\nHello.\n";
  }
  std::unique_ptr<CMailServers> m_servers;
  std::string m_store;
  std::shared_ptr<CStoreDb> m_db;
  StoreInfo m_account;
};

TEST_F(PushWatcherTest, NewMailComesWithoutSendReceiveAndAfterTheServerCameBack) {
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("before"), false));
  CPushWatcher watcher(m_store, "Work", true);
  ASSERT_TRUE(watcher.WaitForWaiting(true, 10000));
  EXPECT_EQ(InInbox(), 1);  // what was there came first
  long long syncs = watcher.Syncs();
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("pushed"), false));
  ASSERT_TRUE(watcher.WaitSyncsPast(syncs, 10000));
  EXPECT_EQ(InInbox(), 2);

  // The connection drops; after its back-off the watcher is back in IDLE.
  std::string error;
  ASSERT_TRUE(m_servers->RestartImap(&error)) << error;
  ASSERT_TRUE(watcher.WaitForWaiting(false, 10000));
  ASSERT_TRUE(watcher.WaitForWaiting(true, 15000));
  syncs = watcher.Syncs();
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("again"), false));
  ASSERT_TRUE(watcher.WaitSyncsPast(syncs, 10000));
  EXPECT_EQ(InInbox(), 3);
}

// The push connection sends the Outbox while it runs: at once when it starts with mail
// waiting, then not again before a minute of the platform's clock has passed, however often
// the server has news, and then with the next news.
class PushSendTest : public PushWatcherTest {
 protected:
  void SetUp() override {
    m_screen.reset(new HeadlessScreen());  // the platform's clock is the virtual one
    m_servers.reset(new CMailServers());
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_store = m_servers->Dir() + "/store.db";
    setenv("XDG_CONFIG_HOME", (m_servers->Dir() + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ToolOutput add = RunToolCaptured(m_servers->AddAccountArgs(
        m_store, "Work", 0, "smtps://127.0.0.1:" + std::to_string(m_servers->SmtpPort())));
    ASSERT_EQ(add.exitCode, 0) << add.err;
    m_db = CStoreDb::Acquire(m_store, &error);
    ASSERT_TRUE(m_db) << error;
    ASSERT_TRUE(FindStoreByName(*m_db, "Work", &m_account));
  }
  void TearDown() override {
    PushWatcherTest::TearDown();
    m_servers.reset();
    m_screen.reset();
  }
  int64_t In(int role) {
    return CountMessages(*m_db, FolderOfRole(*m_db, m_account.nId, role), false);
  }
  void Compose(const wchar_t* subject) {
    ASSERT_EQ(
        FileComposedMessage(*m_db, L"Work", L"IPM.Note", L"ann@example.com", subject, L"Hello."),
        S_OK);
  }
  // Until the Inbox holds n messages (the watcher syncs on each news), then back in IDLE.
  bool WaitInbox(CPushWatcher& watcher, int64_t n) {
    for (int i = 0; i < 20 && In(kRoleInbox) < n; ++i) watcher.WaitSyncsPast(watcher.Syncs(), 500);
    return In(kRoleInbox) == n && watcher.WaitForWaiting(true, 10000);
  }
  std::unique_ptr<HeadlessScreen> m_screen;
};

TEST_F(PushSendTest, TheOutboxGoesOutAtMostOnceAMinute) {
  Compose(L"first");
  CPushWatcher watcher(m_store, "Work", true);
  ASSERT_TRUE(watcher.WaitSendsPast(0, 15000));
  EXPECT_EQ(In(kRoleOutbox), 0);
  EXPECT_EQ(In(kRoleSentItems), 1);
  // The submission server delivers to the same mailbox: the message comes back by IDLE.
  ASSERT_TRUE(WaitInbox(watcher, 1));

  Compose(L"second");
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("news"), false));
  ASSERT_TRUE(WaitInbox(watcher, 2));
  EXPECT_EQ(watcher.Sends(), 1);
  EXPECT_EQ(In(kRoleOutbox), 1);

  m_screen->Advance(60 * 1000);
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("later"), false));
  ASSERT_TRUE(watcher.WaitSendsPast(1, 15000));
  EXPECT_EQ(In(kRoleOutbox), 0);
  EXPECT_EQ(In(kRoleSentItems), 2);
  EXPECT_TRUE(WaitInbox(watcher, 4));
}
}  // namespace
