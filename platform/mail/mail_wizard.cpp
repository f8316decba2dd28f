#include "platform/mail/mail_wizard.h"

#include <strings.h>

#include "platform/mail/account_secret.h"
#include "platform/mail/imap_connection.h"
#include "platform/mail/mail_store.h"
#include "platform/mail/smtp_connection.h"
#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"

namespace {
std::string Trimmed(const std::wstring& text) {
  std::string utf8 = WideToUtf8(text);
  size_t begin = utf8.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return utf8.substr(begin, utf8.find_last_not_of(" \t") - begin + 1);
}

std::string AddressOf(const std::wstring& email) {
  std::string text = Trimmed(email);
  size_t open = text.find('<'), close = text.rfind('>');
  if (open != std::string::npos && close != std::string::npos && close > open)
    return text.substr(open + 1, close - open - 1);
  return text;
}

bool ReadServer(const std::vector<FormField>& fields, int host, int port, int security, bool imap,
                MailServer* server, std::string* error) {
  std::string what = imap ? "IMAP" : "SMTP";
  server->strHost = Trimmed(fields[host].strText);
  if (server->strHost.empty()) {
    *error = "the " + what + " server is missing";
    return false;
  }
  std::string kind = Trimmed(fields[security].strText);
  if (kind.empty() || strcasecmp(kind.c_str(), "TLS") == 0 ||
      strcasecmp(kind.c_str(), "SSL") == 0) {
    server->security = MailSecurity::Tls;
  } else if (strcasecmp(kind.c_str(), "STARTTLS") == 0) {
    server->security = MailSecurity::StartTls;
  } else {
    *error = "the " + what + " security is TLS or STARTTLS";
    return false;
  }
  std::string portText = Trimmed(fields[port].strText);
  if (portText.empty()) {
    bool tls = server->security == MailSecurity::Tls;
    server->nPort = imap ? (tls ? 993 : 143) : (tls ? 465 : 587);
    return true;
  }
  std::string url = std::string(imap ? "imaps://" : "smtps://") + server->strHost + ":" + portText;
  MailServer parsed;
  if (!ParseServerUrl(url, imap, false, &parsed, error)) {
    *error = "the " + what + " port is a number from 1 to 65535";
    return false;
  }
  server->nPort = parsed.nPort;
  return true;
}
}  // namespace

std::vector<FormField> WizardFields() {
  return {{L"Account name:", L"", true},       {L"E-mail address:", L"", true},
          {L"IMAP server:", L"", true},        {L"IMAP port:", L"", true},
          {L"IMAP security:", L"", true},      {L"User name:", L"", true},
          {L"Password:", L"", true},           {L"SMTP server:", L"", true},
          {L"SMTP port:", L"", true},          {L"SMTP security:", L"", true},
          {L"Certificate SHA-256:", L"", true}};
}

bool WizardWantsServers(const std::vector<FormField>& fields) {
  for (size_t i = kWizardImapHost; i < fields.size(); ++i)
    if (!Trimmed(fields[i].strText).empty()) return true;
  return false;
}

bool WizardHasServers(const std::vector<FormField>& fields) {
  return !Trimmed(fields[kWizardImapHost].strText).empty() &&
         !Trimmed(fields[kWizardSmtpHost].strText).empty();
}

void SuggestServers(std::vector<FormField>* fields) {
  std::string address = AddressOf((*fields)[kWizardEmail].strText);
  size_t at = address.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
  auto fill = [fields](int index, const std::string& text) {
    if (Trimmed((*fields)[index].strText).empty()) (*fields)[index].strText = Utf8ToWide(text);
  };
  if (!domain.empty()) {
    fill(kWizardImapHost, "imap." + domain);
    fill(kWizardSmtpHost, "smtp." + domain);
  }
  fill(kWizardImapPort, "993");
  fill(kWizardImapSecurity, "TLS");
  fill(kWizardSmtpPort, "465");
  fill(kWizardSmtpSecurity, "TLS");
  fill(kWizardUser, address);
}

bool ReadWizardServers(const std::vector<FormField>& fields, AccountServers* servers,
                       std::string* password, std::string* error) {
  if (!ReadServer(fields, kWizardImapHost, kWizardImapPort, kWizardImapSecurity, true,
                  &servers->imap, error) ||
      !ReadServer(fields, kWizardSmtpHost, kWizardSmtpPort, kWizardSmtpSecurity, false,
                  &servers->smtp, error))
    return false;
  servers->strUser = Trimmed(fields[kWizardUser].strText);
  if (servers->strUser.empty()) servers->strUser = AddressOf(fields[kWizardEmail].strText);
  *password = WideToUtf8(fields[kWizardPassword].strText);
  if (password->empty()) {
    *error = "the password is missing";
    return false;
  }
  std::string pin = Trimmed(fields[kWizardFingerprint].strText);
  if (!pin.empty() && !NormalizeFingerprint(pin, &servers->strTlsFingerprint)) {
    *error = "a SHA-256 fingerprint is 64 hexadecimal digits";
    return false;
  }
  return true;
}

bool CheckLogins(const AccountServers& servers, const std::string& password, int timeoutSeconds,
                 std::string* error) {
  MailError failure;
  {
    CImapConnection imap(timeoutSeconds);
    if (!imap.Open(servers, password, &failure)) {
      *error = failure.strText;
      return false;
    }
  }
  CSmtpConnection smtp(timeoutSeconds);
  if (!smtp.Open(servers, password, &failure)) {
    *error = failure.strText;
    return false;
  }
  return true;
}

HRESULT CreateServerAccount(CStoreDb& db, const std::wstring& name, const std::wstring& email,
                            const AccountServers& servers, const std::string& password,
                            std::string* error) {
  HRESULT hr = CreateMailAccount(db, name, email);
  if (FAILED(hr)) return hr;
  StoreInfo store;
  if (!FindStoreByName(db, WideToUtf8(name), &store)) return MAPI_E_NOT_FOUND;
  hr = SaveAccountServers(db, store.nId, servers);
  if (SUCCEEDED(hr) &&
      !SaveAccountSecret(SecretStoreKey(db.Path()), store.strName, password, error))
    hr = MAPI_E_DISK_ERROR;
  // Nothing of a half-made account stays.
  if (FAILED(hr)) DeleteStore(db, store.nId);
  return hr;
}
