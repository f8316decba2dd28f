// An e-mail account's servers: where its IMAP mailbox and its SMTP submission server are, how
// the connection is secured and whom it logs in as. Kept in the store beside the account;
// the password is kept apart (account_secret.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/mapi/store_db.h"

enum class MailSecurity { Tls = 0, StartTls = 1, Plain = 2 };

struct MailServer {
  std::string strHost;
  int nPort = 0;
  MailSecurity security = MailSecurity::Tls;
};

struct AccountServers {
  MailServer imap;
  MailServer smtp;
  std::string strUser;
  std::string strTlsCa;           // a CA file trusted for this account beside the system's
  std::string strTlsFingerprint;  // a pinned SHA-256 certificate fingerprint, "AB:CD:..."
};

// "imaps://HOST[:PORT]" (TLS, 993), "imap://HOST[:PORT]" (STARTTLS with startTls, 143, else
// plain, which only a loopback host may use); the same for "smtps" (465) and "smtp" (587).
// startTls is ignored for the TLS schemes. False with a reason.
bool ParseServerUrl(const std::string& url, bool imap, bool startTls, MailServer* server,
                    std::string* error);
std::string ServerUrl(const MailServer& server, bool imap);
bool IsLoopbackHost(const std::string& host);
const char* SecurityName(MailSecurity security);
// A SHA-256 fingerprint in hexadecimal, with or without colons, in the form "AB:CD:..."; false
// when it is not 32 bytes of hexadecimal.
bool NormalizeFingerprint(const std::string& text, std::string* normalized);

// The account's servers are kept or replaced inside one write of the store.
HRESULT SaveAccountServers(CStoreDb& db, int64_t storeId, const AccountServers& servers);
// False when the account has no servers (a local account, as the platform's own).
bool LoadAccountServers(CStoreDb& db, int64_t storeId, AccountServers* servers);
