/*
 * Turns server URLs into MailServer values and back, brings certificate fingerprints into one
 * spelling, and keeps an account's two servers as one row of mail_servers. Parsing settles
 * security and default port from the scheme, lets an explicit port override the default, and fills
 * the caller's struct after the checks have passed. Saving runs as a write transaction and loading
 * holds the store's mutex; both rely on the numbers of MailSecurity as the stored form.
 */
#include "platform/mail/account_servers.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>

namespace {
bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// HOST[:PORT] or [IPv6][:PORT]; false when the port is no number of 1 to 65535.
bool SplitHostPort(const std::string& rest, std::string* host, int* port) {
  std::string portText;
  if (!rest.empty() && rest[0] == '[') {
    // The brackets keep an IPv6 address's own colons apart from the port's: "[::1]:993" has its
    // ']' at index 4, so the host is "::1" and the port text "993".
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    *host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return false;
      portText = rest.substr(close + 2);
      if (portText.empty()) return false;
    }
  } else {
    // Without a colon rfind gives npos, and substr(0, npos) takes the whole text as the host.
    size_t colon = rest.rfind(':');
    *host = rest.substr(0, colon);
    if (colon != std::string::npos) {
      portText = rest.substr(colon + 1);
      if (portText.empty()) return false;
    }
  }
  if (host->empty()) return false;
  for (char c : *host)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '@') return false;
  // With no port given, *port keeps the caller's value, which ParseServerUrl has set to the
  // scheme's default.
  if (!portText.empty()) {
    // At most five digits keep atoi within an int; 70000 still gets through here and fails the
    // range check.
    if (!IsDigits(portText) || portText.size() > 5) return false;
    *port = std::atoi(portText.c_str());
    if (*port < 1 || *port > 65535) return false;
  }
  return true;
}
}  // namespace

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr addr{};
  return inet_pton(AF_INET, host.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

const char* SecurityName(MailSecurity security) {
  switch (security) {
    case MailSecurity::Tls:
      return "tls";
    case MailSecurity::StartTls:
      return "starttls";
    case MailSecurity::Plain:
      return "plain";
  }
  return "tls";
}

bool ParseServerUrl(const std::string& url, bool imap, bool startTls, MailServer* server,
                    std::string* error) {
  const std::string secure = imap ? "imaps://" : "smtps://";
  const std::string clear = imap ? "imap://" : "smtp://";
  std::string rest;
  MailServer parsed;
  if (url.compare(0, secure.size(), secure) == 0) {
    rest = url.substr(secure.size());
    parsed.security = MailSecurity::Tls;
    parsed.nPort = imap ? 993 : 465;
  } else if (url.compare(0, clear.size(), clear) == 0) {
    rest = url.substr(clear.size());
    parsed.security = startTls ? MailSecurity::StartTls : MailSecurity::Plain;
    parsed.nPort = imap ? 143 : 587;
  } else {
    *error = "the server is given as " + secure + "HOST[:PORT] or " + clear + "HOST[:PORT]: " + url;
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (!SplitHostPort(rest, &parsed.strHost, &parsed.nPort)) {
    *error = "no host and port in " + url;
    return false;
  }
  if (parsed.security == MailSecurity::Plain && !IsLoopbackHost(parsed.strHost)) {
    // The password would cross the network in the clear.
    *error = "a connection without TLS is only for this computer; use " + secure +
             " or --starttls: " + url;
    return false;
  }
  *server = parsed;
  return true;
}

std::string ServerUrl(const MailServer& server, bool imap) {
  // STARTTLS and plain share a scheme, so the URL does not tell them apart; whoever parses it
  // again must supply startTls separately.
  std::string scheme =
      server.security == MailSecurity::Tls ? (imap ? "imaps" : "smtps") : (imap ? "imap" : "smtp");
  bool v6 = server.strHost.find(':') != std::string::npos;
  std::string host = v6 ? "[" + server.strHost + "]" : server.strHost;
  return scheme + "://" + host + ":" + std::to_string(server.nPort);
}

bool NormalizeFingerprint(const std::string& text, std::string* normalized) {
  std::string hex;
  for (char c : text) {
    if (c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // 32 bytes make 64 hexadecimal digits. The caller's string is left untouched until this check
  // has passed.
  if (hex.size() != 64) return false;
  normalized->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (i) *normalized += ':';
    *normalized += hex.substr(i, 2);
  }
  return true;
}

HRESULT SaveAccountServers(CStoreDb& db, int64_t storeId, const AccountServers& servers) {
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    // The security is stored as the enum's number, so renumbering MailSecurity would change the
    // meaning of rows already written.
    CStatement stmt = db.Prepare(
        "INSERT OR REPLACE INTO mail_servers(store_id, imap_host, imap_port, imap_security,"
        " smtp_host, smtp_port, smtp_security, user_name, tls_ca, tls_fingerprint)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    stmt.Bind(1, storeId)
        .Bind(2, servers.imap.strHost)
        .Bind(3, servers.imap.nPort)
        .Bind(4, static_cast<int64_t>(servers.imap.security))
        .Bind(5, servers.smtp.strHost)
        .Bind(6, servers.smtp.nPort)
        .Bind(7, static_cast<int64_t>(servers.smtp.security))
        .Bind(8, servers.strUser)
        .Bind(9, servers.strTlsCa)
        .Bind(10, servers.strTlsFingerprint);
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
}

bool LoadAccountServers(CStoreDb& db, int64_t storeId, AccountServers* servers) {
  // Held until the last column is read, since the values come from the statement's current row.
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT imap_host, imap_port, imap_security, smtp_host, smtp_port, smtp_security,"
      " user_name, coalesce(tls_ca, ''), coalesce(tls_fingerprint, '') FROM mail_servers"
      " WHERE store_id = ?");
  stmt.Bind(1, storeId);
  if (stmt.Step() != SQLITE_ROW) return false;
  // Numbers other than 1 and 2 read as TLS, so an unknown value never leads to an unencrypted
  // connection.
  auto security = [](int64_t value) {
    return value == 1   ? MailSecurity::StartTls
           : value == 2 ? MailSecurity::Plain
                        : MailSecurity::Tls;
  };
  servers->imap = {stmt.Text(0), static_cast<int>(stmt.Int(1)), security(stmt.Int(2))};
  servers->smtp = {stmt.Text(3), static_cast<int>(stmt.Int(4)), security(stmt.Int(5))};
  servers->strUser = stmt.Text(6);
  servers->strTlsCa = stmt.Text(7);
  servers->strTlsFingerprint = stmt.Text(8);
  return true;
}
