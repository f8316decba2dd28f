// One submission to an account's SMTP server through libetpan: connected and secured as its
// IMAP connection is (TLS or STARTTLS, the certificate checked), AUTH with the account's
// login, then each message with its envelope.
#pragma once

#include <string>
#include <vector>

#include "platform/mail/account_servers.h"
#include "platform/mail/mail_error.h"

struct mailsmtp;

class CSmtpConnection {
 public:
  explicit CSmtpConnection(int timeoutSeconds = 10);
  ~CSmtpConnection();
  CSmtpConnection(const CSmtpConnection&) = delete;
  CSmtpConnection& operator=(const CSmtpConnection&) = delete;

  bool Open(const AccountServers& servers, const std::string& password, MailError* error);
  // Refused (kind Refused) with the server's words, naming a refused recipient.
  bool Send(const std::string& from, const std::vector<std::string>& recipients,
            const std::string& message, MailError* error);

 private:
  bool SendOnce(const std::string& from, const std::vector<std::string>& recipients,
                const std::string& message, MailError* error);
  bool Failed(int code, const std::string& what, MailError* error);

  mailsmtp* m_pSmtp = nullptr;
  int m_nTimeout;
  bool m_bOpen = false;
  std::string m_strWhere;
};
