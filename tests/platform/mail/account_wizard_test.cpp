// The new-account wizard through the headless screen: the servers it suggests from an address,
// an account kept on this phone when the servers are left empty, and, against a real dovecot
// and SMTP server on loopback, the logins it checks before it makes anything (a wrong password,
// a port where nothing answers, a certificate nobody trusts, named in the form).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/mail/account_secret.h"
#include "platform/mail/account_servers.h"
#include "platform/mail/account_setup.h"
#include "platform/mail/mail.h"
#include "platform/mail/mail_forms.h"
#include "platform/mail/mail_wizard.h"
#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "tests/support/form_script.h"
#include "tests/support/mail_servers.h"
#include "tests/support/mapi_test_util.h"

namespace {
// Scripts the new-account form and checks both what it shows and what it leaves in the store. A
// test first queues its steps in a FormScript, then calls MailLaunchNewAccountWizard, which runs
// them and answers S_OK when an account was made or S_FALSE when not. Steps write what they read
// from the form into the test's locals, so these are declared before the script and examined after
// the launch. The fixtures supply a temporary store, a headless screen and, for login tests, real
// mail servers, while Field turns a wizard field into the control id that the script and FormText
// use.
int Field(WizardField field) {
  return kFirstFieldId + field;
}

std::wstring W(const std::string& text) {
  return Utf8ToWide(text);
}

class AccountWizardTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    // Configuration goes below the test's own directory, so a run neither reads nor changes what
    // the user running the tests has there.
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    m_screen.reset(new HeadlessScreen(240, 400));
    std::string error;
    // The base class has to be set up first, since the store opened here lies at its m_path.
    m_db = CStoreDb::Acquire(m_path, &error);
    ASSERT_TRUE(m_db) << error;
  }
  // Undone in the reverse order: the test's hold on the database is released before the base class
  // cleans up.
  void TearDown() override {
    m_db.reset();
    m_screen.reset();
    unsetenv("XDG_CONFIG_HOME");
    TempStoreTest::TearDown();
  }
  bool Account(const std::string& name, StoreInfo* store) {
    return FindStoreByName(*m_db, name, store);
  }
  // The form's status once the login check it started has answered.
  void AwaitCheck(FormScript& script, std::wstring* status) {
    // The condition copies the status on each look, so the last text seen stays in *status, which
    // has to outlive the launch. The rfind at position 0 tests for a prefix. Queue this after the
    // key press that starts the check, since any other status text ends the wait at once.
    script.WaitUntil([status](HWND form) {
      *status = FormText(form, kTextAreaId);
      return status->rfind(L"Logging in", 0) != 0;
    });
  }

  std::unique_ptr<HeadlessScreen> m_screen;
  std::shared_ptr<CStoreDb> m_db;
};

// The whole part after the at sign is used, so mail.example.org gives imap.mail.example.org and
// not a host of example.org. The user name is the full address. Suggestions fail without an at
// sign, with nothing after it, or with a blank in the domain.
TEST(SuggestServersTest, AnAddressSuggestsItsDomainsServersOnTheirTlsPorts) {
  AccountServers servers;
  ASSERT_TRUE(SuggestServers("ann@mail.example.org", &servers));
  EXPECT_EQ(servers.imap.strHost, "imap.mail.example.org");
  EXPECT_EQ(servers.imap.nPort, 993);
  EXPECT_EQ(servers.smtp.strHost, "smtp.mail.example.org");
  EXPECT_EQ(servers.smtp.nPort, 465);
  EXPECT_EQ(servers.strUser, "ann@mail.example.org");
  for (const char* none : {"ann", "ann@", "ann@exa mple.org", ""})
    EXPECT_FALSE(SuggestServers(none, &servers)) << none;
  // The first argument chooses between IMAP (true) and SMTP (false).
  EXPECT_EQ(UsualPort(true, MailSecurity::StartTls), 143);
  EXPECT_EQ(UsualPort(false, MailSecurity::StartTls), 587);
}

TEST_F(AccountWizardTest, TheAddressFillsTheServersUntilTheUserChangesThem) {
  std::wstring texts[kWizardFieldCount];
  std::wstring kept;
  {
    FormScript script(*m_screen);
    script.TypeKeys(Field(kWizardEmail), L"me@example.com");
    script.Then([&](HWND form) {
      for (int i = 0; i < kWizardFieldCount; ++i) texts[i] = FormText(form, kFirstFieldId + i);
    });
    // Chosen by the user: stays; STARTTLS takes its usual port.
    script.Type(Field(kWizardImapHost), L"mail.example.com");
    // Type replaces a field's text while TypeKeys adds to it, so the suggested "TLS" is cleared
    // before STARTTLS is keyed in.
    script.Type(Field(kWizardSmtpSecurity), L"");
    script.TypeKeys(Field(kWizardSmtpSecurity), L"STARTTLS");
    script.TypeKeys(Field(kWizardEmail), L"u");
    script.Then([&](HWND form) {
      kept = FormText(form, Field(kWizardImapHost)) + L" " +
             FormText(form, Field(kWizardSmtpHost)) + L" " +
             FormText(form, Field(kWizardSmtpPort)) + L" " + FormText(form, Field(kWizardUser));
    });
    // No step presses Create, so the form ends without making anything.
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_FALSE);
  }
  EXPECT_EQ(texts[kWizardImapHost], L"imap.example.com");
  EXPECT_EQ(texts[kWizardImapPort], L"993");
  EXPECT_EQ(texts[kWizardImapSecurity], L"TLS");
  EXPECT_EQ(texts[kWizardUser], L"me@example.com");
  EXPECT_EQ(texts[kWizardSmtpHost], L"smtp.example.com");
  EXPECT_EQ(texts[kWizardSmtpPort], L"465");
  EXPECT_EQ(texts[kWizardSmtpSecurity], L"TLS");
  EXPECT_EQ(texts[kWizardPassword], L"");
  // The IMAP host is the user's, the SMTP host and user name follow the longer address, and 587
  // replaced 465 when the security became STARTTLS.
  EXPECT_EQ(kept, L"mail.example.com smtp.example.comu 587 me@example.comu");
  StoreInfo store;
  // The name was never filled in, so an account made by mistake would have an empty one.
  EXPECT_FALSE(Account("", &store));
}

TEST_F(AccountWizardTest, ServersLeftEmptyMakeAnAccountKeptOnThePhone) {
  std::wstring status;
  {
    FormScript script(*m_screen);
    script.TypeKeys(Field(kWizardEmail), L"me@home.example");
    // Typing the address has just suggested both hosts, so they are emptied after it.
    script.Type(Field(kWizardImapHost), L"");
    script.Type(Field(kWizardSmtpHost), L"");
    script.PressKey(0);  // no name yet: the form stays and says why
    script.Then([&](HWND form) { status = FormText(form, kTextAreaId); });
    script.Type(Field(kWizardName), L"Home");
    script.PressKey(0);
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_OK);
  }
  EXPECT_EQ(status, L"Name and address needed");
  StoreInfo store;
  ASSERT_TRUE(Account("Home", &store));
  AccountServers servers;
  // The account exists but has no servers recorded, which is what marks it as kept on the phone.
  EXPECT_FALSE(LoadAccountServers(*m_db, store.nId, &servers));
}

// A port of 127.0.0.1 that takes connections into its backlog and never says a word.
class CSilentPort {
 public:
  // Port 0, left by the zeroed address, asks the system for a free port, and getsockname reads
  // back which one it chose. If any call fails the port stays 0, which the test checks before
  // going on. Nothing ever calls accept: the system completes connections by itself, so a client
  // connects and then waits for a greeting in vain.
  CSilentPort() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_fd, 8) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      m_nPort = ntohs(address.sin_port);
  }
  ~CSilentPort() { close(m_fd); }
  int Port() const { return m_nPort; }

 private:
  int m_fd = -1;
  int m_nPort = 0;
};

// The form gives up on servers that do not answer after 10 s of the platform's clock, though
// each step of a connection has a bound of its own, and it makes nothing.
TEST_F(AccountWizardTest, ServersThatNeverAnswerAreGivenUpAfterTheBound) {
  CSilentPort silent;
  ASSERT_NE(silent.Port(), 0);
  std::wstring waiting, before, status;
  uint64_t started = 0;
  {
    FormScript script(*m_screen);
    script.Type(Field(kWizardName), L"Slow");
    script.TypeKeys(Field(kWizardEmail), L"me@example.com");
    // Set after the address, whose suggestions they replace. Both servers are the same silent
    // port, so the messages below name it twice.
    for (WizardField host : {kWizardImapHost, kWizardSmtpHost})
      script.Type(Field(host), L"127.0.0.1");
    for (WizardField port : {kWizardImapPort, kWizardSmtpPort})
      script.Type(Field(port), std::to_wstring(silent.Port()));
    script.Type(Field(kWizardPassword), L"secret");
    script.PressKey(0);
    HeadlessBackend* backend = m_screen->Backend();
    script.Then([&](HWND form) {
      waiting = FormText(form, kTextAreaId);
      started = backend->NowMs();
      // Moves the platform's clock to 9999 ms after the check was seen running, so the test does
      // not wait out the time for real.
      backend->AdvanceClock(kLoginCheckSeconds * 1000 - 1);
    });
    script.Then([&](HWND form) {
      before = FormText(form, kTextAreaId);  // a millisecond before the bound
      // The last millisecond completes the 10000, and only now may the form give up. The two steps
      // together pin the bound from both sides.
      backend->AdvanceClock(1);
    });
    AwaitCheck(script, &status);
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_FALSE);
  }
  std::wstring where = L"127.0.0.1:" + std::to_wstring(silent.Port());
  EXPECT_EQ(waiting, L"Logging in to " + where + L" and " + where + L"...");
  EXPECT_EQ(before, waiting);
  EXPECT_EQ(status, L"no answer within 10 s from " + where + L" and " + where);
  // Measured on the platform's clock from the step that first saw the waiting text, so it covers
  // the 9999 and 1 ms advances.
  EXPECT_GE(m_screen->Now() - started, 10000u);
  StoreInfo store;
  EXPECT_FALSE(Account("Slow", &store));
}

// A dovecot and an SMTP server of each test's own: dovecot slows the logins that follow a
// failed one from the same address.
class AccountWizardServerTest : public AccountWizardTest {
 protected:
  // The servers start before the screen and store exist and stop after them, so they are there for
  // as long as the wizard might use them.
  void SetUp() override {
    m_servers.reset(new CMailServers());
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    AccountWizardTest::SetUp();
  }
  void TearDown() override {
    AccountWizardTest::TearDown();
    m_servers.reset();
  }
  // The wizard filled in for the test's servers; answers the status it shows after Create.
  HRESULT RunWizard(const std::string& name, const std::string& password, int imapPort,
                    const std::string& pin, std::wstring* status) {
    // Everything is queued here and runs inside the launch at the end, so status has to stay valid
    // until then.
    FormScript script(*m_screen);
    script.Type(Field(kWizardName), W(name));
    // The address comes first because it fills hosts, ports and user name, which the following
    // steps replace with those of the test's servers. Typed last, it would meet fields already
    // changed.
    script.TypeKeys(Field(kWizardEmail), W(m_servers->User() + "@example.com"));
    script.Type(Field(kWizardImapHost), L"127.0.0.1");
    script.Type(Field(kWizardImapPort), std::to_wstring(imapPort));
    script.Type(Field(kWizardUser), W(m_servers->User()));
    script.Type(Field(kWizardPassword), W(password));
    script.Type(Field(kWizardSmtpHost), L"127.0.0.1");
    script.Type(Field(kWizardSmtpPort), std::to_wstring(m_servers->SmtpPort()));
    script.Type(Field(kWizardFingerprint), W(pin));
    script.PressKey(0);
    // Read between the two presses, so that the waiting text is caught. After a failed login
    // AwaitCheck overwrites it with the reason; after a successful one it is still the waiting
    // text, which the success test looks for.
    script.Then([status](HWND form) { *status = FormText(form, kTextAreaId); });
    script.PressKey(0);  // a second press while the check runs does not start another
    AwaitCheck(script, status);
    return MailLaunchNewAccountWizard(nullptr, 0);
  }
  static bool Has(const std::wstring& text, const std::string& part) {
    return text.find(W(part)) != std::wstring::npos;
  }

  std::unique_ptr<CMailServers> m_servers;
};

TEST_F(AccountWizardServerTest, AFailedLoginIsShownInTheFormAndNothingIsMade) {
  const std::string pin = m_servers->CertFingerprint();
  const std::string imap = "127.0.0.1:" + std::to_string(m_servers->ImapsPort());
  const std::string smtp = "127.0.0.1:" + std::to_string(m_servers->SmtpPort());
  // Each string in shown has to occur somewhere in the status. The wrong password is reported for
  // both servers on separate lines, which shows that a failure at the first does not hide the
  // second. The last row leaves the fingerprint empty, and the form must then show the
  // certificate's own, so that the user can copy it into the field.
  const struct {
    const char* what;
    std::string password;
    int imapPort;
    std::string pin;
    std::vector<std::string> shown;
  } kCases[] = {
      {"wrong password",
       "not-it",
       m_servers->ImapsPort(),
       pin,
       {"wrong user name or password for " + imap + "\r\nwrong user name or password for " + smtp}},
      {"nothing on the port", m_servers->Password(), 1, pin, {"cannot reach 127.0.0.1:1"}},
      {"certificate of an authority nobody trusts",
       m_servers->Password(),
       m_servers->ImapsPort(),
       "",
       {"certificate not trusted", "SHA256 " + pin, "\r\ncertificate not trusted",
        "put its SHA256 fingerprint in Certificate SHA-256"}},
  };
  // The same account name serves every row, which works only because no row may leave an account
  // behind.
  for (const auto& c : kCases) {
    std::wstring status;
    EXPECT_EQ(RunWizard("Work", c.password, c.imapPort, c.pin, &status), S_FALSE) << c.what;
    for (const std::string& part : c.shown)
      EXPECT_TRUE(Has(status, part)) << c.what << ": " << WideToUtf8(status);
    StoreInfo store;
    EXPECT_FALSE(Account("Work", &store)) << c.what;
    std::string secret;
    // The password must not be kept either, or a secret would remain for an account that does not
    // exist.
    EXPECT_FALSE(LoadAccountSecret(SecretStoreKey(m_path), "Work", &secret)) << c.what;
  }
}

TEST_F(AccountWizardServerTest, LoggedInToBothTheAccountIsMadeWithItsServers) {
  std::wstring status;
  ASSERT_EQ(RunWizard("Work", m_servers->Password(), m_servers->ImapsPort(),
                      m_servers->CertFingerprint(), &status),
            S_OK);
  // While the check ran, the form said so.
  EXPECT_TRUE(Has(status, "Logging in to 127.0.0.1:" + std::to_string(m_servers->ImapsPort())))
      << WideToUtf8(status);
  StoreInfo store;
  ASSERT_TRUE(Account("Work", &store));
  AccountServers servers;
  ASSERT_TRUE(LoadAccountServers(*m_db, store.nId, &servers));
  // The second argument selects the IMAP scheme when true and the SMTP one when false. Both
  // servers keep the suggested TLS, hence imaps and smtps, with the typed ports instead of 993 and
  // 465.
  EXPECT_EQ(ServerUrl(servers.imap, true),
            "imaps://127.0.0.1:" + std::to_string(m_servers->ImapsPort()));
  EXPECT_EQ(ServerUrl(servers.smtp, false),
            "smtps://127.0.0.1:" + std::to_string(m_servers->SmtpPort()));
  // The user name typed by hand is stored, not the full address that was suggested.
  EXPECT_EQ(servers.strUser, m_servers->User());
  EXPECT_EQ(servers.strTlsFingerprint, m_servers->CertFingerprint());
  std::string secret;
  // The password is found by store and account name in the secret store, apart from the database
  // that holds the servers.
  ASSERT_TRUE(LoadAccountSecret(SecretStoreKey(m_path), "Work", &secret));
  EXPECT_EQ(secret, m_servers->Password());
  // The password is nowhere in the store's files.
  m_db.reset();
  // SQLite may hold recent writes in the -wal file before they reach the main one, so looking at
  // the main file alone could miss them. A file that does not exist reads as empty and passes.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::ifstream in(m_path + suffix, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(m_servers->Password()), std::string::npos) << suffix;
  }
}
}  // namespace
