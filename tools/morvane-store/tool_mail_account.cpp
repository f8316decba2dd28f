// E-mail accounts with real servers: adding one with its IMAP and SMTP servers and its
// password, and showing the servers (never the password).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/mail/account_secret.h"
#include "platform/mail/account_servers.h"
#include "platform/mail/account_setup.h"
#include "platform/mail/account_sync.h"
#include "platform/mail/mail_store.h"
#include "platform/mapi/text.h"
#include "tools/morvane-store/tool_commands.h"

namespace {
// Bounds the whole password file, not just its first line.
constexpr size_t kMaxPasswordBytes = 4096;

const char kServerUsage[] =
    "add-account NAME --email ADDR --imap imaps://HOST[:PORT] --smtp smtps://HOST[:PORT]"
    " [--starttls] [--user USER] --password-file FILE [--tls-ca FILE | --tls-fingerprint SHA256]";

// The first line of the file, without its line end.
bool ReadPassword(const std::string& path, std::string* password, std::string* error) {
  // Opened as binary so that the bytes arrive unchanged. Blanks within the first line stay part of
  // the password; only the line end is dropped.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the password file " + path;
    return false;
  }
  // One byte more than allowed is asked for: a file of 4096 bytes fits, while a longer one fills
  // all 4097 and is refused instead of being cut silently.
  std::string text(kMaxPasswordBytes + 1, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxPasswordBytes) {
    *error = "the password file is too long: " + path;
    return false;
  }
  // Either character ends the line, so "abc\r\n" and "abc\n" both give "abc". With no line end the
  // result is npos and the whole text is taken. A file that starts with an empty line counts as
  // holding no password.
  size_t end = text.find_first_of("\r\n");
  *password = text.substr(0, end);
  if (password->empty()) {
    *error = "the password file holds no password: " + path;
    return false;
  }
  return true;
}

// Gives an empty string when the path cannot be resolved, for instance because the file does not
// exist. Links are resolved as well.
std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ServerJson(const MailServer& server) {
  return "{\"host\": " + JsonText(server.strHost) + ", \"port\": " + std::to_string(server.nPort) +
         ", \"security\": \"" + SecurityName(server.security) + "\"}";
}
}  // namespace

// True as soon as one of the server options is given, even --starttls alone. An incomplete set is
// then answered with the usage text by AddServerAccount.
bool CTool::WantsServers(const Command& c) {
  for (const char* flag :
       {"--imap", "--smtp", "--user", "--password-file", "--tls-ca", "--tls-fingerprint"})
    if (c.HasValue(flag)) return true;
  return c.Has("--starttls");
}

// Needs the account name as the second word of the command. All options, the CA file and the
// password are checked before AddAccount, so a mistake in them leaves the store untouched.
int CTool::AddServerAccount(const Command& c) {
  const std::string& name = c.words[1];
  if (!c.HasValue("--imap") || !c.HasValue("--smtp") || !c.HasValue("--password-file"))
    return Usage(kServerUsage);
  if (c.HasValue("--tls-ca") && c.HasValue("--tls-fingerprint"))
    return Usage("--tls-ca and --tls-fingerprint do not go together");
  AccountServers servers;
  std::string error;
  if (!ParseServerUrl(c.Value("--imap"), true, c.Has("--starttls"), &servers.imap, &error) ||
      !ParseServerUrl(c.Value("--smtp"), false, c.Has("--starttls"), &servers.smtp, &error))
    return Usage(error);
  if (c.Has("--starttls") && servers.imap.security == MailSecurity::Tls &&
      servers.smtp.security == MailSecurity::Tls)
    return Usage("--starttls goes with imap:// or smtp://");
  std::string senderName, address;
  SplitSender(c.Value("--email"), &senderName, &address);
  // Without --user the login name is the bare address, split from any display name given in
  // --email.
  servers.strUser = c.HasValue("--user") ? c.Value("--user") : address;
  if (servers.strUser.empty()) return Usage("the user name is empty");
  if (c.HasValue("--tls-ca")) {
    // Kept as an absolute path, so that it still leads to the file when a later command runs in
    // another directory. Resolving does not prove the file readable, hence the trial opening.
    servers.strTlsCa = AbsolutePath(c.Value("--tls-ca"));
    if (servers.strTlsCa.empty() || !std::ifstream(servers.strTlsCa))
      return Fail("cannot read the CA file " + c.Value("--tls-ca"));
  }
  if (c.HasValue("--tls-fingerprint") &&
      !NormalizeFingerprint(c.Value("--tls-fingerprint"), &servers.strTlsFingerprint))
    return Usage("a SHA-256 fingerprint is 64 hexadecimal digits: " + c.Value("--tls-fingerprint"));
  // Read as the last check, shortly before the account is made.
  std::string password;
  if (!ReadPassword(c.Value("--password-file"), &password, &error)) return Fail(error);

  int code = AddAccount(name, c.Value("--email"));
  if (code != kExitOk) return code;
  // AddAccount returns only an exit code, so the new store is looked up by name to get the id its
  // servers are kept under.
  StoreInfo store;
  if (!FindStoreByName(*m_db, name, &store)) return Fail("cannot add the account");
  // Nothing of a half-made account stays behind.
  if (!KeepAccountServers(*m_db, store.nId, name, servers, password, &error)) return Fail(error);
  return kExitOk;
}

// The text begins with a comma, so it can only be appended to a JSON object that already has a
// member. An account without servers adds nothing. The CA file and the fingerprint appear only
// when set.
std::string CTool::ServersJson(int64_t storeId) {
  AccountServers servers;
  if (!LoadAccountServers(*m_db, storeId, &servers)) return "";
  std::string json = ", \"imap\": " + ServerJson(servers.imap) +
                     ", \"smtp\": " + ServerJson(servers.smtp) +
                     ", \"user\": " + JsonText(servers.strUser);
  if (!servers.strTlsCa.empty()) json += ", \"tls_ca\": " + JsonText(servers.strTlsCa);
  if (!servers.strTlsFingerprint.empty())
    json += ", \"tls_fingerprint\": " + JsonText(servers.strTlsFingerprint);
  return json;
}

// The key is derived from the path of the open store, so it changes when the store is opened under
// another path.
std::string CTool::SecretKeyPath() {
  return SecretStoreKey(m_db->Path());
}

// One Send/Receive: against the servers of an account that has them, else the local exchange
// of the Outbox and the mail queued for the account.
int CTool::Sync(const std::string& name) {
  StoreInfo store;
  if (!FindAccount(name, &store)) return kExitFailure;
  AccountSyncResult result;
  bool ok = true;
  if (AccountHasServers(*m_db, store.nId)) {
    ok = SyncServerAccount(*m_db, store, &result);
  } else {
    // The local exchange returns only a status, so its counts come from the folders. On success,
    // all that was in the Outbox before counts as sent, and the growth of the Inbox counts as
    // received: 10 before and 13 after give 3.
    long long outbox = CountMessages(*m_db, FolderOfRole(*m_db, store.nId, kRoleOutbox), false);
    long long inbox = CountMessages(*m_db, FolderOfRole(*m_db, store.nId, kRoleInbox), false);
    HRESULT hr = SyncAccount(*m_db, Utf8ToWide(name));
    ok = SUCCEEDED(hr);
    if (ok) {
      result.nSent = outbox;
      result.counts.nMessagesIn =
          CountMessages(*m_db, FolderOfRole(*m_db, store.nId, kRoleInbox), false) - inbox;
    } else {
      result.error.Set(MailFailure::Store, "the message store cannot keep the mail");
    }
  }
  // Both kinds of exchange fill the same result, so they share the output below. The local one
  // sets only the received and sent counts and leaves the others at their defaults.
  const SyncCounts& n = result.counts;
  if (m_bJson) {
    std::printf(
        "{\"account\": %s, \"messages_in\": %lld, \"flags_changed\": %lld, \"messages_removed\":"
        " %lld, \"folders_made\": %lld, \"folders_removed\": %lld, \"messages_sent\": %lld,"
        " \"errors\": [%s]}\n",
        JsonText(name).c_str(), n.nMessagesIn, n.nFlagsChanged, n.nMessagesRemoved, n.nFoldersMade,
        n.nFoldersRemoved, result.nSent, ok ? "" : JsonText(result.error.strText).c_str());
  } else {
    std::printf("%s: %lld in, %lld flags changed, %lld removed, %lld sent\n", name.c_str(),
                n.nMessagesIn, n.nFlagsChanged, n.nMessagesRemoved, result.nSent);
  }
  // The counts are printed even after a failure, and the error follows here. In JSON the error
  // text stands in the errors list as well.
  return ok ? kExitOk : Fail(name + ": " + result.error.strText);
}
