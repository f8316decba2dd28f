// The write-ahead log is copied back by the checkpointer's thread, never by a commit.
#include "platform/mapi/wal_checkpointer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class WalCheckpointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/morvane-wal-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_strDir = dir;
    m_strPath = m_strDir + "/store.db";
    ASSERT_EQ(sqlite3_open(m_strPath.c_str(), &m_pDb), SQLITE_OK);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, text TEXT)");
  }
  void TearDown() override {
    sqlite3_close_v2(m_pDb);
    std::system(("rm -rf " + m_strDir).c_str());
  }
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr), 0); }
  // One commit of one row: a frame or two of the log.
  void CommitRows(int commits) {
    for (int i = 0; i < commits; ++i) Exec("INSERT INTO t(text) VALUES(hex(randomblob(200)))");
  }
  off_t Pages(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_size / 4096;
  }
  off_t WalPages() { return Pages(m_strPath + "-wal"); }
  off_t DatabasePages() { return Pages(m_strPath); }
  std::string m_strDir, m_strPath;
  sqlite3* m_pDb = nullptr;
};

TEST_F(WalCheckpointerTest, CommitsLeaveTheLogToTheCheckpointer) {
  CWalCheckpointer checkpointer(m_strPath);
  checkpointer.Attach(m_pDb, 1 << 30);  // never asked
  off_t before = DatabasePages();
  CommitRows(1500);
  // SQLite's own checkpoint would have copied the rows back and started the log over at
  // 1,000 pages.
  EXPECT_GT(WalPages(), 1400);
  EXPECT_EQ(DatabasePages(), before);
}

TEST_F(WalCheckpointerTest, AGrownLogIsCopiedBackOnItsThread) {
  CWalCheckpointer checkpointer(m_strPath);
  checkpointer.Attach(m_pDb, 100);
  off_t before = DatabasePages();
  CommitRows(30);
  ASSERT_TRUE(checkpointer.WaitIdle(10000));
  EXPECT_EQ(DatabasePages(), before);  // not asked yet
  CommitRows(300);
  checkpointer.Request();  // the last commits after the last asked checkpoint
  ASSERT_TRUE(checkpointer.WaitIdle(10000));
  EXPECT_GT(DatabasePages(), before + 10);
  // Everything copied: the log starts over from its beginning instead of growing.
  off_t wal = WalPages();
  CommitRows(50);
  EXPECT_EQ(WalPages(), wal);
}

TEST_F(WalCheckpointerTest, StopsWithRequestsPending) {
  auto* checkpointer = new CWalCheckpointer(m_strPath);
  checkpointer->Attach(m_pDb, 1);
  CommitRows(20);
  sqlite3_wal_hook(m_pDb, nullptr, nullptr);
  delete checkpointer;
  CommitRows(1);
}

}  // namespace
