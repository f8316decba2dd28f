// Store files with contents no program of ours writes: a marked file with a schema version
// below the first, folders that are their own ancestors or nest past any real tree, a SIM header
// longer than a card holds. Each is reported as damage; none may crash, overflow or loop, and
// no write of the store makes them.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "platform/sim/sim.h"
#include "platform/sys/debug.h"
#include "tests/support/mapi_test_util.h"
#include "tests/support/store_page_damage.h"

namespace {
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

class StoreDamageTest : public TempStoreTest {
 protected:
  // A fresh store with a user folder "A" under the SMS Inbox, "B" under A; closed again.
  void MakeStore() {
    std::string error;
    auto db = CStoreDb::Acquire(m_path, &error);
    ASSERT_TRUE(db) << error;
    StoreInfo info;
    ASSERT_TRUE(FindStoreByName(*db, "SMS", &info));
    int64_t sms = info.nId;
    m_nRoot = FolderOfRole(*db, sms, kRoleSubtree);
    m_nInbox = FolderOfRole(*db, sms, kRoleInbox);
    ASSERT_EQ(CreateFolder(*db, m_nInbox, "A", false, &m_nA), S_OK);
    ASSERT_EQ(CreateFolder(*db, m_nA, "B", false, &m_nB), S_OK);
  }
  std::shared_ptr<CStoreDb> Open() {
    std::string error;
    auto db = CStoreDb::Acquire(m_path, &error);
    EXPECT_TRUE(db) << error;
    return db;
  }
  void SetParent(int64_t folder, int64_t parent) {
    Sql(m_path, "UPDATE folders SET parent_id = " + std::to_string(parent) +
                    " WHERE id = " + std::to_string(folder));
  }
  int64_t m_nRoot = 0, m_nInbox = 0, m_nA = 0, m_nB = 0;
};

TEST_F(StoreDamageTest, SchemaVersionBelowTheFirstIsReportedAsDamage) {
  MakeStore();
  for (const char* version : {"0", "-1", "-2147483648"}) {
    Sql(m_path, std::string("PRAGMA user_version=") + version);
    std::string error;
    EXPECT_FALSE(CStoreDb::Acquire(m_path, &error)) << version;
    EXPECT_EQ(error, "the message store is damaged (schema version " + std::string(version) +
                         "): " + m_path);
  }
}

// A store missing any of its tables would read as an empty one: it is refused as damaged,
// naming the table.
TEST_F(StoreDamageTest, AMissingTableIsDamageNamedByTheTable) {
  MakeStore();
  const std::string copy = m_path + ".whole";
  {
    std::string error;
    auto db = CStoreDb::Acquire(m_path, &error);
    ASSERT_TRUE(db) << error;
    Sql(m_path, "VACUUM INTO '" + copy + "'");
  }
  for (const char* table : {"stores", "folders", "messages", "message_props", "changes", "sim_card",
                            "sim_messages", "mail_queue", "mail_servers"}) {
    std::remove(m_path.c_str());
    std::remove((m_path + "-wal").c_str());
    std::remove((m_path + "-shm").c_str());
    std::ifstream in(copy, std::ios::binary);
    std::ofstream(m_path, std::ios::binary) << in.rdbuf();
    Sql(m_path, std::string("DROP TABLE ") + table);
    std::string error;
    EXPECT_FALSE(CStoreDb::Acquire(m_path, &error)) << table;
    EXPECT_EQ(error, "the message store is damaged (its table " + std::string(table) +
                         " is missing): " + m_path);
  }
}

TEST_F(StoreDamageTest, FolderWalksStopAtLoopsWithDamage) {
  MakeStore();
  auto db = Open();
  std::vector<FolderNode> nodes;
  ASSERT_EQ(FolderSubtree(*db, m_nRoot, &nodes), S_OK);
  ASSERT_GE(nodes.size(), 7u);
  EXPECT_EQ(nodes[0].info.strName, "Inbox");
  EXPECT_EQ(nodes[1].info.strName, "A");
  EXPECT_EQ(nodes[1].nDepth, 1);
  EXPECT_EQ(nodes[2].info.strName, "B");
  EXPECT_EQ(nodes[2].nDepth, 2);

  // B is its own parent: unreachable from the top, but still opened by its entry identifier.
  SetParent(m_nB, m_nB);
  nodes.clear();
  EXPECT_EQ(FolderSubtree(*db, m_nB, &nodes), MAPI_E_CORRUPT_STORE);
  EXPECT_EQ(DeleteFolder(*db, m_nB, m_nB, DEL_FOLDERS | DEL_MESSAGES), MAPI_E_CORRUPT_STORE);
  EXPECT_EQ(EmptyFolder(*db, m_nB), MAPI_E_CORRUPT_STORE);
  // Copying A into B walks up from B and never reaches the top.
  EXPECT_EQ(CopyFolder(*db, m_nInbox, m_nA, m_nB, "", COPY_SUBFOLDERS), MAPI_E_CORRUPT_STORE);

  // The top and the Inbox each other's parent: every walk down from the top comes back.
  SetParent(m_nB, m_nA);
  SetParent(m_nRoot, m_nInbox);
  nodes.clear();
  EXPECT_EQ(FolderSubtree(*db, m_nRoot, &nodes), MAPI_E_CORRUPT_STORE);
  EXPECT_EQ(DeleteFolder(*db, m_nInbox, m_nA, DEL_FOLDERS | DEL_MESSAGES), S_OK);
}

TEST_F(StoreDamageTest, FolderTreeDeeperThanAnyRealOneIsDamage) {
  MakeStore();
  auto db = Open();
  int64_t parent = m_nB;
  FolderInfo b;
  ASSERT_TRUE(LoadFolder(*db, m_nB, &b));
  std::vector<FolderNode> before;
  ASSERT_EQ(FolderSubtree(*db, m_nRoot, &before), S_OK);
  {
    // Written as no program of ours writes it: the store refuses to make such a tree.
    CWriteTxn txn(*db);
    for (int i = 0; i < kMaxFolderDepth - 1; ++i) {
      int64_t id = 0;
      ASSERT_EQ(InsertFolderRow(*db, b.nStoreId, parent, "deep", FOLDER_GENERIC, kRoleUser, &id),
                S_OK);
      parent = id;
    }
    ASSERT_TRUE(txn.Commit());
  }
  std::vector<FolderNode> nodes;
  EXPECT_EQ(FolderSubtree(*db, m_nRoot, &nodes), MAPI_E_CORRUPT_STORE);
  // What lies within the bound is still there to be shown: B lies at depth 2.
  ASSERT_EQ(nodes.size(), before.size() + kMaxFolderDepth - 3);
  int deepest = 0;
  for (const FolderNode& node : nodes) deepest = std::max(deepest, node.nDepth);
  EXPECT_EQ(deepest, kMaxFolderDepth - 1);
  nodes.clear();
  EXPECT_EQ(FolderSubtree(*db, m_nB, &nodes), S_OK) << "a tree of the bound's depth is fine";
}

// Reading refuses a tree deeper than the bound, so neither making a folder nor moving or
// copying a subtree may build one; a tree of exactly the bound's depth is made and read.
TEST_F(StoreDamageTest, NoWriteNestsFoldersDeeperThanReadingAccepts) {
  MakeStore();
  auto db = Open();
  EXPECT_EQ(FolderLevel(*db, m_nRoot), 0);
  EXPECT_EQ(FolderLevel(*db, m_nB), 3);
  int64_t parent = m_nB;
  for (int level = 4; level <= kMaxFolderDepth; ++level) {
    int64_t id = 0;
    ASSERT_EQ(CreateFolder(*db, parent, "deep", false, &id), S_OK) << level;
    parent = id;
  }
  EXPECT_EQ(FolderLevel(*db, parent), kMaxFolderDepth);
  int64_t refused = 0;
  EXPECT_EQ(CreateFolder(*db, parent, "deeper", false, &refused), MAPI_E_TOO_BIG);
  std::vector<FolderNode> nodes;
  EXPECT_EQ(FolderSubtree(*db, m_nRoot, &nodes), S_OK);

  // A (with B and the deep chain) moved or copied below a folder of level 2 would go one
  // level past the bound; A's copy without subfolders fits.
  int64_t within = 0, holder = 0;
  ASSERT_EQ(CreateFolder(*db, m_nRoot, "Holder", false, &holder), S_OK);
  ASSERT_EQ(CreateFolder(*db, holder, "Within", false, &within), S_OK);
  EXPECT_EQ(CopyFolder(*db, m_nInbox, m_nA, within, "", FOLDER_MOVE), MAPI_E_TOO_BIG);
  EXPECT_EQ(CopyFolder(*db, m_nInbox, m_nA, within, "", COPY_SUBFOLDERS), MAPI_E_TOO_BIG);
  EXPECT_EQ(CopyFolder(*db, m_nInbox, m_nA, within, "", 0), S_OK);
  FolderInfo a;
  ASSERT_TRUE(LoadFolder(*db, m_nA, &a));
  EXPECT_EQ(a.nParentId, m_nInbox);
  // One level up it fits: moved below Holder (level 1), its deepest folder lies at the bound.
  EXPECT_EQ(CopyFolder(*db, m_nInbox, m_nA, holder, "", FOLDER_MOVE), S_OK);
  nodes.clear();
  EXPECT_EQ(FolderSubtree(*db, m_nRoot, &nodes), S_OK);

  // A folder whose parent links never reach the top cannot say how deep it lies.
  SetParent(m_nB, m_nB);
  EXPECT_EQ(FolderLevel(*db, m_nB), -1);
  EXPECT_EQ(CreateFolder(*db, m_nB, "lost", false, &refused), MAPI_E_CORRUPT_STORE);
}

TEST_F(StoreDamageTest, SimHeaderLongerThanTheCardsIsRefused) {
  MakeStore();
  Sql(m_path,
      "INSERT INTO sim_messages(slot, address, header, text) VALUES(1, '+1', zeroblob(2000), 'x'),"
      " (2, '+2', zeroblob(256), 'fits')");
  HSIM sim = nullptr;
  ASSERT_EQ(SimInitialize(0, nullptr, 0, &sim), S_OK);
  SIMMESSAGE message = {};
  message.cbSize = sizeof message;
  EXPECT_EQ(SimReadMessage(sim, SIM_SMSSTORAGE_SIM, 1, &message), SIM_E_SIMFAILURE);
  ASSERT_EQ(SimReadMessage(sim, SIM_SMSSTORAGE_SIM, 2, &message), S_OK);
  EXPECT_EQ(message.cbHdrLength, 256u);
  EXPECT_STREQ(message.lpszMessage, L"fits");
  SimDeinitialize(sim);
}
TEST_F(StoreDamageTest, DamageMetLaterIsToldOnceAndFailsTheQuery) {
  MakeStore();
  auto db = Open();
  {
    CWriteTxn txn(*db);
    for (int i = 0; i < 400; ++i) {
      int64_t folder = 0;
      ASSERT_EQ(CreateFolder(*db, m_nB, "f" + std::to_string(i), false, &folder), S_OK);
    }
    ASSERT_TRUE(txn.Commit());
  }
  db.reset();  // closed: the pages are in the file, not the WAL
  int64_t pageSize = 0, root = 0;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT (SELECT page_size FROM pragma_page_size), rootpage FROM"
                       " sqlite_master WHERE name = 'folders'",
                       -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    pageSize = sqlite3_column_int64(stmt, 0);
    root = sqlite3_column_int64(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
  }
  int fd = open(m_path.c_str(), O_WRONLY);
  std::string junk(static_cast<size_t>(pageSize), '\x33');
  ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), (root - 1) * pageSize),
            static_cast<ssize_t>(junk.size()));
  close(fd);

  std::vector<std::wstring> lines;
  PlatformSetDebugSink([&lines](const std::wstring& line) { lines.push_back(line); });
  db = Open();
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->IsDamaged());
  std::vector<FolderNode> nodes;
  FolderSubtree(*db, m_nB, &nodes);
  FolderSubtree(*db, m_nB, &nodes);
  PlatformSetDebugSink(nullptr);
  EXPECT_TRUE(db->IsDamaged());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], L"Message store: the message store is damaged: " +
                          std::wstring(m_path.begin(), m_path.end()));
}

// Rows read from a contents table, rowsAtOnce a call, until a call fails or none are left;
// the answer of the last call in *pLast.
size_t ReadContents(IMAPIFolder* folder, LONG rowsAtOnce, HRESULT* pLast) {
  Ref<IMAPITable> table(OpenListContents(folder));
  *pLast = MAPI_E_CALL_FAILED;
  if (table.p == nullptr) return 0;
  size_t nRead = 0;
  for (;;) {
    LPSRowSet rows = nullptr;
    *pLast = table->QueryRows(rowsAtOnce, 0, &rows);
    if (FAILED(*pLast)) return nRead;
    ULONG nRows = rows->cRows;
    FreeProws(rows);
    if (nRows == 0) return nRead;
    nRead += nRows;
  }
}

// A table that meets a damaged page hands out every row it read before it, however many
// rows a call asks for, and tells of the damage at the call after.
TEST_F(StoreDamageTest, RowsReadBeforeDamageAreHandedOutThenTheDamage) {
  MakeStore();
  constexpr int kMessages = 3000;
  Sql(m_path,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(kMessages) +
          ") INSERT INTO messages(store_id, folder_id, sender_name, subject, class,"
          " delivery_time, mod_time, creation_time) SELECT (SELECT store_id FROM folders WHERE"
          " id = " +
          std::to_string(m_nInbox) + "), " + std::to_string(m_nInbox) +
          ", 'Ann', 'text ' || i, 'IPM.SMStext', 1000 + i, 1, 1 FROM n");
  DamageMessagesPage(m_path);
  PlatformSetDebugSink([](const std::wstring&) {});
  Ref<IMAPISession> session;
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), S_OK);
  Ref<IMsgStore> store(OpenStoreNamed(session, L"SMS"));
  ASSERT_NE(store.p, nullptr);
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  ASSERT_NE(inbox.p, nullptr);
  HRESULT hrOneByOne = S_OK;
  size_t nOneByOne = ReadContents(inbox, 1, &hrOneByOne);
  EXPECT_EQ(hrOneByOne, MAPI_E_CORRUPT_STORE);
  EXPECT_GT(nOneByOne, 0u);
  EXPECT_LT(nOneByOne, static_cast<size_t>(kMessages));
  // Calls of no more rows than the table's first read, which end off its reads of the
  // store (at 10) or on them (at 16).
  for (LONG rowsAtOnce : {10, 16}) {
    HRESULT hr = S_OK;
    EXPECT_EQ(ReadContents(inbox, rowsAtOnce, &hr), nOneByOne) << rowsAtOnce;
    EXPECT_EQ(hr, MAPI_E_CORRUPT_STORE) << rowsAtOnce;
  }
  inbox.Reset();
  store.Reset();
  session.Reset();
  PlatformSetDebugSink(nullptr);
}

TEST_F(StoreDamageTest, StoreAndItsFilesArePrivateWhoeverMadeThem) {
  mode_t old = umask(022);
  std::string path = m_dir + "/data/morvane/store.db";
  {
    std::string error;
    auto db = CStoreDb::Acquire(path, &error);
    ASSERT_TRUE(db) << error;
    StoreInfo sms;
    ASSERT_TRUE(FindStoreByName(*db, "SMS", &sms));
    int64_t folder = 0;
    ASSERT_EQ(CreateFolder(*db, FolderOfRole(*db, sms.nId, kRoleInbox), "X", false, &folder), S_OK);
    auto mode = [](const std::string& file) {
      struct stat st;
      return stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(m_dir + "/data/morvane"), 0700);
    EXPECT_EQ(mode(m_dir + "/data"), 0700);
    for (const char* suffix : {"", "-wal", "-shm", ".bell"})
      EXPECT_EQ(mode(path + suffix), 0600) << suffix;
  }
  // A store made readable to others by another program is closed to them at the next open.
  for (const char* suffix : {"", ".bell"}) chmod((path + suffix).c_str(), 0644);
  {
    std::string error;
    auto db = CStoreDb::Acquire(path, &error);
    ASSERT_TRUE(db) << error;
    for (const char* suffix : {"", ".bell"}) {
      struct stat st;
      ASSERT_EQ(stat((path + suffix).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
  }
  umask(old);
}
}  // namespace
