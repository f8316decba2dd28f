// A sync of 2,000 messages whose connection is cut at random moments, twenty times, while the
// server's mailbox changes between runs: each next sync ends with exactly the server's
// messages, none doubled and none lost, and the store stays whole.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <set>

#include "tests/support/cut_proxy.h"
#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

namespace {
constexpr int kMessages = 2000;
constexpr int kRuns = 20;

std::string Message(int n) {
  std::string id = "m" + std::to_string(n);
  return "From: Bob <bob@example.com>\nTo: ann@example.com\nSubject: " + id + "\nMessage-ID: <" +
         id + "@example.com>\nDate: Mon, 4 Jan 2027 10:00:00 +0000\n\nMessage number " +
         std::to_string(n) + " of the test.\n";
}

// The subjects of the account's Inbox, each as often as it is there.
std::multiset<std::string> StoredSubjects(const std::string& path, std::string* integrity) {
  std::multiset<std::string> subjects;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return subjects;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT m.subject FROM messages m JOIN folders f ON f.id = m.folder_id"
                     " JOIN stores s ON s.id = f.store_id WHERE s.name = 'Work' AND f.role = 2",
                     -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    subjects.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  if (sqlite3_step(stmt) == SQLITE_ROW)
    *integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return subjects;
}

class ImapCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MailServerOptions options;
    options.bSmtp = false;
    m_servers.reset(new CMailServers(options));
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_proxy.reset(new CCutProxy(m_servers->ImapsPort()));
    m_store = m_servers->Dir() + "/store.db";
    setenv("XDG_CONFIG_HOME", (m_servers->Dir() + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  void AddAccount() {
    ToolOutput add = RunToolCaptured(m_servers->AddAccountArgs(m_store, "Work", m_proxy->Port()));
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  ToolOutput Sync() { return RunToolCaptured({"--store", m_store, "--json", "sync", "Work"}); }

  std::unique_ptr<CMailServers> m_servers;
  std::unique_ptr<CCutProxy> m_proxy;
  std::string m_store;
};

TEST_F(ImapCutTest, EveryCutSyncIsMadeWholeByTheNext) {
  std::set<std::string> onServer;
  int next = 0;
  for (; next < kMessages; ++next) {
    ASSERT_TRUE(m_servers->Deliver("INBOX", Message(next), next % 3 == 0));
    onServer.insert("m" + std::to_string(next));
  }
  // The bytes of a whole first sync, to cut within.
  AddAccount();
  ASSERT_EQ(Sync().exitCode, 0);
  int64_t whole = m_proxy->TakeRelayed();
  ASSERT_GT(whole, 0);
  std::mt19937 random(20);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Every other run starts from an empty account, the others from what the last left.
    if (run % 2 == 0) {
      ASSERT_EQ(RunToolCaptured({"--store", m_store, "delete-account", "Work"}).exitCode, 0);
      AddAccount();
    }
    // Meanwhile the server changes: messages go, new ones come.
    for (int k = 0; k < 5; ++k) {
      std::string victim =
          *std::next(onServer.begin(), static_cast<long>(random() % onServer.size()));
      int code = -1;
      // Searches match within the text: the identifier with its brackets names one message.
      m_servers->Doveadm(
          {"expunge", "mailbox", "INBOX", "header", "Message-ID", "<" + victim + "@"}, &code);
      ASSERT_EQ(code, 0);
      onServer.erase(victim);
      ASSERT_TRUE(m_servers->Deliver("INBOX", Message(next), false));
      onServer.insert("m" + std::to_string(next++));
    }
    m_proxy->CutAfter(static_cast<int64_t>(random() % static_cast<uint64_t>(whole)));
    Sync();  // cut somewhere: it may fail or, cut late, finish
    m_proxy->CutAfter(-1);
    ToolOutput sync = Sync();
    ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
    std::string integrity;
    std::multiset<std::string> stored = StoredSubjects(m_store, &integrity);
    EXPECT_EQ(integrity, "ok");
    EXPECT_EQ(stored.size(), onServer.size());
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), onServer);
  }
}
}  // namespace
