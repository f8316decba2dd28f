// Mail composed for an account with servers is sent by Send/Receive (morvane-store sync) to a
// real submission server on loopback, with AUTH over TLS or STARTTLS: the headers it carries,
// its place in Sent Items and in the server's Sent mailbox, a refused recipient, a server that
// does not answer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/import/mail_parse.h"
#include "platform/mail/mail_store.h"
#include "platform/mail/outbox_send.h"
#include "platform/mail/outgoing_mail.h"
#include "platform/mapi/store_ops.h"
#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

namespace {
// Sends mail through servers started on loopback and judges each run from several sides. A test
// files messages in the Outbox through its own store connection, then runs the sync tool as
// another process on the same store file. It then reads the tool's exit code and JSON, the
// submission server's log with the message file it names, and the folder counts. The servers have
// to run before the account is added, because their ports, password file and CA file become part
// of the account. The last test needs no server and checks only how a message is built.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A file that cannot be opened gives an empty string, so a wrong path shows up as missing headers
// in the checks that follow.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file of the n-th message the submission server took, from its log line.
std::string DeliveredFile(const std::string& logLine) {
  size_t at = logLine.find("\"file\": \"");
  if (at == std::string::npos) return "";
  // The pattern is nine characters long, so this steps onto the first character of the path; the
  // value then runs up to the next quote.
  at += 9;
  return logLine.substr(at, logLine.find('"', at) - at);
}

// The parameter is true for a connection that starts in the clear and switches by STARTTLS, false
// for TLS from the first byte.
class SmtpSendTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MailServerOptions options;
    options.bSmtpStartTls = GetParam();
    m_servers.reset(new CMailServers(options));
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_store = m_servers->Dir() + "/store.db";
    // The tool's configuration goes to the servers' directory, so a run neither reads nor changes
    // the settings of the user who starts the tests.
    setenv("XDG_CONFIG_HOME", (m_servers->Dir() + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string smtp = (GetParam() ? "smtp://127.0.0.1:" : "smtps://127.0.0.1:") +
                       std::to_string(m_servers->SmtpPort());
    std::vector<std::string> args = {
        "--store",         m_store,
        "add-account",     "Work",
        "--email",         "Ann Example <ann@example.com>",
        "--user",          m_servers->User(),
        "--imap",          "imaps://127.0.0.1:" + std::to_string(m_servers->ImapsPort()),
        "--smtp",          smtp,
        "--password-file", m_servers->PasswordFile(),
        "--tls-ca",        m_servers->CaFile()};
    if (GetParam()) args.push_back("--starttls");
    ToolOutput add = RunToolCaptured(args);
    ASSERT_EQ(add.exitCode, 0) << add.err;
    // The store is opened here only after the tool has added the account, so that the lookup below
    // finds it; Count needs its id.
    m_db = CStoreDb::Acquire(m_store, &error);
    ASSERT_TRUE(m_db) << error;
    ASSERT_TRUE(FindStoreByName(*m_db, "Work", &m_account));
  }
  // The connection goes first, while m_servers, whose directory holds the store file, is still
  // alive; the servers end with the fixture.
  void TearDown() override {
    m_db.reset();
    unsetenv("XDG_CONFIG_HOME");
  }
  // A failed assertion leaves only this helper; the test itself runs on and fails at its counts.
  void Compose(const std::wstring& to, const std::wstring& subject, const std::wstring& body) {
    ASSERT_EQ(FileComposedMessage(*m_db, L"Work", L"IPM.Note", to, subject, body), S_OK);
  }
  // Returns the output without checking it, since some tests expect exit code 1.
  ToolOutput Sync() { return RunToolCaptured({"--store", m_store, "--json", "sync", "Work"}); }
  // The role is looked up inside the Work account, so folders of the same role in other stores do
  // not count.
  int64_t Count(int role) {
    return CountMessages(*m_db, FolderOfRole(*m_db, m_account.nId, role), false);
  }
  std::unique_ptr<CMailServers> m_servers;
  std::string m_store;
  std::shared_ptr<CStoreDb> m_db;
  StoreInfo m_account;
};

TEST_P(SmtpSendTest, ComposedMailReachesTheServerWithItsHeadersAndLandsInSent) {
  // A line with a single dot ends the data of an SMTP transaction unless the sender doubles it.
  // The text has to arrive with that line and the one after it intact.
  Compose(L"Carl Reader <carl@example.com>", L"Grüße aus Köln",
          L"Hallo Carl,\nbis bald, schöne Grüße.\n.\nEine Zeile mit einem Punkt davor.\n");
  ToolOutput sync = Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
  EXPECT_TRUE(Has(sync.out, "\"messages_sent\": 1")) << sync.out;
  std::vector<std::string> log = m_servers->SmtpLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(Has(log[0], "\"from\": \"ann@example.com\", \"to\": [\"carl@example.com\"]"))
      << log[0];
  std::string sent = ReadFile(DeliveredFile(log[0]));
  // Date and Message-Id differ from run to run, so only their beginnings are looked for. The last
  // entry is body text and shows that the lone dot arrived as one dot.
  for (const char* header :
       {"From: Ann Example <ann@example.com>", "To: Carl Reader <carl@example.com>",
        "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "Date: ", "Message-Id: <",
        "MIME-Version: 1.0", "Content-Type: text/plain; charset=",
        "Content-Transfer-Encoding: quoted-printable", "\n.\nEine Zeile mit einem Punkt davor."})
    EXPECT_TRUE(Has(sent, header)) << header << "\n" << sent;
  // Read back as any mail program reads it.
  ImportedMail read;
  std::string why;
  ASSERT_TRUE(ParseMailMessage(sent.data(), sent.size(), MailSourceFacts(), &read, &why)) << why;
  EXPECT_EQ(read.strSubject, "Grüße aus Köln");
  EXPECT_TRUE(Has(read.strBody, "bis bald, schöne Grüße.")) << read.strBody;
  EXPECT_EQ(Count(kRoleOutbox), 0);
  EXPECT_EQ(Count(kRoleSentItems), 1);
  // The server's Sent mailbox holds its copy, read; another sync does not bring it twice.
  int code = -1;
  std::string onServer =
      m_servers->Doveadm({"fetch", "flags hdr.subject", "mailbox", "Sent", "all"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Has(onServer, "\\Seen")) << onServer;
  sync = Sync();
  ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
  // The copy on the server has to be recognised as the message already here, or this would be 2.
  EXPECT_EQ(Count(kRoleSentItems), 1);
  // The message the submission server delivered to the user comes back by IMAP.
  EXPECT_EQ(Count(kRoleInbox), 1);
}

TEST_P(SmtpSendTest, ARefusedRecipientKeepsItsMessageInTheOutboxWithTheReason) {
  // The refused message is filed first: a sender working in that order and stopping at its first
  // failure would leave the second one waiting too.
  Compose(L"refused-nobody@example.com", L"Lost", L"Nobody reads this.");
  Compose(L"dora@example.com", L"Found", L"Dora reads this.");
  ToolOutput sync = Sync();
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_TRUE(Has(sync.out, "the recipient refused-nobody@example.com refused by 127.0.0.1:"))
      << sync.out;
  EXPECT_TRUE(Has(sync.out, "\"messages_sent\": 1")) << sync.out;
  EXPECT_EQ(Count(kRoleOutbox), 1);
  EXPECT_EQ(Count(kRoleSentItems), 1);
  // Declared before the statement, so the statement is finalized while the lock is still held.
  std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
  CStatement stmt = m_db->Prepare(
      "SELECT p.value FROM message_props p JOIN messages m ON m.id = p.message_id"
      " WHERE m.subject = 'Lost' AND p.tag = ?");
  stmt.Bind(1, static_cast<int64_t>(kTagSendError));
  ASSERT_EQ(stmt.Step(), SQLITE_ROW);
  EXPECT_TRUE(Has(stmt.Text(0), "refused-nobody@example.com")) << stmt.Text(0);
}

TEST_P(SmtpSendTest, AServerThatDoesNotAnswerLeavesTheMailWaiting) {
  // Stopped only after SetUp, so the account is complete and its port is one where nothing
  // answers.
  m_servers->StopSmtp();
  Compose(L"carl@example.com", L"Later", L"When the server is back.");
  ToolOutput sync = Sync();
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_TRUE(Has(sync.out, "cannot reach 127.0.0.1:" + std::to_string(m_servers->SmtpPort())))
      << sync.out;
  EXPECT_EQ(Count(kRoleOutbox), 1);
  EXPECT_EQ(Count(kRoleSentItems), 0);
}

// Two Send/Receives of one account at once (two processes here; the push connection and a
// Send/Receive of the inbox alike): each message of the Outbox goes out once.
TEST_P(SmtpSendTest, TwoSendersAtOnceSendEachMessageOnce) {
  for (int i = 0; i < 3; ++i)
    Compose(L"carl@example.com", L"once " + std::to_wstring(i), L"Only once.\n");
  ToolOutput first, second;
  // Both runs overlap as far as the scheduler lets them. The thread alone writes second, and it is
  // read only after join.
  std::thread other([&] { second = Sync(); });
  first = Sync();
  other.join();
  // A sender that finds a message already taken by the other must not report that as a failure.
  EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(m_servers->SmtpLog().size(), 3u);
  EXPECT_EQ(Count(kRoleOutbox), 0);
  EXPECT_EQ(Count(kRoleSentItems), 3);
}

INSTANTIATE_TEST_SUITE_P(TlsAndStartTls, SmtpSendTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "StartTls" : "Tls";
                         });

// What GMime makes of a reply: its identifiers, encoded words, a body in base64 when its text
// is mostly not ASCII.
TEST(OutgoingMailTest, ARepliedMessageNamesTheOneItAnswers) {
  OutgoingMail mail;
  mail.strFrom = "ann@example.com";
  // Two recipients parted by a semicolon, one with a display name; the envelope below holds the
  // bare addresses in the same order.
  mail.strTo = "Bob <bob@example.com>; carl@example.com";
  mail.strSubject = "Re: Plans";
  mail.strBody = "日本語のテキストです。";
  // Given without angle brackets, which the builder adds in both In-Reply-To and References.
  mail.strInReplyTo = "plans-1@example.com";
  BuiltMail built;
  std::string error;
  ASSERT_TRUE(BuildOutgoingMail(mail, &built, &error)) << error;
  EXPECT_EQ(built.strEnvelopeFrom, "ann@example.com");
  EXPECT_EQ(built.recipients, (std::vector<std::string>{"bob@example.com", "carl@example.com"}));
  for (const char* header :
       {"In-Reply-To: <plans-1@example.com>\r\n", "References: <plans-1@example.com>\r\n",
        "Subject: Re: Plans\r\n", "Content-Transfer-Encoding: base64\r\n"})
    EXPECT_TRUE(Has(built.strBytes, header)) << header << "\n" << built.strBytes;
  EXPECT_TRUE(Has(built.strBytes, "Message-Id: <" + built.strMessageId + ">")) << built.strBytes;
  // A recipient without a domain makes the build fail as a whole.
  mail.strTo = "nobody";
  EXPECT_FALSE(BuildOutgoingMail(mail, &built, &error));
}
}  // namespace
