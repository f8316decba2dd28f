/*
 * Collects a new account in one form and makes it, after logging in to its servers if it has any.
 * OnAccept checks the fields and either makes a phone-only account at once or starts a check on a
 * worker thread and keeps the form open. The worker posts UM_LOGINS_CHECKED; OnMessage then shows
 * the failures or has Create make the account, store its servers and end the dialog. m_nChecking
 * ties an answer to its check: it is 0 when none is under way, and a timer gives up on a late one.
 */
#include "platform/mail/mail_wizard.h"

#include <atomic>
#include <memory>
#include <thread>

#include "platform/mail/account_setup.h"
#include "platform/mail/mail_forms.h"
#include "platform/mail/mail_store.h"
#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "platform/win/shellui/dialog.h"

namespace {
// Posted by the worker to the form; wParam carries the serial of the check it answers.
constexpr UINT UM_LOGINS_CHECKED = WM_APP + 1;
// The whole check's bound: each step of a connection has its own, and a server that answers
// slowly at every step would keep the form waiting for several.
constexpr UINT_PTR ID_TIMER_LOGIN_CHECK = 1;

const wchar_t kHint[] =
    L"The servers are suggested from the address. Leave the servers and the password empty for an "
    L"account kept on this phone only.";

// What the worker thread checks and answers; it outlives a form closed while it runs.
struct LoginJob {
  AccountServers servers;
  std::string strPassword;
  // Written by the worker before it posts its message and read by the form only after that message
  // arrives, so it needs no lock.
  LoginCheck result;
};

// Starts at 1 because 0 means that no check is under way. It is shared by all wizards, so an
// answer meant for an earlier form cannot match a later one that was given the same window handle.
std::atomic<WPARAM> g_nextCheck{1};

// These words must stay ones that ParseSecurity accepts, since suggested fields are read back
// through it.
std::wstring SecurityText(MailSecurity security) {
  return security == MailSecurity::StartTls ? L"STARTTLS" : L"TLS";
}

// Letter case does not matter and SSL is taken as TLS. Any other word leaves *security untouched,
// a half-typed one included.
bool ParseSecurity(const std::wstring& text, MailSecurity* security) {
  std::string word = WideToUtf8(text);
  for (char& c : word) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (word == "TLS" || word == "SSL")
    *security = MailSecurity::Tls;
  else if (word == "STARTTLS")
    *security = MailSecurity::StartTls;
  else
    return false;
  return true;
}

bool ParsePort(const std::wstring& text, int* port) {
  // Five digits at most keep std::stoi within an int; 70000 gets through here and is refused by
  // the range test below.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of(L"0123456789") != std::wstring::npos)
    return false;
  *port = std::stoi(text);
  return *port > 0 && *port < 65536;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t first = text.find_first_not_of(L" \t");
  // A text of blanks only must leave here, as there is no first character to count from. For "  a
  // b " first is 2 and the last is 4, which gives the 3 characters "a b".
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// "Ann <ann@example.org>" is the address ann@example.org.
std::string AddressOf(const std::wstring& email) {
  std::string text = WideToUtf8(Trimmed(email));
  size_t open = text.find('<'), close = text.rfind('>');
  // Without a proper pair of brackets the whole trimmed text is taken as the address.
  if (open != std::string::npos && close != std::string::npos && close > open)
    return text.substr(open + 1, close - open - 1);
  return text;
}

std::string Where(const MailServer& server) {
  return server.strHost + ":" + std::to_string(server.nPort);
}

class CAccountWizard : public CFormHandler {
 public:
  CAccountWizard() {
    m_spec.strTitle = L"New Account";
    // In the order of WizardField: the loop below makes each label's position its field's index,
    // and the rest of the class finds fields by those values.
    const wchar_t* labels[kWizardFieldCount] = {
        L"Account name:",  L"E-mail address:", L"IMAP server:", L"IMAP port:",
        L"IMAP security:", L"User name:",      L"Password:",    L"SMTP server:",
        L"SMTP port:",     L"SMTP security:",  L"Certificate:"};
    for (const wchar_t* label : labels) m_spec.fields.push_back({label, L"", true});
    m_spec.fields[kWizardPassword].bPassword = true;
    m_spec.bCompact = true;
    m_spec.bTextArea = true;
    m_spec.bTextAreaEditable = false;
    m_spec.strTextArea = kHint;
    m_spec.uMenuId = kWizardMenuId;
    // The spec points back at this object, so a copied wizard would still send its form's events
    // to the first one.
    m_spec.pHandler = this;
  }

  HRESULT Run(HWND owner) {
    INT_PTR answer = RunForm(owner, &m_spec);
    // A negative answer means that the form could not be run; anything else but IDOK counts as
    // cancelled.
    if (answer < 0) return E_FAIL;
    return answer == IDOK ? S_OK : S_FALSE;
  }

  void OnFieldChanged(HWND form, int index) override {
    if (index == kWizardEmail) Suggest(form);
    if (index == kWizardImapSecurity) FollowSecurity(form, true);
    if (index == kWizardSmtpSecurity) FollowSecurity(form, false);
  }

  bool OnAccept(HWND form) override {
    if (m_nChecking) return false;  // the soft key waits for the check under way
    std::wstring name = Trimmed(Text(kWizardName)), address = Trimmed(Text(kWizardEmail));
    // Show answers false, so returning it both tells the user what is wrong and keeps the form
    // open.
    if (name.empty() || address.empty()) return Show(form, L"Name and address needed");
    auto db = OpenDb();
    StoreInfo existing;
    if (!db) return Show(form, L"The message store cannot be opened");
    // Tested before the logins so that nobody waits for a check whose account could not be made.
    // CreateMailAccount tests again afterwards, when the store may have changed.
    if (FindStoreByName(*db, WideToUtf8(name), &existing)) return Show(form, L"Name in use");
    if (Trimmed(Text(kWizardImapHost)).empty() && Trimmed(Text(kWizardSmtpHost)).empty()) {
      // Without a password the account is kept on this phone; with one the user meant servers.
      if (Text(kWizardPassword).empty()) return Finish(form, CreateMailAccount(*db, name, address));
      Suggest(form);
      return Show(form, L"Check the servers suggested for the address.");
    }
    // Shared by the form and the worker, so whichever is done last frees it.
    auto job = std::make_shared<LoginJob>();
    std::wstring problem = ReadServers(&job->servers, &job->strPassword);
    if (!problem.empty()) return Show(form, problem);
    // The form stays open whatever the check finds; Create ends it later from the message loop.
    StartCheck(form, job);
    return false;
  }

  void OnMessage(HWND form, UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_TIMER && wParam == ID_TIMER_LOGIN_CHECK) return GiveUp(form);
    // If check 1 is given up and check 2 started, the late answer to 1 carries wParam 1 and is
    // dropped because m_nChecking is 2. The last test drops a wParam of 0 while nothing is under
    // way.
    if (msg != UM_LOGINS_CHECKED || wParam != m_nChecking || !m_nChecking) return;
    KillTimer(form, ID_TIMER_LOGIN_CHECK);
    // Cleared before the result is handled, so after a failure the soft key can start another
    // check.
    m_nChecking = 0;
    std::shared_ptr<LoginJob> job = std::move(m_job);
    if (!job->result.Passed()) {
      ShowFailures(form, job->result);
      return;
    }
    Create(form, *job);
  }

 private:
  // Reads the texts kept in m_spec, while FormText reads the controls themselves. OnAccept,
  // ReadServers and Create rely on the form having put the typed texts there.
  const std::wstring& Text(int field) const { return m_spec.fields[field].strText; }

  // Null when the store cannot be opened; callers show a message of their own in place of the
  // error text.
  static std::shared_ptr<CStoreDb> OpenDb() {
    std::string error;
    return CStoreDb::Acquire(ResolveStorePath(), &error);
  }

  // Replaces whatever the text area held, the opening hint included.
  static bool Show(HWND form, const std::wstring& text) {
    SetDlgItemTextW(form, kTextAreaId, text.c_str());
    return false;
  }

  bool Finish(HWND form, HRESULT hr) {
    // Success shows nothing and does not close the form: OnAccept passes the true on, while Create
    // still has the servers to store.
    if (SUCCEEDED(hr)) return true;
    return Show(form, hr == MAPI_E_COLLISION ? L"Name in use" : L"Name and address needed");
  }

  // A field still empty or holding what was suggested before follows the address.
  void Suggest(HWND form) {
    AccountServers servers;
    // The address is read from its control because this runs while it is being typed. An address
    // that yields no suggestion leaves the fields alone.
    if (!SuggestServers(AddressOf(FormText(form, kFirstFieldId + kWizardEmail)), &servers)) return;
    std::wstring texts[kWizardFieldCount];
    texts[kWizardImapHost] = Utf8ToWide(servers.imap.strHost);
    texts[kWizardImapPort] = std::to_wstring(servers.imap.nPort);
    texts[kWizardImapSecurity] = SecurityText(servers.imap.security);
    texts[kWizardUser] = Utf8ToWide(servers.strUser);
    texts[kWizardSmtpHost] = Utf8ToWide(servers.smtp.strHost);
    texts[kWizardSmtpPort] = std::to_wstring(servers.smtp.nPort);
    texts[kWizardSmtpSecurity] = SecurityText(servers.smtp.security);
    // The name, the password and the certificate are not among these, so a suggestion never
    // overwrites them.
    for (int field : {kWizardImapHost, kWizardImapPort, kWizardImapSecurity, kWizardUser,
                      kWizardSmtpHost, kWizardSmtpPort, kWizardSmtpSecurity}) {
      std::wstring now = FormText(form, kFirstFieldId + field);
      // A host suggested for a half-typed address is replaced as typing goes on, while one the
      // user changed differs from m_suggested and stays. A field the user emptied is filled again
      // at the next change of the address.
      if (!now.empty() && now != m_suggested[field]) continue;
      SetDlgItemTextW(form, kFirstFieldId + field, texts[field].c_str());
      m_suggested[field] = texts[field];
    }
  }

  // The port follows a change of security while it is the other security's usual one.
  static void FollowSecurity(HWND form, bool imap) {
    MailSecurity security;
    int securityField = imap ? kWizardImapSecurity : kWizardSmtpSecurity;
    int portField = imap ? kWizardImapPort : kWizardSmtpPort;
    // While the word is incomplete, as in "START", nothing parses and the port stays.
    if (!ParseSecurity(FormText(form, kFirstFieldId + securityField), &security)) return;
    MailSecurity other = security == MailSecurity::Tls ? MailSecurity::StartTls : MailSecurity::Tls;
    std::wstring port = FormText(form, kFirstFieldId + portField);
    // If the usual IMAP ports are 993 for TLS and 143 for STARTTLS, changing to STARTTLS turns 993
    // or an empty port into 143, but leaves a typed 1143 as it is.
    if (!port.empty() && port != std::to_wstring(UsualPort(imap, other))) return;
    SetDlgItemTextW(form, kFirstFieldId + portField,
                    std::to_wstring(UsualPort(imap, security)).c_str());
  }

  // A security left empty is TLS, a port left empty the security's usual one.
  std::wstring ReadServer(bool imap, MailServer* server) const {
    int host = imap ? kWizardImapHost : kWizardSmtpHost;
    int port = imap ? kWizardImapPort : kWizardSmtpPort;
    int security = imap ? kWizardImapSecurity : kWizardSmtpSecurity;
    const wchar_t* kind = imap ? L"IMAP" : L"SMTP";
    server->strHost = WideToUtf8(Trimmed(Text(host)));
    // Refuses what is no bare host name, such as an e-mail address or a whole URL.
    if (server->strHost.empty() || server->strHost.find_first_of(" /@") != std::string::npos)
      return std::wstring(L"The ") + kind + L" server is needed";
    // The security must be settled before the port, because an empty port takes its value from it.
    std::wstring securityText = Trimmed(Text(security));
    if (securityText.empty())
      server->security = MailSecurity::Tls;
    else if (!ParseSecurity(securityText, &server->security))
      return std::wstring(L"The ") + kind + L" security is TLS or STARTTLS";
    std::wstring portText = Trimmed(Text(port));
    if (portText.empty())
      server->nPort = UsualPort(imap, server->security);
    else if (!ParsePort(portText, &server->nPort))
      return std::wstring(L"The ") + kind + L" port is a number from 1 to 65535";
    return L"";
  }

  // Empty when the fields make a whole set of servers, else what is wrong.
  std::wstring ReadServers(AccountServers* servers, std::string* password) const {
    // One problem is reported at a time, IMAP before SMTP. When there is one, the servers may be
    // partly filled and must not be used.
    std::wstring problem = ReadServer(true, &servers->imap);
    if (problem.empty()) problem = ReadServer(false, &servers->smtp);
    if (!problem.empty()) return problem;
    // The user name is trimmed but the password is taken exactly as typed, since blanks can belong
    // to it.
    servers->strUser = WideToUtf8(Trimmed(Text(kWizardUser)));
    if (servers->strUser.empty()) return L"The user name is needed";
    *password = WideToUtf8(Text(kWizardPassword));
    if (password->empty()) return L"The password is needed";
    std::wstring pin = Trimmed(Text(kWizardFingerprint));
    // The certificate is optional: an empty field skips the test and leaves strTlsFingerprint
    // unset.
    if (!pin.empty() && !NormalizeFingerprint(WideToUtf8(pin), &servers->strTlsFingerprint))
      return L"A certificate is named by its SHA-256 fingerprint: 64 hexadecimal digits";
    return L"";
  }

  // The logins run on a thread of their own; the form stays answering and shows that it waits.
  void StartCheck(HWND form, const std::shared_ptr<LoginJob>& job) {
    m_nChecking = g_nextCheck++;
    m_job = job;
    Show(form, Utf8ToWide("Logging in to " + Where(job->servers.imap) + " and " +
                          Where(job->servers.smtp) + "..."));
    // The timer belongs to the form, so giving up does not depend on the worker ever answering.
    SetTimer(form, ID_TIMER_LOGIN_CHECK, kLoginCheckSeconds * 1000, nullptr);
    WPARAM serial = m_nChecking;
    // The worker gets copies of the job pointer, the window handle and the serial, and never the
    // wizard, which may be gone by the time the logins end. It is detached so that closing the
    // form does not wait for the network; if the window no longer exists, the post fails and the
    // result is dropped.
    std::thread([job, form, serial] {
      job->result = CheckAccountLogins(job->servers, job->strPassword);
      PostMessageW(form, UM_LOGINS_CHECKED, serial, 0);
    }).detach();
  }

  // The check's answer, should it still come, is ignored; the worker ends within its own bounds.
  void GiveUp(HWND form) {
    // A timer set with SetTimer keeps firing until it is killed.
    KillTimer(form, ID_TIMER_LOGIN_CHECK);
    // KillTimer does not remove a WM_TIMER already in the queue, so one can still arrive after the
    // check has been answered.
    if (!m_nChecking) return;
    m_nChecking = 0;
    // The job is taken over here because the message names its servers; the worker keeps it alive
    // through its own pointer.
    std::shared_ptr<LoginJob> job = std::move(m_job);
    Show(form, Utf8ToWide("no answer within " + std::to_string(kLoginCheckSeconds) + " s from " +
                          Where(job->servers.imap) + " and " + Where(job->servers.smtp)));
  }

  // One line for each server that refused, naming it and the cause.
  static void ShowFailures(HWND form, const LoginCheck& check) {
    std::string text;
    bool certificate = false;
    for (const MailError* error : {&check.imap, &check.smtp}) {
      if (error->kind == MailFailure::None) continue;
      if (!text.empty()) text += "\r\n";
      text += error->strText;
      // Remembered across both servers, so the advice about the fingerprint appears once even if
      // both certificates were refused.
      certificate |= error->kind == MailFailure::Certificate;
    }
    if (certificate)
      text += "\r\nTo trust this certificate, put its SHA256 fingerprint in Certificate SHA-256.";
    Show(form, Utf8ToWide(text));
  }

  void Create(HWND form, const LoginJob& job) {
    // The store is acquired again, as the one opened in OnAccept was let go when that call
    // returned.
    auto db = OpenDb();
    if (!db) {
      Show(form, L"The message store cannot be opened");
      return;
    }
    std::wstring name = Trimmed(Text(kWizardName));
    HRESULT hr = CreateMailAccount(*db, name, Trimmed(Text(kWizardEmail)));
    if (!Finish(form, hr)) return;
    StoreInfo store;
    // Set beforehand for the case where the account is not found, since only KeepAccountServers is
    // given the string to fill in.
    std::string error = "cannot find the account just made";
    if (!FindStoreByName(*db, WideToUtf8(name), &store) ||
        !KeepAccountServers(*db, store.nId, store.strName, job.servers, job.strPassword, &error)) {
      Show(form, Utf8ToWide(error));
      return;
    }
    // OnAccept has long answered false for this form, so it has to be closed explicitly.
    EndDialog(form, IDOK);
  }

  FormSpec m_spec;
  // What Suggest last put in each field, by WizardField; empty for a field it has not filled.
  std::wstring m_suggested[kWizardFieldCount];
  WPARAM m_nChecking = 0;  // the serial of the check under way
  // Held only while m_nChecking is not 0.
  std::shared_ptr<LoginJob> m_job;
};
}  // namespace

HRESULT RunAccountWizard(HWND owner) {
  // The wizard can live on the stack because the form is modal and Run returns only once it has
  // closed.
  CAccountWizard wizard;
  return wizard.Run(owner);
}
