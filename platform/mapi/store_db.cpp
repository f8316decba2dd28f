#include "platform/mapi/store_db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/mapi/message_prefetch.h"
#include "platform/mapi/notify_hub.h"
#include "platform/mapi/store_rows.h"
#include "platform/mapi/text.h"
#include "platform/mapi/wal_checkpointer.h"
#include "platform/sys/debug.h"
#include "platform/sys/filetime.h"
#include "platform/sys/options.h"
#include "platform/sys/paths.h"

namespace {
constexpr int kApplicationId = 0x4D52564E;  // "MRVN": this file is a Morvane message store
constexpr int kSchemaVersion = 8;
constexpr int kBusyTimeoutMs = 15000;
constexpr int64_t kChangeLogKeep = 10LL * 60 * 10000000;  // ten minutes of FILETIME
constexpr off_t kBellTruncateSize = 4096;
// SQLite's own threshold for a checkpoint, in pages of the write-ahead log.
constexpr int kCheckpointPages = 1000;

std::mutex g_registryLock;
std::map<std::string, std::weak_ptr<CStoreDb>>& Registry() {
  static auto* registry = new std::map<std::string, std::weak_ptr<CStoreDb>>;
  return *registry;
}

std::mutex g_pathLock;
std::string g_strStorePath;

thread_local std::string t_strLastError;

bool MakeParentDirs(const std::string& path) {
  size_t pos = 0;
  while ((pos = path.find('/', pos + 1)) != std::string::npos) {
    std::string dir = path.substr(0, pos);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Takes group and other permissions off a file of this user; others' files stay as they are.
void MakePrivate(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return;
  if ((st.st_mode & 077) != 0) chmod(path.c_str(), st.st_mode & 0700);
}

const char* const kSchemaV1[] = {
    "CREATE TABLE stores(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT,"
    " platform INTEGER NOT NULL DEFAULT 0, is_default INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE folders(id INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER NOT NULL,"
    " parent_id INTEGER, name TEXT NOT NULL, folder_type INTEGER NOT NULL,"
    " role INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX folders_parent ON folders(parent_id)",
    "CREATE INDEX folders_store_role ON folders(store_id, role)",
    "CREATE TABLE messages(id INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER NOT NULL,"
    " folder_id INTEGER NOT NULL, flags INTEGER NOT NULL DEFAULT 0, status INTEGER,"
    " sender_name TEXT, sender_addr TEXT, subject TEXT, class TEXT, delivery_time INTEGER,"
    " mod_time INTEGER NOT NULL, creation_time INTEGER NOT NULL, size INTEGER,"
    " sim_index INTEGER, body TEXT, display_to TEXT)",
    "CREATE INDEX messages_folder ON messages(folder_id)",
    "CREATE TABLE message_props(message_id INTEGER NOT NULL, tag INTEGER NOT NULL, value,"
    " PRIMARY KEY(message_id, tag)) WITHOUT ROWID",
    "CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL,"
    " event INTEGER NOT NULL, obj_type INTEGER NOT NULL, store_id INTEGER NOT NULL,"
    " obj BLOB, parent BLOB, old_obj BLOB, old_parent BLOB)",
    "CREATE TABLE sim_card(id INTEGER PRIMARY KEY CHECK(id = 1), capacity INTEGER NOT NULL,"
    " present INTEGER NOT NULL)",
    "INSERT INTO sim_card(id, capacity, present) VALUES(1, 20, 1)",
    "CREATE TABLE sim_messages(slot INTEGER PRIMARY KEY, address TEXT, address_type INTEGER,"
    " num_plan INTEGER, receive_time TEXT, header BLOB, text TEXT)",
    "CREATE TABLE mail_queue(id INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER NOT NULL,"
    " sender_name TEXT, sender_addr TEXT, subject TEXT, body TEXT, delivery_time INTEGER)",
};

// Schema steps from each version to the next; index 0 moves version 1 to 2. New stores are
// made at version 1 and take every step.
const std::vector<std::vector<const char*>>& Migrations() {
  static const std::vector<std::vector<const char*>> steps = {
      // 2: an index per sort key of the message list within a folder, in the order the
      // contents table sorts (texts without regard to ASCII case, ties by message id), so a
      // sorted folder hands out its first rows without reading the rest.
      {
          "CREATE INDEX messages_folder_class ON messages(folder_id, class COLLATE NOCASE)",
          "CREATE INDEX messages_folder_sender ON messages(folder_id, sender_name COLLATE NOCASE)",
          "CREATE INDEX messages_folder_time ON messages(folder_id, delivery_time)",
          "CREATE INDEX messages_folder_subject ON messages(folder_id, subject COLLATE NOCASE)",
          // Old change-log rows go by their time without reading the whole log.
          "CREATE INDEX changes_time ON changes(time)",
      },
      // 3: each folder counts its messages and its unread ones, kept by triggers in the
      // transaction of every change, so counting a large folder reads one row.
      {
          "ALTER TABLE folders ADD COLUMN message_count INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE folders ADD COLUMN unread_count INTEGER NOT NULL DEFAULT 0",
          "UPDATE folders SET"
          " message_count = (SELECT count(*) FROM messages WHERE folder_id = folders.id),"
          " unread_count = (SELECT count(*) FROM messages WHERE folder_id = folders.id"
          " AND (flags & 1) = 0)",
          "CREATE TRIGGER messages_counted_in AFTER INSERT ON messages BEGIN"
          " UPDATE folders SET message_count = message_count + 1,"
          " unread_count = unread_count + ((NEW.flags & 1) = 0) WHERE id = NEW.folder_id; END",
          "CREATE TRIGGER messages_counted_out AFTER DELETE ON messages BEGIN"
          " UPDATE folders SET message_count = message_count - 1,"
          " unread_count = unread_count - ((OLD.flags & 1) = 0) WHERE id = OLD.folder_id; END",
          "CREATE TRIGGER messages_counted_again AFTER UPDATE OF folder_id, flags ON messages"
          " WHEN OLD.folder_id != NEW.folder_id OR (OLD.flags & 1) != (NEW.flags & 1) BEGIN"
          " UPDATE folders SET message_count = message_count - 1,"
          " unread_count = unread_count - ((OLD.flags & 1) = 0) WHERE id = OLD.folder_id;"
          " UPDATE folders SET message_count = message_count + 1,"
          " unread_count = unread_count + ((NEW.flags & 1) = 0) WHERE id = NEW.folder_id; END",
      },
      // 4: an e-mail account's IMAP and SMTP servers (never its password, which the mail
      // service keeps apart); they go with the account.
      {
          "CREATE TABLE mail_servers(store_id INTEGER PRIMARY KEY, imap_host TEXT NOT NULL,"
          " imap_port INTEGER NOT NULL, imap_security INTEGER NOT NULL, smtp_host TEXT NOT NULL,"
          " smtp_port INTEGER NOT NULL, smtp_security INTEGER NOT NULL,"
          " user_name TEXT NOT NULL, tls_ca TEXT, tls_fingerprint TEXT)",
          "CREATE TRIGGER mail_servers_go_with_store AFTER DELETE ON stores BEGIN"
          " DELETE FROM mail_servers WHERE store_id = OLD.id; END",
      },
      // 5: where each folder and message of an account lives on its IMAP server: the mailbox
      // with its UIDVALIDITY and the highest mod-sequence seen, each message's UID and the
      // \Seen flag the server last had. They go with the folder or message.
      {
          "CREATE TABLE imap_folders(folder_id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL,"
          " mailbox TEXT NOT NULL, uidvalidity INTEGER NOT NULL DEFAULT 0,"
          " highest_modseq INTEGER NOT NULL DEFAULT 0)",
          "CREATE UNIQUE INDEX imap_folders_mailbox ON imap_folders(store_id, mailbox)",
          "CREATE TABLE imap_messages(message_id INTEGER PRIMARY KEY, folder_id INTEGER NOT NULL,"
          " uid INTEGER NOT NULL, seen INTEGER NOT NULL DEFAULT 0)",
          "CREATE UNIQUE INDEX imap_messages_uid ON imap_messages(folder_id, uid)",
          "CREATE TRIGGER imap_messages_go_with_message AFTER DELETE ON messages BEGIN"
          " DELETE FROM imap_messages WHERE message_id = OLD.id; END",
          "CREATE TRIGGER imap_folders_go_with_folder AFTER DELETE ON folders BEGIN"
          " DELETE FROM imap_folders WHERE folder_id = OLD.id;"
          " DELETE FROM imap_messages WHERE folder_id = OLD.id; END",
      },
      // 6: a message of an IMAP mailbox that the user deleted leaves its UID behind until the
      // next sync has removed it on the server too. The mail service forgets a message's place
      // itself before it deletes what the server no longer has.
      {
          "CREATE TABLE imap_removed(folder_id INTEGER NOT NULL, uid INTEGER NOT NULL,"
          " PRIMARY KEY(folder_id, uid)) WITHOUT ROWID",
          "DROP TRIGGER imap_messages_go_with_message",
          "CREATE TRIGGER imap_messages_go_with_message AFTER DELETE ON messages BEGIN"
          " INSERT OR IGNORE INTO imap_removed(folder_id, uid)"
          " SELECT folder_id, uid FROM imap_messages WHERE message_id = OLD.id;"
          " DELETE FROM imap_messages WHERE message_id = OLD.id; END",
          "DROP TRIGGER imap_folders_go_with_folder",
          "CREATE TRIGGER imap_folders_go_with_folder AFTER DELETE ON folders BEGIN"
          " DELETE FROM imap_folders WHERE folder_id = OLD.id;"
          " DELETE FROM imap_messages WHERE folder_id = OLD.id;"
          " DELETE FROM imap_removed WHERE folder_id = OLD.id; END",
      },
      // 7: old change-log rows go in the order of their sequence numbers, which is the order
      // of their times: one index less to write with every change.
      {
          "DROP INDEX IF EXISTS changes_time",
      },
      // 8: a folder of the user's own that stood for a mailbox leaves the mailbox's name behind
      // when deleted, until the next sync has deleted the mailbox too; the names go with the
      // account.
      {
          "CREATE TABLE imap_removed_mailboxes(store_id INTEGER NOT NULL, mailbox TEXT NOT NULL,"
          " PRIMARY KEY(store_id, mailbox)) WITHOUT ROWID",
          "DROP TRIGGER imap_folders_go_with_folder",
          "CREATE TRIGGER imap_folders_go_with_folder AFTER DELETE ON folders BEGIN"
          " INSERT OR IGNORE INTO imap_removed_mailboxes(store_id, mailbox)"
          " SELECT store_id, mailbox FROM imap_folders WHERE folder_id = OLD.id AND OLD.role = 0;"
          " DELETE FROM imap_folders WHERE folder_id = OLD.id;"
          " DELETE FROM imap_messages WHERE folder_id = OLD.id;"
          " DELETE FROM imap_removed WHERE folder_id = OLD.id; END",
          "DROP TRIGGER mail_servers_go_with_store",
          "CREATE TRIGGER mail_servers_go_with_store AFTER DELETE ON stores BEGIN"
          " DELETE FROM mail_servers WHERE store_id = OLD.id;"
          " DELETE FROM imap_removed_mailboxes WHERE store_id = OLD.id; END",
      },
  };
  return steps;
}
// The tables a store of the current version has: those its schema and every step make, read
// once from a store made in memory.
const std::vector<std::string>& StoreTables() {
  static const std::vector<std::string> tables = [] {
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
      bool made = true;
      for (const char* sql : kSchemaV1)
        made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
      for (const auto& step : Migrations())
        for (const char* sql : step)
          made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
      sqlite3_stmt* stmt = nullptr;
      if (made && sqlite3_prepare_v2(db,
                                     "SELECT name FROM sqlite_master WHERE type = 'table' AND"
                                     " name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                                     -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
          names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return names;
  }();
  return tables;
}
}  // namespace

int64_t FileTimeNow() {
  using namespace std::chrono;
  int64_t unix100ns =
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return unix100ns + static_cast<int64_t>(kUnixEpochTicks);
}

void SetLastStoreError(const std::string& text) {
  t_strLastError = text;
}

const char* PlatformGetLastStoreError() {
  return t_strLastError.c_str();
}

void PlatformSetStorePath(const char* utf8Path) {
  std::lock_guard<std::mutex> lock(g_pathLock);
  g_strStorePath = utf8Path ? utf8Path : "";
}

std::string ResolveStorePath() {
  {
    std::lock_guard<std::mutex> lock(g_pathLock);
    if (!g_strStorePath.empty()) return g_strStorePath;
  }
  if (!GetPlatformOptions().storePath.empty()) return GetPlatformOptions().storePath;
  std::string dir = PlatformDataDir();
  return (dir.empty() ? std::string("./.local/share/morvane") : dir) + "/store.db";
}

const char* PlatformGetStorePath(char* buffer, size_t cchBuffer) {
  if (!buffer || cchBuffer == 0) return nullptr;
  std::string path = ResolveStorePath();
  std::strncpy(buffer, path.c_str(), cchBuffer - 1);
  buffer[cchBuffer - 1] = 0;
  return buffer;
}

// ---- CStatement ------------------------------------------------------------------------
CStatement::~CStatement() {
  if (m_pStmt) {
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
  }
}

CStatement::CStatement(CStatement&& other) noexcept
    : m_pDb(other.m_pDb), m_pStmt(other.m_pStmt), m_pOwner(other.m_pOwner) {
  other.m_pStmt = nullptr;
}

CStatement& CStatement::Bind(int index, int64_t value) {
  if (m_pStmt) sqlite3_bind_int64(m_pStmt, index, value);
  return *this;
}

// Every text enters the store (and every name is looked up) as valid UTF-8: raw bytes of an
// argument or an imported file would come back as text no reader can show or match.
CStatement& CStatement::Bind(int index, const std::string& text) {
  if (!m_pStmt) return *this;
  std::string valid = ValidUtf8(text);
  sqlite3_bind_text(m_pStmt, index, valid.data(), static_cast<int>(valid.size()), SQLITE_TRANSIENT);
  return *this;
}

CStatement& CStatement::Bind(int index, const EntryBytes& blob) {
  if (!m_pStmt) return *this;
  if (blob.empty())
    sqlite3_bind_null(m_pStmt, index);
  else
    sqlite3_bind_blob(m_pStmt, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  return *this;
}

CStatement& CStatement::BindNull(int index) {
  if (m_pStmt) sqlite3_bind_null(m_pStmt, index);
  return *this;
}

int CStatement::Step() {
  if (!m_pStmt) return SQLITE_MISUSE;
  if (m_pOwner && m_pOwner->IsTxnDoomed()) return SQLITE_ABORT;
  int rc = sqlite3_step(m_pStmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE && m_pOwner) m_pOwner->NoteResult(rc);
  return rc;
}

std::string CStatement::Text(int col) const {
  const unsigned char* text = sqlite3_column_text(m_pStmt, col);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(m_pStmt, col)));
}

EntryBytes CStatement::Blob(int col) const {
  const void* data = sqlite3_column_blob(m_pStmt, col);
  int size = sqlite3_column_bytes(m_pStmt, col);
  if (!data || size <= 0) return EntryBytes();
  const BYTE* bytes = static_cast<const BYTE*>(data);
  return EntryBytes(bytes, bytes + size);
}

// ---- CStoreDb --------------------------------------------------------------------------
std::shared_ptr<CStoreDb> CStoreDb::Acquire(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  auto& registry = Registry();
  auto it = registry.find(path);
  if (it != registry.end()) {
    if (auto existing = it->second.lock()) return existing;
  }
  std::shared_ptr<CStoreDb> db(new CStoreDb(path));
  if (!db->Open(error)) return nullptr;
  registry[path] = db;
  return db;
}

CStoreDb::CStoreDb(std::string path)
    : m_strPath(std::move(path)),
      m_pCheckpointer(new CWalCheckpointer(m_strPath)),
      m_pPrefetched(new CPrefetchCache) {}

CStoreDb::~CStoreDb() {
  if (m_pHub) m_pHub->Shutdown();
  m_pHub.reset();
  for (auto& entry : m_statements) sqlite3_finalize(entry.second);
  if (m_pDb) sqlite3_close_v2(m_pDb);
  m_pCheckpointer.reset();  // after the connection whose commits call it
}

bool CStoreDb::Open(std::string* error) {
  struct stat st;
  bool exists = stat(m_strPath.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    *error = "not a Morvane message store (not a regular file): " + m_strPath;
    return false;
  }
  if (exists && access(m_strPath.c_str(), R_OK) != 0) {
    *error = "the message store cannot be read: " + m_strPath;
    return false;
  }
  // A file marked read-only for everyone counts as read-only even for a superuser.
  if (exists && (access(m_strPath.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) {
    *error = "the message store is read-only: " + m_strPath;
    return false;
  }
  if (!exists && !MakeParentDirs(m_strPath)) {
    *error = "cannot create the folder of the message store: " + m_strPath;
    return false;
  }
  // The store holds private messages: the file is made 0600 before SQLite opens it (its WAL
  // and shared-memory files take the file's mode), and files of ours left open to others by an
  // earlier program are closed to them.
  if (!exists) {
    int fd = open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) {
      *error = "cannot create the message store: " + m_strPath;
      return false;
    }
    if (fd >= 0) close(fd);
  }
  // Our own data folder holds nothing for others either (an earlier setup made it 0755).
  std::string dataDir = PlatformDataDir();
  if (!dataDir.empty() && m_strPath == dataDir + "/store.db") {
    struct stat dir;
    if (lstat(dataDir.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) && dir.st_uid == geteuid() &&
        (dir.st_mode & 077) != 0)
      chmod(dataDir.c_str(), 0700);
  }
  // Only a file known to be a store is tightened: a new one, or one whose header names it
  // ours, now (so that the WAL SQLite makes beside it takes its private mode); any other once
  // it has been read as a store. Another program's file keeps its mode.
  if (!exists || HeaderNamesStore()) MakeFilesPrivate();
  int rc =
      sqlite3_open_v2(m_strPath.c_str(), &m_pDb,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = "cannot open the message store: " + m_strPath;
    return false;
  }
  sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
  sqlite3_extended_result_codes(m_pDb, 1);
  if (!CheckAndMigrate(error) || !CheckTables(error)) return false;
  MakeFilesPrivate();
  m_pCheckpointer->Attach(m_pDb, kCheckpointPages);
  m_pHub.reset(new CNotifyHub(this));
  m_bOpened = true;
  return true;
}

bool CStoreDb::CheckAndMigrate(std::string* error) {
  const std::string notStore = "not a Morvane message store: " + m_strPath;
  int failure = SQLITE_OK;
  auto readInt = [this, &failure](const char* sql, int64_t* value) {
    CStatement stmt = Prepare(sql);
    int rc = stmt.IsValid() ? stmt.Step() : sqlite3_errcode(m_pDb);
    if (rc != SQLITE_ROW) {
      failure = rc;
      return false;
    }
    *value = stmt.Int(0);
    return true;
  };
  int64_t appId = 0, tableCount = 0, version = 0;
  if (!readInt("PRAGMA application_id", &appId) ||
      !readInt("SELECT count(*) FROM sqlite_master", &tableCount)) {
    // A file that begins as SQLite does but cannot be read is a damaged database (truncated,
    // or its first pages overwritten); anything else was never one.
    int primary = failure & 0xff;
    if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) {
      // Not the contents: SQLite could not get at the file or make its WAL beside it.
      std::string dir = m_strPath.substr(0, m_strPath.find_last_of('/') + 1);
      if (access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
        *error = "the folder of the message store cannot be written: " + m_strPath;
      else
        *error = std::string("cannot open the message store (") + sqlite3_errstr(failure) +
                 "): " + m_strPath;
      return false;
    }
    *error = HasSqliteHeader() ? DamageText() : notStore;
    return false;
  }
  if (appId != kApplicationId && tableCount > 0) {
    *error = notStore;
    return false;
  }
  readInt("PRAGMA user_version", &version);
  // Our stores start at version 1; a marked file below it was damaged, and the migration
  // steps have no entry for it.
  if (appId == kApplicationId && version < 1) {
    *error = "the message store is damaged (schema version " + std::to_string(version) +
             "): " + m_strPath;
    return false;
  }
  bool current = appId == kApplicationId && version == kSchemaVersion;
  if (!current && !Exec("PRAGMA journal_mode=WAL")) {
    *error = "cannot write the message store: " + m_strPath;
    return false;
  }
  // Durable against a crash of the program; a power cut may lose the last commits only.
  Exec("PRAGMA synchronous=NORMAL");
  if (current) return true;
  if (!Begin()) {
    *error = "the message store stays locked: " + m_strPath;
    return false;
  }
  // Another process may have set the file up meanwhile: look again inside the transaction.
  readInt("PRAGMA application_id", &appId);
  readInt("PRAGMA user_version", &version);
  if (appId != kApplicationId) {
    if (!CreateSchema()) {
      Rollback();
      *error = "cannot create the message store: " + m_strPath;
      return false;
    }
    version = 1;
  }
  if (version < 1) {
    Rollback();
    *error = "the message store is damaged (schema version " + std::to_string(version) +
             "): " + m_strPath;
    return false;
  }
  if (version > kSchemaVersion) {
    Rollback();
    *error = "the message store was made by a newer version: " + m_strPath;
    return false;
  }
  const auto& steps = Migrations();
  for (int64_t v = version; v < kSchemaVersion; ++v) {
    for (const char* sql : steps[static_cast<size_t>(v - 1)]) {
      if (!Exec(sql)) {
        Rollback();
        *error = "cannot upgrade the message store: " + m_strPath;
        return false;
      }
    }
  }
  std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (!Exec(setVersion.c_str())) {
    Rollback();
    *error = "cannot write the message store: " + m_strPath;
    return false;
  }
  if (!Commit()) {
    *error = "cannot write the message store: " + m_strPath;
    return false;
  }
  return true;
}

// A store missing one of its tables would answer every query about it with nothing, as an
// empty store does: it is damaged, and said so before anything reads it.
bool CStoreDb::CheckTables(std::string* error) {
  std::set<std::string> present;
  CStatement stmt = Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  int rc = stmt.IsValid() ? stmt.Step() : SQLITE_ERROR;
  for (; rc == SQLITE_ROW; rc = stmt.Step()) present.insert(stmt.Text(0));
  if (rc != SQLITE_DONE) {
    *error = DamageText();
    return false;
  }
  for (const std::string& table : StoreTables()) {
    if (present.count(table) != 0) continue;
    *error = "the message store is damaged (its table " + table + " is missing): " + m_strPath;
    return false;
  }
  return true;
}

void CStoreDb::MakeFilesPrivate() const {
  for (const std::string& file : {m_strPath, m_strPath + "-wal", m_strPath + "-shm", BellPath()})
    MakePrivate(file);
}

bool CStoreDb::HeaderNamesStore() const {
  // SQLite's file header: its magic text, and the application id at offset 68, big-endian.
  static const char kMagic[] = "SQLite format 3";
  unsigned char head[72] = {};
  int fd = open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0)
    return false;
  uint32_t id = (uint32_t(head[68]) << 24) | (uint32_t(head[69]) << 16) |
                (uint32_t(head[70]) << 8) | uint32_t(head[71]);
  return id == static_cast<uint32_t>(kApplicationId);
}

bool CStoreDb::HasSqliteHeader() const {
  static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  char head[sizeof kMagic] = {};
  int fd = open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0;
}

bool CStoreDb::CreateSchema() {
  for (const char* sql : kSchemaV1)
    if (!Exec(sql)) return false;
  std::string setId = "PRAGMA application_id=" + std::to_string(kApplicationId);
  if (!Exec(setId.c_str())) return false;
  int64_t id = 0;
  if (FAILED(InsertStore(*this, L"SMS", L"", true, true, &id))) return false;
  if (FAILED(InsertStore(*this, L"ActiveSync", L"", true, false, &id))) return false;
  return true;
}

CStatement CStoreDb::Prepare(const char* sql) {
  auto it = m_statements.find(sql);
  if (it != m_statements.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return CStatement(m_pDb, it->second, this);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(m_pDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    NoteResult(sqlite3_errcode(m_pDb));
    return CStatement(m_pDb, nullptr);
  }
  m_statements.emplace(sql, stmt);
  return CStatement(m_pDb, stmt, this);
}

bool CStoreDb::Exec(const char* sql) {
  int rc = sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) NoteResult(rc);
  return rc == SQLITE_OK;
}

bool CStoreDb::NoteResult(int rc) {
  if (m_nTxnDepth > 0) m_bTxnFailed = true;
  int primary = rc & 0xff;
  if (primary == SQLITE_FULL && !m_bDiskFull.exchange(true)) {
    // What was committed stays; this write is lost and the writer says so.
    std::string text = DiskFullText();
    std::wstring line = L"Message store: " + Utf8ToWide(text.c_str(), text.size());
    PlatformTellUser(line.c_str());
  }
  if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return false;
  // While opening, Open tells a damaged store from a foreign file itself.
  if (m_bOpened && !m_bDamaged.exchange(true)) {
    std::string text = DamageText();
    std::wstring line = L"Message store: " + Utf8ToWide(text.c_str(), text.size());
    PlatformTellUser(line.c_str());
  }
  return true;
}

int64_t CStoreDb::LastChangeSeq() {
  CStatement stmt = Prepare("SELECT coalesce(max(seq), 0) FROM changes");
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

bool CStoreDb::Begin() {
  if (m_nTxnDepth++ > 0) return true;
  ForgetPrefetched();
  m_bTxnLogged = false;
  m_bTxnFailed = false;
  if (Exec("BEGIN IMMEDIATE")) return true;
  m_nTxnDepth = 0;
  return false;
}

bool CStoreDb::Commit() {
  if (m_nTxnDepth == 0) return false;
  if (--m_nTxnDepth > 0) return !m_bTxnFailed;
  if (m_bTxnFailed || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return false;
  }
  if (m_bTxnLogged) RingBell();
  m_bDiskFull = false;  // space came back: the next full disk is told again
  return true;
}

// An inner failure dooms the whole transaction; the outermost level rolls it back.
void CStoreDb::Rollback() {
  if (m_nTxnDepth == 0) return;
  if (--m_nTxnDepth > 0) {
    m_bTxnFailed = true;
    return;
  }
  Exec("ROLLBACK");
}

bool CStoreDb::LogChange(const ChangeRecord& change) {
  CStatement stmt = Prepare(
      "INSERT INTO changes(time, event, obj_type, store_id, obj, parent, old_obj, old_parent)"
      " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  stmt.Bind(1, FileTimeNow())
      .Bind(2, static_cast<int64_t>(change.ulEvent))
      .Bind(3, static_cast<int64_t>(change.ulObjType))
      .Bind(4, change.nStoreId)
      .Bind(5, change.obj)
      .Bind(6, change.parent)
      .Bind(7, change.oldObj)
      .Bind(8, change.oldParent);
  if (stmt.Step() != SQLITE_DONE) return false;
  if (!m_bTxnLogged) m_nTxnFirstSeq = LastInsertId();
  m_bTxnLogged = true;
  if (++m_nChangesSincePrune >= 2048) PruneChanges();
  return true;
}

// While some process watches the log (its watcher holds the bell shared, CNotifyHub), rows
// stay ten minutes, for a watcher that fell behind. While none does, nobody will read the rows
// committed before this transaction: a watcher that starts later begins after them.
void CStoreDb::PruneChanges() {
  m_nChangesSincePrune = 0;
  if (!AnyoneWatches()) {
    CStatement stmt = Prepare("DELETE FROM changes WHERE seq < ?");
    stmt.Bind(1, m_nTxnFirstSeq);
    stmt.Step();
    return;
  }
  // The rows before the first one young enough to keep: they are read in sequence from the
  // oldest, no further than the rows that go.
  CStatement stmt = Prepare(
      "DELETE FROM changes WHERE seq < ?1 AND seq < coalesce((SELECT seq FROM changes"
      " WHERE time >= ?2 ORDER BY seq LIMIT 1), ?1)");
  stmt.Bind(1, m_nTxnFirstSeq).Bind(2, FileTimeNow() - kChangeLogKeep);
  stmt.Step();
}

bool CStoreDb::AnyoneWatches() const {
  int fd = open(BellPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // not known: keep the rows
  bool bWatched = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);  // lets the lock go
  return bWatched;
}

void CStoreDb::RingBell() {
  int fd = open(BellPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char byte = 1;
  ssize_t written = write(fd, &byte, 1);
  (void)written;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size >= kBellTruncateSize) {
    int truncated = ftruncate(fd, 0);
    (void)truncated;
  }
  close(fd);
}

// ---- CWriteTxn -------------------------------------------------------------------------
CWriteTxn::CWriteTxn(CStoreDb& db) : m_db(db), m_guard(db.Mutex()), m_bOpen(db.Begin()) {}

CWriteTxn::~CWriteTxn() {
  if (m_bOpen) m_db.Rollback();
}

bool CWriteTxn::Commit() {
  if (!m_bOpen) return false;
  m_bOpen = false;
  return m_db.Commit();
}
