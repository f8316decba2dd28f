/*
 * Carries mail to one SMTP server over a single libetpan session. Open connects, secures the
 * stream, checks the certificate and logs in; after it succeeds, Send may be called for one
 * message after another. Failed turns libetpan's codes into a MailError, and its split between
 * Dropped and Refused tells the caller whether the connection can still be used. m_bOpen follows
 * the same split and decides whether a QUIT is sent at the end.
 */
#include "platform/mail/smtp_connection.h"

#include <libetpan/libetpan.h>

#include "platform/mail/stream_tls.h"

CSmtpConnection::CSmtpConnection(int timeoutSeconds) : m_nTimeout(timeoutSeconds) {}

// QUIT is sent only on a connection not known to be broken; the session is freed either way.
CSmtpConnection::~CSmtpConnection() {
  if (!m_pSmtp) return;
  if (m_bOpen) mailsmtp_quit(m_pSmtp);
  mailsmtp_free(m_pSmtp);
}

// Returns false in both cases, so callers can return its result directly. SendOutbox stops on
// Dropped but goes on to the next message after Refused, so the kind chosen here matters.
bool CSmtpConnection::Failed(int code, const std::string& what, MailError* error) {
  if (code == MAILSMTP_ERROR_STREAM) {
    m_bOpen = false;
    error->Set(MailFailure::Dropped, "the connection to " + m_strWhere + " broke (" + what + ")");
    return false;
  }
  // The server's last reply goes into the error text, without its trailing line ends.
  std::string said = m_pSmtp && m_pSmtp->response ? m_pSmtp->response : "";
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  error->Set(MailFailure::Refused,
             what + " refused by " + m_strWhere + (said.empty() ? "" : ": " + said));
  return false;
}

// Call it once per object and before any Send, which uses m_pSmtp without a null check.
bool CSmtpConnection::Open(const AccountServers& servers, const std::string& password,
                           MailError* error) {
  const MailServer& server = servers.smtp;
  m_strWhere = server.strHost + ":" + std::to_string(server.nPort);
  m_pSmtp = mailsmtp_new(0, nullptr);
  if (!m_pSmtp) {
    error->Set(MailFailure::Store, "out of memory");
    return false;
  }
  // Set before connecting, so that the timeout covers the connection attempt too.
  mailsmtp_set_timeout(m_pSmtp, m_nTimeout);
  // The callback takes a writable pointer, hence this copy with its own NUL. It must outlive both
  // possible handshakes, the immediate one and STARTTLS.
  std::vector<char> name(server.strHost.begin(), server.strHost.end());
  name.push_back('\0');
  uint16_t port = static_cast<uint16_t>(server.nPort);
  int r = server.security == MailSecurity::Tls
              ? mailsmtp_ssl_connect_with_callback(m_pSmtp, server.strHost.c_str(), port,
                                                   SetStreamServerName, name.data())
              : mailsmtp_socket_connect(m_pSmtp, server.strHost.c_str(), port);
  if (r != MAILSMTP_NO_ERROR) {
    error->Set(MailFailure::Unreachable, "cannot reach " + m_strWhere);
    return false;
  }
  m_bOpen = true;
  r = mailesmtp_ehlo(m_pSmtp);
  if (r != MAILSMTP_NO_ERROR) return Failed(r, "the greeting", error);
  if (server.security == MailSecurity::StartTls) {
    r = mailsmtp_socket_starttls_with_callback(m_pSmtp, SetStreamServerName, name.data());
    if (r != MAILSMTP_NO_ERROR) {
      // Ends here instead of carrying on in the clear.
      error->Set(MailFailure::Unreachable, m_strWhere + " offers no STARTTLS");
      return false;
    }
    // What the server offered before TLS no longer counts, and many servers offer a login only
    // now, so the capabilities are asked for again.
    r = mailesmtp_ehlo(m_pSmtp);
    if (r != MAILSMTP_NO_ERROR) return Failed(r, "the greeting", error);
  }
  // This must stay ahead of the login: the password may go out only after the certificate has
  // passed.
  if (!CheckStreamCertificate(m_pSmtp->stream, server, servers, error)) return false;
  // PLAIN is preferred when the server offers both.
  const char* mechanism = (m_pSmtp->auth & MAILSMTP_AUTH_PLAIN)   ? "PLAIN"
                          : (m_pSmtp->auth & MAILSMTP_AUTH_LOGIN) ? "LOGIN"
                                                                  : nullptr;
  if (!mechanism) {
    error->Set(MailFailure::Refused, m_strWhere + " offers no login by password");
    return false;
  }
  r = mailesmtp_auth_sasl(m_pSmtp, mechanism, server.strHost.c_str(), nullptr, nullptr,
                          servers.strUser.c_str(), servers.strUser.c_str(), password.c_str(),
                          nullptr);
  // A broken stream is reported as Dropped; any other failure at this step counts as a wrong
  // login.
  if (r != MAILSMTP_NO_ERROR) {
    if (r == MAILSMTP_ERROR_STREAM) return Failed(r, "the login", error);
    error->Set(MailFailure::Login, "wrong user name or password for " + m_strWhere);
    return false;
  }
  return true;
}

bool CSmtpConnection::Send(const std::string& from, const std::vector<std::string>& recipients,
                           const std::string& message, MailError* error) {
  if (SendOnce(from, recipients, message, error)) return true;
  // A refused message leaves the transaction open: it is reset for the next one.
  if (error->kind == MailFailure::Refused && mailsmtp_reset(m_pSmtp) == MAILSMTP_ERROR_STREAM)
    m_bOpen = false;
  return false;
}

// The order is fixed by SMTP: sender, recipients, DATA, then the text.
bool CSmtpConnection::SendOnce(const std::string& from, const std::vector<std::string>& recipients,
                               const std::string& message, MailError* error) {
  int r = mailsmtp_mail(m_pSmtp, from.c_str());
  if (r != MAILSMTP_NO_ERROR) return Failed(r, "the sender " + from, error);
  // One refused recipient ends the attempt before DATA, so the message reaches none of the others
  // either.
  for (const std::string& to : recipients) {
    r = mailsmtp_rcpt(m_pSmtp, to.c_str());
    if (r != MAILSMTP_NO_ERROR) return Failed(r, "the recipient " + to, error);
  }
  // Waits for the server's go-ahead before the message itself is sent.
  r = mailsmtp_data(m_pSmtp);
  if (r != MAILSMTP_NO_ERROR) return Failed(r, "the message", error);
  r = mailsmtp_data_message(m_pSmtp, message.data(), message.size());
  if (r != MAILSMTP_NO_ERROR) return Failed(r, "the message", error);
  return true;
}
