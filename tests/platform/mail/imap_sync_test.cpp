// An account synced with a real dovecot on loopback through morvane-store sync: folders and
// their hierarchy, read state, real messages, changes and removals on the server, a mailbox
// made anew, a message past the size bound, and the failures a user meets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

#ifndef MORVANE_MAIL_FIXTURES
#error "MORVANE_MAIL_FIXTURES names the folder of the sample messages"
#endif

namespace {
// Returns the first column of the first row as text. A failed open, a failed prepare, no row and a
// NULL value all come back as the empty string, so a caller has to look for expected text and not
// for its absence. The database is opened read-only, so a wrong path fails to open instead of
// making a new file.
std::string QueryText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // The column is tested for NULL before the assignment because building a std::string from a
    // null pointer is undefined behaviour.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
      value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  // Stands outside the if because sqlite usually hands back a handle even when the open fails, and
  // that handle must be closed too; closing a null one does nothing.
  sqlite3_close(db);
  return value;
}

// Read in binary, so the line ends and 8-bit bytes of the sample reach the server as they are. A
// missing file gives an empty string, not an error.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MORVANE_MAIL_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The subject doubles as the left part of the Message-ID, so it should hold no spaces, and two
// messages made with the same subject carry the same identifier.
std::string Simple(const std::string& subject, const std::string& body = "Hello.\n") {
  return "From: Bob <bob@example.com>\nTo: ann@example.com\nSubject: " + subject +
         "\nMessage-ID: <" + subject + "@example.com>\nDate: Mon, 4 Jan 2027 10:00:00 +0000\n\n" +
         body;
}

// Runs the command-line tool against one store file, so what one call leaves for the next lies on
// disk. It holds a reference to the servers, which must outlive it. The calls return the tool's
// output unchecked, which lets the failure tests expect a non-zero exit code.
class ImapAccount {
 public:
  ImapAccount(CMailServers& servers, const std::string& dir) : m_servers(servers), m_dir(dir) {
    m_store = dir + "/store.db";
    // The environment belongs to the whole test process and this class doesn't restore it; whoever
    // creates an account unsets the variable afterwards.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Adds the account "Work" with the servers' CA, or with extra options instead of it.
  ToolOutput Add(std::vector<std::string> trust = {}, const std::string& passwordFile = "") {
    // A given list replaces the CA option altogether, so a test that pins a fingerprint passes no
    // CA.
    if (trust.empty()) trust = {"--tls-ca", m_servers.CaFile()};
    std::vector<std::string> args = {
        "--store",         m_store,
        "add-account",     "Work",
        "--email",         "Ann <ann@example.com>",
        "--user",          m_servers.User(),
        "--imap",          "imaps://127.0.0.1:" + std::to_string(m_servers.ImapsPort()),
        "--smtp",          "smtps://127.0.0.1:" + std::to_string(m_servers.SmtpPort()),
        "--password-file", passwordFile.empty() ? m_servers.PasswordFile() : passwordFile};
    args.insert(args.end(), trust.begin(), trust.end());
    return RunToolCaptured(args);
  }
  ToolOutput Sync() { return RunToolCaptured({"--store", m_store, "--json", "sync", "Work"}); }
  std::string Folders() {
    return RunToolCaptured({"--store", m_store, "--json", "folders", "Work"}).out;
  }
  std::string List(const std::string& folder) {
    return RunToolCaptured({"--store", m_store, "--json", "list", "Work", folder}).out;
  }
  const std::string& Store() const { return m_store; }

 private:
  CMailServers& m_servers;
  std::string m_dir, m_store;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa". Callers pass the quoted key "subject" to count the messages in a listing.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The parameter switches the server's CONDSTORE option, so each test must give the same results
// with and without it. m_account is declared after m_servers and so is destroyed first, while the
// servers it refers to still exist.
class ImapSyncTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MailServerOptions options;
    options.bCondstore = GetParam();
    m_servers.reset(new CMailServers(options));
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_account.reset(new ImapAccount(*m_servers, m_servers->Dir()));
    ToolOutput add = m_account->Add();
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  // A failed assertion here leaves this helper but not the calling test, which runs on with the
  // failure recorded.
  void Mailbox(const std::string& name) {
    int code = -1;
    m_servers->Doveadm({"mailbox", "create", name}, &code);
    ASSERT_EQ(code, 0) << name;
  }
  std::unique_ptr<CMailServers> m_servers;
  std::unique_ptr<ImapAccount> m_account;
};

TEST_P(ImapSyncTest, FirstSyncBringsTheFoldersTheirMessagesAndTheirReadState) {
  Mailbox("Work");
  Mailbox("Work/Projects");
  Mailbox("Café");  // kept by dovecot, and listed, as "Caf&AOk-"
  ASSERT_TRUE(m_servers->Deliver("INBOX", Fixture("alternative_qp.eml"), true));
  ASSERT_TRUE(m_servers->Deliver("INBOX", Fixture("attachment.eml"), false));
  ASSERT_TRUE(m_servers->Deliver("Work/Projects", Fixture("html_only.eml"), false));
  // Delivery takes the name in IMAP's modified UTF-7, while doveadm takes it in UTF-8: é is
  // U+00E9, whose bytes 00 E9 are AOk in base64, written &AOk-.
  ASSERT_TRUE(m_servers->Deliver("Caf&AOk-", Simple("Espresso"), true));
  ASSERT_TRUE(m_servers->Deliver("Sent", Fixture("no_date.eml"), true));
  ASSERT_TRUE(m_servers->Deliver("Trash", Simple("Old"), true));

  ToolOutput sync = m_account->Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  // Two in INBOX and one each in Work/Projects, Café, Sent and Trash make six.
  EXPECT_TRUE(Has(sync.out, "\"messages_in\": 6")) << sync.out;
  std::string folders = m_account->Folders();
  for (const char* folder :
       {"{\"name\": \"Inbox\", \"depth\": 0, \"messages\": 2, \"unread\": 1}",
        "{\"name\": \"Sent Items\", \"depth\": 0, \"messages\": 1, \"unread\": 0}",
        "{\"name\": \"Deleted Items\", \"depth\": 0, \"messages\": 1, \"unread\": 0}",
        "{\"name\": \"Work\", \"depth\": 0, \"messages\": 0, \"unread\": 0}",
        "{\"name\": \"Projects\", \"depth\": 1, \"messages\": 1, \"unread\": 1}",
        "{\"name\": \"Café\", \"depth\": 0, \"messages\": 1, \"unread\": 0}"})
    EXPECT_TRUE(Has(folders, folder)) << folder << "\n" << folders;
  // The special-use mailboxes are the account's own folders, not folders beside them.
  EXPECT_FALSE(Has(folders, "\"Sent\"")) << folders;
  // The closing quote matters in both checks: "Sent" in quotes doesn't match the expected "Sent
  // Items".
  EXPECT_FALSE(Has(folders, "\"Trash\"")) << folders;
  std::string inbox = m_account->List("Inbox");
  EXPECT_TRUE(Has(inbox, "\"subject\": \"Grüße aus München\", \"time\": ")) << inbox;
  EXPECT_TRUE(Has(inbox, "\"subject\": \"Report\"")) << inbox;
  EXPECT_TRUE(Has(inbox, "\"from\": \"Müller, Anna\"")) << inbox;

  // Nothing new: nothing comes twice.
  sync = m_account->Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  EXPECT_TRUE(Has(sync.out, "\"messages_in\": 0, \"flags_changed\": 0, \"messages_removed\": 0"))
      << sync.out;
  EXPECT_EQ(Count(m_account->List("Inbox"), "\"subject\""), 2u);

  // Changes on the server: a message read, one expunged, one delivered.
  int code = -1;
  m_servers->Doveadm({"flags", "add", "\\Seen", "mailbox", "INBOX", "subject", "Report"}, &code);
  ASSERT_EQ(code, 0);
  m_servers->Doveadm({"expunge", "mailbox", "Work/Projects", "all"}, &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(m_servers->Deliver("INBOX", Simple("Fresh"), false));
  sync = m_account->Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  // One each: Fresh came in, Report became read, and the message in Work/Projects went.
  EXPECT_TRUE(Has(sync.out, "\"messages_in\": 1, \"flags_changed\": 1, \"messages_removed\": 1"))
      << sync.out;
  folders = m_account->Folders();
  // Inbox had two messages, one unread. Reading Report leaves none unread, then Fresh arrives
  // unread: three and one.
  EXPECT_TRUE(Has(folders, "{\"name\": \"Inbox\", \"depth\": 0, \"messages\": 3, \"unread\": 1}"))
      << folders;
  // The emptied folder stays, since its mailbox still exists.
  EXPECT_TRUE(Has(folders, "{\"name\": \"Projects\", \"depth\": 1, \"messages\": 0")) << folders;

  // A mailbox deleted on the server takes its folder with it.
  m_servers->Doveadm({"mailbox", "delete", "Café"}, &code);
  ASSERT_EQ(code, 0);
  sync = m_account->Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  EXPECT_FALSE(Has(m_account->Folders(), "Café"));
}

TEST_P(ImapSyncTest, AMailboxMadeAnewIsReadAgainWithoutDoubling) {
  Mailbox("Work");
  for (const char* subject : {"one", "two", "three"})
    ASSERT_TRUE(m_servers->Deliver("Work", Simple(subject), false));
  ASSERT_EQ(m_account->Sync().exitCode, 0);
  EXPECT_EQ(Count(m_account->List("Work"), "\"subject\""), 3u);
  int code = -1;
  m_servers->Doveadm({"mailbox", "delete", "-s", "Work"}, &code);
  ASSERT_EQ(code, 0);
  Mailbox("Work");
  // New UIDs 1 and 2 of a new UIDVALIDITY: the old 1 and 2 must not stand for them.
  for (const char* subject : {"one", "four"})
    ASSERT_TRUE(m_servers->Deliver("Work", Simple(subject), false));
  ToolOutput sync = m_account->Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  std::string work = m_account->List("Work");
  EXPECT_EQ(Count(work, "\"subject\""), 2u) << work;
  // The count alone would not show a mix-up: matching by old UID would drop 3 and keep "one" and
  // "two", also two messages. Finding "four" proves that the new mailbox was read.
  EXPECT_TRUE(Has(work, "\"subject\": \"four\"")) << work;
  EXPECT_FALSE(Has(work, "\"subject\": \"three\"")) << work;
}

TEST_P(ImapSyncTest, AMessagePastTheBoundComesAsItsHeadersAndText) {
  std::string big =
      "From: Bob <bob@example.com>\nSubject: Holiday pictures\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
      "The pictures of the week.\n--b\nContent-Type: application/octet-stream\n"
      "Content-Transfer-Encoding: base64\n\n";
  // Each round adds 77 bytes, 76 base64 characters and a newline, until the message reaches 11 ×
  // 1,048,576 = 11,534,336 bytes, past 10 MB whether counted in decimal or binary.
  std::string line(76, 'A');
  while (big.size() < (11u << 20)) big += line + "\n";
  // The last line added ends in a newline, so the closing boundary starts a line of its own, as
  // MIME requires.
  big += "--b--\n";
  ASSERT_TRUE(m_servers->Deliver("INBOX", big, false));
  ToolOutput sync = m_account->Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  std::string inbox = m_account->List("Inbox");
  EXPECT_TRUE(Has(inbox, "\"subject\": \"Holiday pictures\"")) << inbox;
  // The store keeps the text and says what was left out, not the 11 MB.
  std::string body = QueryText(m_account->Store(),
                               "SELECT body FROM messages WHERE subject ="
                               " 'Holiday pictures'");
  EXPECT_TRUE(Has(body, "The pictures of the week.")) << body.substr(0, 200);
  EXPECT_TRUE(Has(body, "larger than 10 MB")) << body.substr(0, 200);
  // A small body shows that the attachment's base64 did not end up in the text; the failure
  // messages above print just 200 bytes in case it did.
  EXPECT_LT(body.size(), 4096u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCondstore, ImapSyncTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs in the test output, which would otherwise end in
                           // /0 and /1.
                           return info.param ? "Condstore" : "FlagsListing";
                         });

// What the user is told when the server cannot be used; nothing of the mail changes.
TEST(ImapSyncFailureTest, WrongPasswordStoppedServerAndForeignCertificateAreNamed) {
  MailServerOptions other;
  other.strCertHost = "mail.other.example";
  CMailServers servers(other);
  std::string error;
  ASSERT_TRUE(servers.Start(&error)) << error;
  ImapAccount account(servers, servers.Dir());
  std::string wrong = servers.Dir() + "/wrong";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool reads it.
  std::ofstream(wrong) << "not-the-password\n";

  // The certificate is made out to another host: refused, naming the host and fingerprint.
  ASSERT_EQ(account.Add().exitCode, 0);
  // Adding the account succeeded; the certificate is refused at the sync. The servers' own CA was
  // passed, so the host name is what fails.
  ToolOutput sync = account.Sync();
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_TRUE(Has(sync.out,
                  "certificate not trusted (made out to another host): 127.0.0.1,"
                  " SHA256 " +
                      servers.CertFingerprint()))
      << sync.out;
  // The account goes after each case so that the next can add "Work" to the same store with other
  // trust options.
  RunToolCaptured({"--store", account.Store(), "delete-account", "Work"});

  // Another pinned fingerprint is refused.
  ASSERT_EQ(account.Add({"--tls-fingerprint", std::string(64, 'A')}).exitCode, 0);
  // 64 hex digits are the length of a SHA-256 fingerprint, so the pin is well formed and fails by
  // not matching.
  sync = account.Sync();
  EXPECT_TRUE(Has(sync.out, "not the pinned certificate")) << sync.out;
  RunToolCaptured({"--store", account.Store(), "delete-account", "Work"});

  // The certificate pinned by its own fingerprint is taken, whoever it was made out to.
  ASSERT_EQ(account.Add({"--tls-fingerprint", servers.CertFingerprint()}).exitCode, 0);
  sync = account.Sync();
  // This also shows that the usual password works, so the next case differs from it by the
  // password file alone.
  EXPECT_EQ(sync.exitCode, 0) << sync.out << sync.err;
  RunToolCaptured({"--store", account.Store(), "delete-account", "Work"});

  // A wrong password: the login says so (last, as dovecot slows the logins after a failure).
  ASSERT_EQ(account.Add({"--tls-fingerprint", servers.CertFingerprint()}, wrong).exitCode, 0);
  sync = account.Sync();
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_TRUE(Has(
      sync.out, "wrong user name or password for 127.0.0.1:" + std::to_string(servers.ImapsPort())))
      << sync.out << sync.err;
  // The account with the wrong password stays in use: with the server stopped no login is reached,
  // so the error must name the connection.
  servers.StopImap();
  sync = account.Sync();
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_TRUE(Has(sync.out, "cannot reach 127.0.0.1:" + std::to_string(servers.ImapsPort())))
      << sync.out;
  // A plain TEST has no fixture whose TearDown would do this.
  unsetenv("XDG_CONFIG_HOME");
}
}  // namespace
