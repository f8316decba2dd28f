// Send/Receive of an account with servers through the platform's mail function: it returns at
// once, the mail service's thread syncs the mailbox into the store, mail that cannot be sent
// stays in the Outbox, and each failure is kept naming the account and its cause.
#include "platform/mail/mail_service.h"

#include <gtest/gtest.h>

#include "platform/mail/mail.h"
#include "platform/mail/mail_store.h"
#include "platform/mapi/store_ops.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"
#include "tests/support/mail_servers.h"
#include "tests/support/shellui_test_util.h"
#include "tests/support/tool_process.h"

namespace {
// The tests ask for Send/Receive with MailSyncMessages against a local mail server and then
// compare the store's folders with the errors kept. The fixture starts a server without submission
// and points the platform's store and the configuration at that server's directory; Add makes
// accounts there through the command-line tool. Work is done on another thread, so each test waits
// with MailServiceWaitIdle before it reads counts or takes errors. The composer test stands
// outside the fixture because it needs a submission server too, and so repeats the setup itself.
class MailServiceTest : public ::testing::Test {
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
    PlatformSetStorePath(m_store.c_str());
  }
  // The store path and the environment belong to the whole process, so left set they would carry
  // over into the tests that run next.
  void TearDown() override {
    PlatformSetStorePath(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
  // The account's submission server is given as port 1, where nothing is expected to listen:
  // receiving can work while each attempt to send fails.
  void Add(const std::string& name, const std::string& passwordFile) {
    ToolOutput add = RunToolCaptured(
        m_servers->AddAccountArgs(m_store, name, 0, "smtps://127.0.0.1:1", passwordFile));
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  // Gives -1 when the store cannot be opened or the account is not in it, so that an expected 0
  // means an empty folder and not a missing account.
  int64_t Count(const char* account, int role) {
    std::string error;
    auto db = CStoreDb::Acquire(m_store, &error);
    StoreInfo store;
    if (!db || !FindStoreByName(*db, account, &store)) return -1;
    return CountMessages(*db, FolderOfRole(*db, store.nId, role), false);
  }
  std::unique_ptr<CMailServers> m_servers;
  std::string m_store;
};

TEST_F(MailServiceTest, SendReceiveSyncsOnTheServicesThreadAndKeepsUnsentMail) {
  Add("Work", m_servers->PasswordFile());
  // A password the server refuses makes "Other" fail at its login, while "Work" logs in with the
  // right one.
  std::string wrong = m_servers->Dir() + "/wrong";
  FILE* file = fopen(wrong.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("nope\n", file);
  fclose(file);
  Add("Other", wrong);
  for (const char* subject : {"one", "two"})
    ASSERT_TRUE(m_servers->Deliver(
        "INBOX", std::string("From: bob@example.com\nSubject: ") + subject + "\n\nHi\n", false));
  {
    std::string error;
    auto db = CStoreDb::Acquire(m_store, &error);
    ASSERT_TRUE(db);
    // This message has to be in the Outbox before the sync, which then tries to send it and
    // cannot.
    ASSERT_EQ(FileComposedMessage(*db, L"Work", L"IPM.Note", L"carl@example.com", L"Waiting",
                                  L"Not sent yet"),
              S_OK);
  }
  // S_OK tells only that the request was taken: "Other" gets it too, although its login fails
  // later on the service's thread.
  ASSERT_EQ(MailSyncMessages(L"Work", MCF_ACCOUNT_IS_NAME), S_OK);
  ASSERT_EQ(MailSyncMessages(L"Other", MCF_ACCOUNT_IS_NAME), S_OK);
  ASSERT_TRUE(MailServiceWaitIdle(20000));
  EXPECT_EQ(Count("Work", kRoleInbox), 2);
  EXPECT_EQ(Count("Work", kRoleOutbox), 1);
  EXPECT_EQ(Count("Work", kRoleSentItems), 0);
  EXPECT_EQ(Count("Other", kRoleInbox), 0);
  // "Work" has an error although its two messages arrived, since a failed send does not undo the
  // receiving. The lines stand in the order the accounts were asked for.
  std::string errors = MailServiceTakeErrors();
  EXPECT_EQ(errors,
            "Work: cannot reach 127.0.0.1:1\nOther: wrong user name or password for"
            " 127.0.0.1:" +
                std::to_string(m_servers->ImapsPort()) + "\n");
  // Taking the errors empties them, so a second call finds nothing.
  EXPECT_EQ(MailServiceTakeErrors(), "");
}
// Asked on a thread with a queue (the inbox's), a failed Send/Receive is shown there once, in a
// message box naming the account, with its cause.
TEST_F(MailServiceTest, AFailureIsShownOnceInAMessageBoxOnTheAskingThread) {
  std::string wrong = m_servers->Dir() + "/wrong";
  FILE* file = fopen(wrong.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("nope\n", file);
  fclose(file);
  Add("Other", wrong);
  // The screen has to exist before the sync is asked for, as it gives this thread the queue
  // through which the box arrives.
  HeadlessScreen screen;
  ASSERT_EQ(MailSyncMessages(L"Other", MCF_ACCOUNT_IS_NAME), S_OK);
  ASSERT_TRUE(MailServiceWaitIdle(20000));
  int shown = 0;
  {
    CUserScript script(screen);
    // One step more than the single box expected: a second box would be closed and counted too,
    // making shown 2. A step that finds no box counts nothing.
    for (int i = 0; i < 2; ++i)
      script.Then([&shown] {
        HWND box = FindWindowW(nullptr, L"Send/Receive: Other");
        if (!box) return;
        ++shown;
        EndDialog(box, IDOK);
      });
    screen.PumpUntilIdle();
    EXPECT_EQ(script.EscapesPressed(), 0);
  }
  // Pumping once more gives a late second box its chance to appear before the checks below.
  screen.PumpUntilIdle();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(FindWindowW(nullptr, L"Send/Receive: Other"), nullptr);
  // Showing the failure does not use it up; it can still be taken here.
  EXPECT_EQ(MailServiceTakeErrors(), "Other: wrong user name or password for 127.0.0.1:" +
                                         std::to_string(m_servers->ImapsPort()) + "\n");
}
// A reply written in the platform's composer is sent by the next Send/Receive: it reaches the
// submission server with its headers and lands in Sent Items and in the server's Sent mailbox.
TEST(ComposerSendTest, AReplyFromTheComposerReachesTheServerAndLandsInSent) {
  CMailServers servers;
  std::string error;
  ASSERT_TRUE(servers.Start(&error)) << error;
  std::string path = servers.Dir() + "/store.db";
  setenv("XDG_CONFIG_HOME", (servers.Dir() + "/config").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  PlatformSetStorePath(path.c_str());
  ToolOutput add = RunToolCaptured(
      {"--store", path, "add-account", "Work", "--email", "Ann <ann@example.com>", "--user",
       servers.User(), "--imap", "imaps://127.0.0.1:" + std::to_string(servers.ImapsPort()),
       "--smtp", "smtps://127.0.0.1:" + std::to_string(servers.SmtpPort()), "--password-file",
       servers.PasswordFile(), "--tls-ca", servers.CaFile()});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  {
    HeadlessScreen screen;
    // The composer opens with the reply's fields; its left soft key sends.
    screen.SetIdleHook([&screen] {
      // Any active window that is not a dialog is passed over, so the key is pressed only once the
      // composer is up.
      WCHAR name[32] = {0};
      HWND active = GetActiveWindow();
      if (active && GetClassNameW(active, name, 32) > 0 && wcscmp(name, DIALOG_CLASS_NAME) == 0) {
        PlatformPressSoftKey(0);
        return true;
      }
      screen.Backend()->Wake();
      return false;
    });
    MAILCOMPOSEFIELDS fields = {};
    fields.cbSize = MAILCOMPOSEFIELDS_PHONE_SIZE;
    fields.dwFlags = MCF_ACCOUNT_IS_NAME;
    fields.pszAccount = L"Work";
    fields.pszMsgClass = L"IPM.Note";
    fields.pszTo = L"carl@example.com";
    fields.pszSubject = L"Re: Plans";
    fields.pszBody = L"Sounds good.";
    // The call returns after the hook has pressed the key, so the hook must be set beforehand. The
    // mail goes out only with the sync further down.
    ASSERT_EQ(MailComposeMessage(&fields), S_OK);
    HeadlessBackend* backend = screen.Backend();
    // With the composer closed, the hook that presses the key is replaced, so that no later dialog
    // is answered by it.
    screen.SetIdleHook([backend] {
      backend->Wake();
      return false;
    });
  }
  ASSERT_EQ(MailSyncMessages(L"Work", MCF_ACCOUNT_IS_NAME), S_OK);
  ASSERT_TRUE(MailServiceWaitIdle(20000));
  EXPECT_EQ(MailServiceTakeErrors(), "");
  std::vector<std::string> log = servers.SmtpLog();
  // An assertion that ends the test, because log[0] is read next.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("\"from\": \"ann@example.com\", \"to\": [\"carl@example.com\"]"),
            std::string::npos)
      << log[0];
  int code = -1;
  std::string sent = servers.Doveadm({"fetch", "hdr", "mailbox", "Sent", "all"}, &code);
  EXPECT_EQ(code, 0);
  // Message-Id and Date differ from run to run, so only their beginnings are looked for.
  for (const char* header : {"From: Ann <ann@example.com>", "To: carl@example.com",
                             "Subject: Re: Plans", "Message-Id: <", "Date: "})
    EXPECT_NE(sent.find(header), std::string::npos) << header << "\n" << sent;
  {
    auto db = CStoreDb::Acquire(path, &error);
    StoreInfo store;
    ASSERT_TRUE(db && FindStoreByName(*db, "Work", &store));
    // 0 in the Outbox and 1 in Sent Items together show that the message was moved, neither left
    // behind nor filed twice.
    EXPECT_EQ(CountMessages(*db, FolderOfRole(*db, store.nId, kRoleOutbox), false), 0);
    EXPECT_EQ(CountMessages(*db, FolderOfRole(*db, store.nId, kRoleSentItems), false), 1);
  }
  PlatformSetStorePath(nullptr);
  unsetenv("XDG_CONFIG_HOME");
}
}  // namespace
