// The change log is pruned: while no process watches it, down to the open transaction's own
// rows; while one does, only rows older than the watchers can need.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/mapi/mapi.h"
#include "platform/mapi/notify_hub.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"

namespace {

// Delivers messages in transactions of a chosen size and counts the rows left in the changes
// table. A watcher is either a sink advised on this process's hub or a shared lock on the bell
// file, as another process would hold it. Without one, the tests allow 2048 rows plus the last
// transaction; with one, the recent rows must all stay.
class CountingSink : public IMAPIAdviseSink {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  ULONG OnNotify(ULONG, LPNOTIFICATION) override { return 0; }
};

class ChangeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/morvane-change-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_strDir = dir;
    std::string error;
    m_db = CStoreDb::Acquire(m_strDir + "/store.db", &error);
    ASSERT_TRUE(m_db) << error;
    StoreInfo sms;
    ASSERT_TRUE(FindStoreByName(*m_db, "SMS", &sms));
    m_nInbox = FolderOfRole(*m_db, sms.nId, kRoleInbox);
  }
  void TearDown() override {
    m_db.reset();
    std::system(("rm -rf " + m_strDir).c_str());
  }
  // count messages, perTxn to a transaction.
  void Deliver(int count, int perTxn) {
    // Both loops advance done: 250 messages at 100 to a transaction commit as 100, 100 and 50.
    for (int done = 0; done < count;) {
      CWriteTxn txn(*m_db);
      for (int end = std::min(count, done + perTxn); done < end; ++done) {
        int64_t id = 0;
        ASSERT_EQ(InsertMessage(*m_db, m_nInbox,
                                {PropVal::Text(PR_SUBJECT_W, "m" + std::to_string(done))}, &id),
                  S_OK);
      }
      ASSERT_TRUE(txn.Commit());
    }
  }
  int64_t LogRows() {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    CStatement stmt = m_db->Prepare("SELECT count(*) FROM changes");
    return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : -1;
  }

  std::string m_strDir;
  std::shared_ptr<CStoreDb> m_db;
  int64_t m_nInbox = 0;
};

TEST_F(ChangeLogTest, UnwatchedItKeepsLittleMoreThanTheOpenTransaction) {
  Deliver(5000, 100);
  EXPECT_GT(LogRows(), 0);
  EXPECT_LE(LogRows(), 2048 + 100);
  // With one row to a transaction the allowance for the open one is gone, and 2100 deliveries are
  // enough to pass 2048 once more.
  Deliver(2100, 1);
  EXPECT_LE(LogRows(), 2048);
}

TEST_F(ChangeLogTest, TheOpenTransactionsRowsStay) {
  Deliver(5000, 5000);
  EXPECT_EQ(LogRows(), 5000);
}

TEST_F(ChangeLogTest, WatchedItKeepsItsRecentRows) {
  // A sink of this process: its watcher holds the bell from before its starting point.
  CountingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(m_db->Hub().Advise(0, EntryBytes(), fnevObjectCreated, &sink, &connection), S_OK);
  Deliver(2500, 100);
  EXPECT_EQ(LogRows(), 2500);
  // The sink lives on the stack, so the hub must let go of it before the test returns.
  m_db->Hub().Unadvise(0, connection);
}

TEST_F(ChangeLogTest, AWatcherOfAnotherProcessKeepsTheRows) {
  // Delivered before the open below, which has no O_CREAT and so needs the bell file to exist.
  Deliver(10, 10);
  // As another process's watcher holds it.
  int fd = open(m_db->BellPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  Deliver(2500, 100);
  EXPECT_EQ(LogRows(), 2510);
  // Closing the only descriptor gives up the lock, so the next deliveries may prune again.
  close(fd);
  Deliver(2100, 100);
  EXPECT_LE(LogRows(), 2048 + 100);
}

TEST_F(ChangeLogTest, WatchedItLetsRowsOlderThanTenMinutesGo) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    // Writes rows with times 1 to 300 straight into the log, far in the past beside those that
    // deliveries add.
    ASSERT_TRUE(m_db->Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
        " INSERT INTO changes(time, event, obj_type, store_id) SELECT i, 2, 5, 1 FROM n"));
  }
  // Nothing has been delivered yet in this test, so the bell file may have to be created here.
  int fd = open(m_db->BellPath().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  Deliver(2100, 100);
  EXPECT_EQ(LogRows(), 2100);  // the 300 from long ago gone, every recent row kept
  close(fd);
}

}  // namespace
