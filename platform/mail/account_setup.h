// Setting up an e-mail account with servers: the servers a mail address suggests, the login
// checked on both servers before anything is kept, and the servers and password kept for an
// account just made (the store tool and the new-account wizard both use it).
#pragma once

#include <cstdint>
#include <string>

#include "platform/mail/account_servers.h"
#include "platform/mail/mail_error.h"
#include "platform/mapi/store_db.h"

constexpr int kLoginCheckSeconds = 10;

// The usual port of a server by its kind and security: 993/143 for IMAP, 465/587 for SMTP.
int UsualPort(bool imap, MailSecurity security);
// imap.DOMAIN and smtp.DOMAIN on their TLS ports, the address as the user name; false when the
// address has no domain ("me@", "me").
bool SuggestServers(const std::string& address, AccountServers* servers);

struct LoginCheck {
  MailError imap;
  MailError smtp;
  bool Passed() const { return imap.kind == MailFailure::None && smtp.kind == MailFailure::None; }
};
// Logs in to the IMAP and the SMTP server at once (two connections, each step bounded by
// timeoutSeconds) and logs out again.
LoginCheck CheckAccountLogins(const AccountServers& servers, const std::string& password,
                              int timeoutSeconds = kLoginCheckSeconds);

// Keeps the servers and the password of the account just made as storeId; when either cannot
// be kept the account is deleted again, so nothing half-made stays. False with a reason.
bool KeepAccountServers(CStoreDb& db, int64_t storeId, const std::string& account,
                        const AccountServers& servers, const std::string& password,
                        std::string* error);
