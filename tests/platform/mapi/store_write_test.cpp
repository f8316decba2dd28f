// Every write of the store when it cannot be made: the store locked by another writer, the
// commit refused, a read failing halfway through, the object written already deleted. Each
// write answers its error, leaves the file as it was, rings no doorbell and leaves no
// transaction open behind it.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "platform/sim/sim.h"
#include "platform/sys/debug.h"
#include "tests/support/mapi_test_util.h"

namespace {
constexpr ULONG kExtraTag = PROP_TAG(PT_LONG, 0x6A10);

// Every table's rows as text, read by a connection of its own (what other processes see);
// a table that cannot be read says so.
std::string Snapshot(const std::string& path) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return "cannot open";
  }
  std::vector<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                     &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  std::string text;
  for (const std::string& table : tables) {
    text += "[" + table + "]\n";
    std::string sql = "SELECT * FROM " + table + " ORDER BY 1, 2";
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* value = sqlite3_column_text(stmt, c);
        text += value ? reinterpret_cast<const char*>(value) : "NULL";
        text += "|";
      }
      text += "\n";
    }
    if (rc != SQLITE_DONE) text += "unreadable\n";
    sqlite3_finalize(stmt);
  }
  sqlite3_close(raw);
  return text;
}

off_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

int RefuseCommit(void*) {
  return 1;
}

// One write of each kind, on a store holding: the SMS Inbox with user folder A (two messages,
// one with a property of its own) and B below A; an e-mail store "Work"; one SIM message.
class StoreWriteTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    PlatformSetDebugSink([](const std::wstring&) {});
  }
  void TearDown() override {
    if (m_hSim) SimDeinitialize(m_hSim);
    m_hSim = nullptr;
    m_db.reset();
    PlatformSetDebugSink(nullptr);
    TempStoreTest::TearDown();
  }

  // A fresh store file for each case, with the contents above.
  void MakeStore() {
    if (m_hSim) SimDeinitialize(m_hSim);
    m_hSim = nullptr;
    m_db.reset();
    m_path = m_dir + "/store" + std::to_string(++m_nStores) + ".db";
    PlatformSetStorePath(m_path.c_str());
    std::string error;
    m_db = CStoreDb::Acquire(m_path, &error);
    ASSERT_TRUE(m_db) << error;
    CStoreDb& db = *m_db;
    StoreInfo sms;
    ASSERT_TRUE(FindStoreByName(db, "SMS", &sms));
    m_nInbox = FolderOfRole(db, sms.nId, kRoleInbox);
    m_nDrafts = FolderOfRole(db, sms.nId, kRoleDrafts);
    m_nDeleted = FolderOfRole(db, sms.nId, kRoleDeletedItems);
    ASSERT_EQ(CreateStore(db, "Work", "Work <work@example.org>", &m_nWork), S_OK);
    m_nWorkInbox = FolderOfRole(db, m_nWork, kRoleInbox);
    ASSERT_EQ(CreateFolder(db, m_nInbox, "A", false, &m_nA), S_OK);
    ASSERT_EQ(CreateFolder(db, m_nA, "B", false, &m_nB), S_OK);
    ASSERT_EQ(
        InsertMessage(db, m_nA, {PropVal::Text(PR_SUBJECT_W, "one"), PropVal::Long(kExtraTag, 7)},
                      &m_nMessage1),
        S_OK);
    ASSERT_EQ(InsertMessage(db, m_nA, {PropVal::Text(PR_SUBJECT_W, "two")}, &m_nMessage2), S_OK);
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &m_hSim), S_OK);
    SIMMESSAGE sim = {};
    sim.cbSize = sizeof sim;
    sim.dwParams = SIM_PARAM_MSG_MESSAGE;
    wcscpy(sim.lpszMessage, L"on the card");
    DWORD slot = 0;
    ASSERT_EQ(SimWriteMessage(m_hSim, SIM_SMSSTORAGE_SIM, &slot, &sim), S_OK);
  }

  // Closes the store so that its pages are in the file, then overwrites the pages of the
  // message table and of its indexes.
  void DamageMessages() {
    SimDeinitialize(m_hSim);
    m_hSim = nullptr;
    m_db.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        raw,
        "SELECT (SELECT page_size FROM pragma_page_size), rootpage FROM sqlite_master"
        " WHERE tbl_name = 'messages' AND rootpage > 0",
        -1, &stmt, nullptr);
    std::vector<std::pair<int64_t, int64_t>> pages;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      pages.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1)});
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    ASSERT_GE(pages.size(), 2u);
    int fd = open(m_path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (const auto& page : pages) {
      std::string junk(static_cast<size_t>(page.first), '\x33');
      ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), (page.second - 1) * page.first),
                static_cast<ssize_t>(junk.size()));
    }
    close(fd);
    std::string error;
    m_db = CStoreDb::Acquire(m_path, &error);
    ASSERT_TRUE(m_db) << error;
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &m_hSim), S_OK);
  }

  struct Write {
    const char* pszName;
    std::function<HRESULT()> run;
    bool bSim;
  };
  std::vector<Write> Writes() {
    return {
        {"create store",
         [this] {
           int64_t id;
           return CreateStore(*m_db, "Home", "", &id);
         },
         false},
        {"delete store", [this] { return DeleteStore(*m_db, m_nWork); }, false},
        {"rename store",
         [this] {
           std::vector<ULONG> failed;
           return SetStoreProps(*m_db, m_nWork, {PropVal::Text(PR_DISPLAY_NAME_W, "Job")}, &failed);
         },
         false},
        {"create folder",
         [this] {
           int64_t id;
           return CreateFolder(*m_db, m_nInbox, "C", false, &id);
         },
         false},
        {"rename folder",
         [this] {
           std::vector<ULONG> failed;
           return SetFolderProps(*m_db, m_nA, {PropVal::Text(PR_DISPLAY_NAME_W, "A2")}, &failed);
         },
         false},
        {"move folder",
         [this] { return CopyFolder(*m_db, m_nInbox, m_nA, m_nDeleted, "", FOLDER_MOVE); }, false},
        {"copy folder",
         [this] { return CopyFolder(*m_db, m_nInbox, m_nA, m_nDrafts, "", COPY_SUBFOLDERS); },
         false},
        {"delete folder", [this] { return DeleteFolder(*m_db, m_nA, m_nB, 0); }, false},
        {"empty folder", [this] { return EmptyFolder(*m_db, m_nA); }, false},
        {"create message",
         [this] {
           int64_t id;
           return InsertMessage(*m_db, m_nInbox, {PropVal::Text(PR_SUBJECT_W, "new")}, &id);
         },
         false},
        {"set message props",
         [this] {
           return UpdateMessage(*m_db, m_nMessage1, {PropVal::Long(PR_MESSAGE_FLAGS, MSGFLAG_READ)},
                                nullptr);
         },
         false},
        {"delete message props",
         [this] { return DeleteMessageProps(*m_db, m_nMessage1, {kExtraTag}); }, false},
        {"move messages",
         [this] {
           return CopyMessages(*m_db, m_nA, {m_nMessage1, m_nMessage2}, m_nInbox, true);
         },
         false},
        {"copy messages",
         [this] {
           return CopyMessages(*m_db, m_nA, {m_nMessage1, m_nMessage2}, m_nWorkInbox, false);
         },
         false},
        {"delete messages", [this] { return DeleteMessages(*m_db, m_nA, {m_nMessage1}); }, false},
        {"write SIM message",
         [this] {
           SIMMESSAGE sim = {};
           sim.cbSize = sizeof sim;
           DWORD slot = 0;
           return SimWriteMessage(m_hSim, SIM_SMSSTORAGE_SIM, &slot, &sim);
         },
         true},
        {"delete SIM message", [this] { return SimDeleteMessage(m_hSim, SIM_SMSSTORAGE_SIM, 1); },
         true},
        {"set SIM capacity", [this] { return PlatformSimSetCapacity(30); }, true},
    };
  }

  // Runs the write named under a fault: it answers expected, the file and the doorbell stay as
  // they were and no transaction is left open. Once lift() has taken the fault away the same
  // write succeeds, and a write of the message store rings the doorbell.
  void ExpectRefused(const Write& write, HRESULT expected, const std::function<void()>& lift) {
    SCOPED_TRACE(write.pszName);
    std::string before = Snapshot(m_path);
    off_t bell = FileSize(m_db->BellPath());
    EXPECT_EQ(write.run(), expected);
    EXPECT_EQ(Snapshot(m_path), before);
    EXPECT_EQ(FileSize(m_db->BellPath()), bell);
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);
    if (!lift) return;
    lift();
    EXPECT_TRUE(SUCCEEDED(write.run()));
    EXPECT_NE(Snapshot(m_path), before);
    if (!write.bSim) {
      EXPECT_GT(FileSize(m_db->BellPath()), bell);
    }
  }

  std::shared_ptr<CStoreDb> m_db;
  HSIM m_hSim = nullptr;
  int m_nStores = 0;
  int64_t m_nInbox = 0, m_nDrafts = 0, m_nDeleted = 0, m_nWork = 0, m_nWorkInbox = 0;
  int64_t m_nA = 0, m_nB = 0, m_nMessage1 = 0, m_nMessage2 = 0;
};

TEST_F(StoreWriteTest, StoreLockedByAnotherWriterIsBusyAndNothingChanges) {
  size_t count = Writes().size();
  for (size_t i = 0; i < count; ++i) {
    MakeStore();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(m_db->Handle(), 1);
    Write write = Writes()[i];
    ExpectRefused(write, write.bSim ? SIM_E_SIMBUSY : MAPI_E_BUSY,
                  [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); });
    sqlite3_close(other);
  }
}

TEST_F(StoreWriteTest, RefusedCommitFailsTheWriteAndRollsItBack) {
  size_t count = Writes().size();
  for (size_t i = 0; i < count; ++i) {
    MakeStore();
    sqlite3_commit_hook(m_db->Handle(), RefuseCommit, nullptr);
    Write write = Writes()[i];
    ExpectRefused(write, write.bSim ? SIM_E_SIMFAILURE : MAPI_E_DISK_ERROR,
                  [&] { sqlite3_commit_hook(m_db->Handle(), nullptr, nullptr); });
  }
}

// A write to what another session has just deleted says so, changes nothing and announces
// nothing.
TEST_F(StoreWriteTest, WriteToWhatIsGoneChangesAndAnnouncesNothing) {
  struct Case {
    const char* pszWrite;
    HRESULT hrExpected;
  } cases[] = {
      {"delete store", MAPI_E_NOT_FOUND},
      {"rename store", MAPI_E_NOT_FOUND},
      {"rename folder", MAPI_E_NOT_FOUND},
      {"move folder", MAPI_E_NOT_FOUND},
      {"copy folder", MAPI_E_NOT_FOUND},
      {"empty folder", MAPI_E_NOT_FOUND},
      {"set message props", MAPI_E_OBJECT_DELETED},
      {"delete message props", MAPI_E_OBJECT_DELETED},
      {"move messages", MAPI_E_NOT_FOUND},
      {"delete messages", MAPI_W_PARTIAL_COMPLETION},
  };
  for (const Case& c : cases) {
    MakeStore();
    // Gone: the e-mail store, folder A with all below it (its messages too).
    ASSERT_EQ(DeleteStore(*m_db, m_nWork), S_OK);
    ASSERT_EQ(DeleteFolder(*m_db, m_nInbox, m_nA, DEL_FOLDERS | DEL_MESSAGES), S_OK);
    for (const Write& write : Writes())
      if (std::string(write.pszName) == c.pszWrite) ExpectRefused(write, c.hrExpected, nullptr);
  }
}

// A read that fails after the write has begun fails all of it, even where the write could have
// gone on as though the messages it could not read were not there (an empty copy, messages
// skipped as a partial completion). The reads fail on damage, and on a refusal of the
// connection, which SQLite would otherwise let commit.
TEST_F(StoreWriteTest, ReadFailingHalfwayFailsTheWholeWrite) {
  const std::function<void()> faults[] = {
      [this] { DamageMessages(); },
      [this] {
        sqlite3_set_authorizer(
            m_db->Handle(),
            [](void*, int action, const char* table, const char*, const char*, const char*) {
              bool messages = table && std::string(table) == "messages";
              return action == SQLITE_READ && messages ? SQLITE_DENY : SQLITE_OK;
            },
            nullptr);
      },
  };
  for (const auto& fault : faults) {
    for (const char* name :
         {"copy folder", "empty folder", "move messages", "copy messages", "delete messages"}) {
      MakeStore();
      fault();
      Write write;
      for (const Write& each : Writes())
        if (std::string(each.pszName) == name) write = each;
      ASSERT_TRUE(write.run) << name;
      ExpectRefused(write, MAPI_E_DISK_ERROR, nullptr);
    }
  }
}
}  // namespace
