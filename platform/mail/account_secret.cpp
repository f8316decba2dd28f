#include "platform/mail/account_secret.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/sys/paths.h"

namespace {
const SecretSchema kSchema = {"org.morvane.MailAccount",
                              SECRET_SCHEMA_NONE,
                              {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};
constexpr int kBusTimeoutMs = 1000;

// A Secret Service is used only when one already owns its name on a session bus: asking an
// absent bus would try to start one.
bool SecretServiceAnswers() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_object_unref(connection);
  return owned;
}

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool Unhex(const std::string& hex, std::string* text) {
  if (hex.size() % 2) return false;
  text->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    long value = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    *text += static_cast<char>(value);
  }
  return true;
}

std::string SecretsFile() {
  return PlatformConfigDir() + "/mail-secrets";
}

struct Entry {
  std::string strStore, strAccount, strSecret;
};

std::vector<Entry> ReadEntries() {
  std::vector<Entry> entries;
  std::ifstream in(SecretsFile());
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string store, account, secret;
    Entry entry;
    if (std::getline(fields, store, '\t') && std::getline(fields, account, '\t') &&
        std::getline(fields, secret) && Unhex(store, &entry.strStore) &&
        Unhex(account, &entry.strAccount) && Unhex(secret, &entry.strSecret))
      entries.push_back(entry);
  }
  return entries;
}

// The whole file anew, made 0600 before a byte is written, then put in place at once.
bool WriteEntries(const std::vector<Entry>& entries, std::string* error) {
  std::string dir = PlatformConfigDir();
  if (!MakeDirectories(dir, 0700)) {
    *error = "cannot make the folder " + dir;
    return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077))
    chmod(dir.c_str(), 0700);
  std::string path = SecretsFile();
  std::string temp = path + ".new";
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temp;
    return false;
  }
  std::string text;
  for (const Entry& e : entries)
    text += Hex(e.strStore) + "\t" + Hex(e.strAccount) + "\t" + Hex(e.strSecret) + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
}  // namespace

std::string SecretStoreKey(const std::string& storePath) {
  char resolved[PATH_MAX];
  return realpath(storePath.c_str(), resolved) ? std::string(resolved) : storePath;
}

SecretPlace AccountSecretPlace() {
  return SecretServiceAnswers() ? SecretPlace::SecretService : SecretPlace::File;
}

bool SaveAccountSecret(const std::string& storePath, const std::string& account,
                       const std::string& secret, std::string* error) {
  if (AccountSecretPlace() == SecretPlace::SecretService) {
    GError* failure = nullptr;
    std::string label = "Morvane mail account " + account;
    gboolean ok = secret_password_store_sync(
        &kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &failure,
        "store", storePath.c_str(), "account", account.c_str(), nullptr);
    if (ok) return true;
    *error = std::string("the keyring refused the password: ") +
             (failure ? failure->message : "no reason given");
    g_clear_error(&failure);
    return false;
  }
  std::vector<Entry> entries;
  for (const Entry& e : ReadEntries())
    if (e.strStore != storePath || e.strAccount != account) entries.push_back(e);
  entries.push_back({storePath, account, secret});
  return WriteEntries(entries, error);
}

bool LoadAccountSecret(const std::string& storePath, const std::string& account,
                       std::string* secret) {
  if (AccountSecretPlace() == SecretPlace::SecretService) {
    GError* failure = nullptr;
    gchar* found =
        secret_password_lookup_sync(&kSchema, nullptr, &failure, "store", storePath.c_str(),
                                    "account", account.c_str(), nullptr);
    g_clear_error(&failure);
    if (!found) return false;
    *secret = found;
    secret_password_free(found);
    return true;
  }
  for (const Entry& e : ReadEntries()) {
    if (e.strStore == storePath && e.strAccount == account) {
      *secret = e.strSecret;
      return true;
    }
  }
  return false;
}

void ForgetAccountSecret(const std::string& storePath, const std::string& account) {
  if (AccountSecretPlace() == SecretPlace::SecretService) {
    GError* failure = nullptr;
    secret_password_clear_sync(&kSchema, nullptr, &failure, "store", storePath.c_str(), "account",
                               account.c_str(), nullptr);
    g_clear_error(&failure);
    return;
  }
  std::vector<Entry> all = ReadEntries(), kept;
  for (const Entry& e : all)
    if (e.strStore != storePath || e.strAccount != account) kept.push_back(e);
  std::string error;
  if (kept.size() != all.size()) WriteEntries(kept, &error);
}
