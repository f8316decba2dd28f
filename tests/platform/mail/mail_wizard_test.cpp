// The new-account form with servers, on the headless screen against a real dovecot and
// submission server: the address suggests the servers, a wrong password is shown in the form
// and makes nothing, the right one makes the account with its servers and its password.
#include "platform/mail/mail_wizard.h"

#include <gtest/gtest.h>

#include "platform/mail/account_secret.h"
#include "platform/mail/account_servers.h"
#include "platform/mail/mail.h"
#include "platform/mail/mail_forms.h"
#include "platform/mapi/store_ops.h"
#include "platform/win/testing.h"
#include "tests/support/form_script.h"
#include "tests/support/mail_servers.h"

namespace {
// The shared form script, with the wizard's fields by their place in the form.
class FormSteps : public FormScript {
 public:
  using FormScript::FormScript;
  using FormScript::Type;
  void Type(int field, const std::string& text) {
    FormScript::Type(kFirstFieldId + field, std::wstring(text.begin(), text.end()));
  }
  void Read(int id, std::wstring* text) {
    Then([id, text](HWND form) {
      WCHAR buffer[512] = {0};
      GetDlgItemTextW(form, id, buffer, 512);
      *text = buffer;
    });
  }
  // The status once the login check the form runs on its own thread has answered: the UI
  // thread sleeps until the check's message wakes it.
  void AwaitStatus(std::wstring* text) {
    WaitUntil([text](HWND form) {
      WCHAR buffer[512] = {0};
      GetDlgItemTextW(form, kTextAreaId, buffer, 512);
      *text = buffer;
      return text->rfind(L"Logging in", 0) != 0;
    });
  }
  void Ok() { PressKey(0); }
};

class MailWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_servers.reset(new CMailServers());
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_store = m_servers->Dir() + "/store.db";
    setenv("XDG_CONFIG_HOME", (m_servers->Dir() + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    PlatformSetStorePath(m_store.c_str());
    m_db = CStoreDb::Acquire(m_store, &error);
    ASSERT_TRUE(m_db) << error;
    m_screen.reset(new HeadlessScreen(240, 400));
  }
  void TearDown() override {
    m_screen.reset();
    m_db.reset();
    PlatformSetStorePath(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TypeServers(FormSteps& steps, const std::string& password) {
    steps.Type(kWizardName, "Work");
    steps.Type(kWizardEmail, "ann@example.com");
    steps.Type(kWizardImapHost, "127.0.0.1");
    steps.Type(kWizardImapPort, std::to_string(m_servers->ImapsPort()));
    steps.Type(kWizardUser, m_servers->User());
    steps.Type(kWizardPassword, password);
    steps.Type(kWizardSmtpHost, "127.0.0.1");
    steps.Type(kWizardSmtpPort, std::to_string(m_servers->SmtpPort()));
    steps.Type(kWizardFingerprint, m_servers->CertFingerprint());
  }
  std::unique_ptr<CMailServers> m_servers;
  std::string m_store;
  std::shared_ptr<CStoreDb> m_db;
  std::unique_ptr<HeadlessScreen> m_screen;
};

TEST_F(MailWizardTest, TheAddressSuggestsItsServers) {
  std::wstring imap, smtp, port, user;
  {
    FormSteps steps(*m_screen);
    steps.Type(kWizardName, "Home");
    steps.Type(kWizardEmail, "Ann <ann@mail.example.org>");
    steps.Type(kWizardPassword, "secret");
    steps.Ok();
    steps.Read(kFirstFieldId + kWizardImapHost, &imap);
    steps.Read(kFirstFieldId + kWizardSmtpHost, &smtp);
    steps.Read(kFirstFieldId + kWizardImapPort, &port);
    steps.Read(kFirstFieldId + kWizardUser, &user);
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_FALSE);  // then cancelled
  }
  EXPECT_EQ(imap, L"imap.mail.example.org");
  EXPECT_EQ(smtp, L"smtp.mail.example.org");
  EXPECT_EQ(port, L"993");
  EXPECT_EQ(user, L"ann@mail.example.org");
  StoreInfo store;
  EXPECT_FALSE(FindStoreByName(*m_db, "Home", &store));
}

// (Two tests: dovecot slows the logins that follow a failed one.)
TEST_F(MailWizardTest, AFailedLoginIsShownInTheFormAndMakesNothing) {
  std::wstring shown;
  {
    FormSteps steps(*m_screen);
    TypeServers(steps, "not-the-password");
    steps.Ok();
    steps.AwaitStatus(&shown);
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_FALSE);
  }
  EXPECT_EQ(shown, L"wrong user name or password for 127.0.0.1:" +
                       std::to_wstring(m_servers->ImapsPort()) +
                       L"\r\nwrong user name or password for 127.0.0.1:" +
                       std::to_wstring(m_servers->SmtpPort()));
  StoreInfo store;
  EXPECT_FALSE(FindStoreByName(*m_db, "Work", &store));
}

TEST_F(MailWizardTest, TheLoginCheckedTheAccountIsMadeWithItsServersAndPassword) {
  {
    FormSteps steps(*m_screen);
    TypeServers(steps, m_servers->Password());
    steps.Ok();
    std::wstring shown;
    steps.AwaitStatus(&shown);  // the form closes when the check answers
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_OK);
  }
  StoreInfo store;
  ASSERT_TRUE(FindStoreByName(*m_db, "Work", &store));
  AccountServers servers;
  ASSERT_TRUE(LoadAccountServers(*m_db, store.nId, &servers));
  EXPECT_EQ(servers.imap.nPort, m_servers->ImapsPort());
  EXPECT_EQ(servers.smtp.nPort, m_servers->SmtpPort());
  EXPECT_EQ(servers.strTlsFingerprint, m_servers->CertFingerprint());
  std::string password;
  ASSERT_TRUE(LoadAccountSecret(SecretStoreKey(m_store), "Work", &password));
  EXPECT_EQ(password, m_servers->Password());
}

TEST_F(MailWizardTest, AnUntrustedCertificateIsNamedInTheForm) {
  std::wstring shown;
  {
    FormSteps steps(*m_screen);
    TypeServers(steps, m_servers->Password());
    steps.Type(kWizardFingerprint, "");  // the test's CA is no authority of this system
    steps.Ok();
    steps.AwaitStatus(&shown);
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_FALSE);
  }
  std::string fingerprint = m_servers->CertFingerprint();
  EXPECT_NE(shown.find(L"certificate not trusted"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(std::wstring(fingerprint.begin(), fingerprint.end())), std::wstring::npos)
      << shown;
  StoreInfo store;
  EXPECT_FALSE(FindStoreByName(*m_db, "Work", &store));
}
}  // namespace
