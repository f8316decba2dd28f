// The programs in a hostile environment: a full disk under the store, a store folder the user
// may not write, the skin missing or damaged, the interface font missing. Each gives a clear
// message, keeps what was committed and goes on where it can.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_folder.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

std::string Bin(const std::string& name) {
  const char* dir = std::getenv("MORVANE_BIN_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

ProgramRun Shell(const std::string& command) {
  ProgramRun run;
  FILE* pipe = popen(("( " + command + " ) 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

int64_t QueryInt(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

bool IntegrityOk(const std::string& path) {
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return ok;
}

// A small tmpfs of its own, filled by the store itself: a real full disk.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
    m_dir = NewTestFolder("morvane-fulldisk");
    if (mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=512k,mode=0700") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    m_bMounted = true;
    m_store = m_dir + "/store.db";
  }
  void TearDown() override {
    if (m_bMounted) umount2(m_dir.c_str(), MNT_DETACH);
  }
  ProgramRun Tool(const std::string& args) {
    return Shell(Bin("morvane-store") + " --store " + m_store + " " + args);
  }

  std::string m_dir, m_store;
  bool m_bMounted = false;
};

TEST_F(FullDiskTest, DeliveryAndImportStopWithAClearErrorKeepTheirCommitsAndResumeWithSpace) {
  ASSERT_EQ(Tool("init").exitCode, 0);
  // Room held back, given back later as space returning.
  std::string filler = m_dir + "/filler";
  ASSERT_EQ(Shell("head -c 65536 /dev/zero > " + filler).exitCode, 0);

  ProgramRun bulk = Tool("bulk-deliver SMS Inbox 100000 --batch 100");
  EXPECT_EQ(bulk.exitCode, 1);
  const std::string full = "morvane-store: the disk holding the message store is full: " + m_store;
  EXPECT_NE(bulk.output.find(full), std::string::npos) << bulk.output;
  long long reported = 0;
  for (size_t at = bulk.output.find("committed "); at != std::string::npos;
       at = bulk.output.find("committed ", at + 1))
    reported = std::atoll(bulk.output.c_str() + at + 10);
  EXPECT_GT(reported, 0) << bulk.output;
  int64_t delivered = QueryInt(m_store, "SELECT count(*) FROM messages");
  EXPECT_GE(delivered, reported);
  EXPECT_EQ(delivered % 100, 0) << "a batch was kept in part";
  EXPECT_TRUE(IntegrityOk(m_store));

  std::string mbox = NewTestFolder("morvane-fulldisk-mail") + "/big.mbox";
  {
    std::ofstream out(mbox);
    for (int i = 0; i < 400; ++i)
      out << "From a@example.com Tue Oct 21 12:05:09 2008\nFrom: A <a@example.com>\nSubject: " << i
          << "\n\n"
          << std::string(2000, 'x') << "\n\n";
  }
  ProgramRun import = Tool("import SMS " + mbox);
  EXPECT_EQ(import.exitCode, 1);
  EXPECT_NE(import.output.find(full), std::string::npos) << import.output;
  EXPECT_TRUE(IntegrityOk(m_store));
  EXPECT_GE(QueryInt(m_store, "SELECT count(*) FROM messages"), delivered);

  // Space comes back: the next delivery works and finds everything committed before.
  int64_t before = QueryInt(m_store, "SELECT count(*) FROM messages");
  ASSERT_EQ(unlink(filler.c_str()), 0);
  ProgramRun next = Tool("deliver-sms --from +15550100 --text after");
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(QueryInt(m_store, "SELECT count(*) FROM messages"), before + 1);
  EXPECT_TRUE(IntegrityOk(m_store));
}

// The tool run as an ordinary user (the superuser may write anywhere).
TEST(StoreFolderTest, AFolderTheUserMayNotWriteGivesAClearError) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs the superuser";
  std::string dir = NewTestFolder("morvane-readonly");
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  std::string locked = dir + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);  // the superuser's, not the user's
  std::string tool = Bin("morvane-store");
  // Run as "nobody", with the program readable to it.
  std::string as = "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + dir + " ";
  if (Shell("command -v setpriv").exitCode != 0) GTEST_SKIP() << "needs setpriv";
  if (Shell(as + tool + " --help").exitCode != 0) GTEST_SKIP() << "the build cannot run as nobody";

  ProgramRun fresh = Shell(as + tool + " --store " + locked + "/store.db init");
  EXPECT_EQ(fresh.exitCode, 1);
  EXPECT_NE(fresh.output.find("cannot create the message store: " + locked + "/store.db"),
            std::string::npos)
      << fresh.output;

  // A store of the user's own in a folder that is not: SQLite needs its WAL beside it.
  ASSERT_EQ(Shell(tool + " --store " + locked + "/own.db init").exitCode, 0);
  ASSERT_EQ(chown((locked + "/own.db").c_str(), 65534, 65534), 0);
  ProgramRun existing =
      Shell(as + tool + " --store " + locked + "/own.db deliver-sms --from 1 --text x");
  EXPECT_EQ(existing.exitCode, 1);
  EXPECT_NE(existing.output.find("the folder of the message store cannot be written: " + locked +
                                 "/own.db"),
            std::string::npos)
      << existing.output;
  EXPECT_EQ(QueryInt(locked + "/own.db", "SELECT count(*) FROM messages"), 0);
}

class InboxEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = NewTestFolder("morvane-env");
    std::ofstream(m_dir + "/s.txt") << "wait 800\nshot " << m_dir << "/shot.png\n";
  }
  // The inbox with a script that waits and takes a shot; the environment before the command.
  ProgramRun Inbox(const std::string& binary, const std::string& env = "") {
    return Shell("XDG_RUNTIME_DIR=" + m_dir + " XDG_DATA_HOME=" + m_dir +
                 " XDG_CONFIG_HOME=" + m_dir + " " + env + " " + binary + " --headless --store " +
                 m_dir + "/store.db --script " + m_dir + "/s.txt");
  }
  bool ShotTaken() { return access((m_dir + "/shot.png").c_str(), R_OK) == 0; }
  std::string m_dir;
};

// Started from a terminal, the inbox keeps it quiet: its debug lines go to its log, and to
// standard error only when asked for.
TEST_F(InboxEnvironmentTest, DebugLinesGoToTheLogUnlessStandardErrorIsAskedFor) {
  ProgramRun quiet = Inbox(Bin("morvane"), "XDG_STATE_HOME=" + m_dir);
  ASSERT_TRUE(ShotTaken()) << quiet.output;
  EXPECT_EQ(quiet.output.find("CMAPIEX"), std::string::npos) << quiet.output;
  std::ifstream log(m_dir + "/morvane/debug.log");
  std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("CMAPIEX Logout\n"), std::string::npos) << logged;
  for (const char* asked : {"MORVANE_DEBUG=1", "XDG_STATE_HOME=/nonexistent"}) {
    ProgramRun loud = Inbox(Bin("morvane") + (asked[0] == 'X' ? " --log -" : ""), asked);
    EXPECT_NE(loud.output.find("CMAPIEX Logout"), std::string::npos) << asked << loud.output;
  }
}

// No window can be opened (no display, or one that does not answer): the inbox's first window
// is refused, and the start ends with 2 and says why instead of running unseen.
TEST_F(InboxEnvironmentTest, WithoutAWindowTheInboxEndsWithTwo) {
  for (const char* display : {"DISPLAY=:4711", "DISPLAY="}) {
    ProgramRun run = Shell("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(display) +
                           " XDG_RUNTIME_DIR=" + m_dir + " XDG_DATA_HOME=" + m_dir +
                           " XDG_CONFIG_HOME=" + m_dir + " XDG_STATE_HOME=" + m_dir + " " +
                           Bin("morvane") + " --store " + m_dir + "/store.db");
    EXPECT_EQ(run.exitCode, 2) << display << run.output;
    EXPECT_NE(run.output.find(display[8] == 0 ? "morvane: no display found; run with --headless"
                                              : "morvane: cannot open a window on DISPLAY :4711"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("CMAPIEX Logout"), std::string::npos) << "the debug output leaked";
  }
}

TEST_F(InboxEnvironmentTest, MissingOrDamagedSkinStillStartsAndDraws) {
  ProgramRun normal = Inbox(Bin("morvane"));
  ASSERT_TRUE(ShotTaken()) << normal.output;
  unlink((m_dir + "/shot.png").c_str());

  // The program alone, without its skin beside it.
  std::string bare = m_dir + "/bare";
  ASSERT_EQ(mkdir(bare.c_str(), 0700), 0);
  std::filesystem::copy_file(Bin("morvane"), bare + "/morvane");
  chmod((bare + "/morvane").c_str(), 0700);
  ProgramRun missing = Inbox(bare + "/morvane");
  EXPECT_EQ(missing.exitCode, normal.exitCode) << missing.output;
  EXPECT_TRUE(ShotTaken()) << missing.output;
  unlink((m_dir + "/shot.png").c_str());

  // Every image of the skin cut short.
  std::filesystem::copy(Bin("inbox"), bare + "/inbox", std::filesystem::copy_options::recursive);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(bare + "/inbox"))
    if (entry.is_regular_file()) std::filesystem::resize_file(entry.path(), 20);
  ProgramRun damaged = Inbox(bare + "/morvane");
  EXPECT_EQ(damaged.exitCode, normal.exitCode) << damaged.output;
  EXPECT_TRUE(ShotTaken()) << damaged.output;
}

// The user's own inbox runs while the suite runs: a test program started with the user's
// folders works in folders of its own, so it neither finds that inbox's windows nor stops it.
TEST(TestIsolationTest, TestsIgnoreTheUsersRunningInbox) {
  std::string home = NewTestFolder("morvane-users-home");
  ASSERT_EQ(mkdir((home + "/run").c_str(), 0700), 0);
  std::vector<std::string> users = {"-u",
                                    "MORVANE_TEST_ROOT",
                                    "XDG_RUNTIME_DIR=" + home + "/run",
                                    "XDG_DATA_HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home,
                                    "XDG_STATE_HOME=" + home,
                                    "TMPDIR=" + home};
  // The user's inbox: it holds the name and its windows until its script's input ends.
  std::vector<std::string> args = users;
  for (const std::string& arg : {Bin("morvane"), std::string("--headless"), std::string("--store"),
                                 home + "/store.db", std::string("--script"), std::string("-")})
    args.push_back(arg);
  int toInbox = -1, fromInbox = -1;
  pid_t inbox = StartHelper("/usr/bin/env", args, &toInbox, &fromInbox);
  ASSERT_GT(inbox, 0);
  std::string shot = home + "/ready.png";
  std::string ready = "wait idle\nshot " + shot + "\n";
  ASSERT_EQ(write(toInbox, ready.data(), ready.size()), ssize_t(ready.size()));
  std::string out;
  char buffer[256];
  for (ssize_t n; out.find("shot " + shot) == std::string::npos &&
                  (n = read(fromInbox, buffer, sizeof buffer)) > 0;)
    out.append(buffer, size_t(n));
  ASSERT_NE(out.find("shot " + shot), std::string::npos) << out;

  std::string env = "env";
  for (const std::string& arg : users) env += " " + arg;
  ProgramRun softKeys = Shell(env + " " + Bin("shellui_softkey_test") +
                              " --gtest_filter=SoftKeyTest.TheHostGoesWithTheLastBar*");
  EXPECT_EQ(softKeys.exitCode, 0) << softKeys.output;
  ProgramRun instance = Shell(env + " " + Bin("single_instance_test") +
                              " --gtest_filter=RunningInstance.StartThatCannotHandOver*");
  EXPECT_EQ(instance.exitCode, 0) << instance.output;

  ASSERT_EQ(write(toInbox, "quit\n", 5), 5);
  close(toInbox);
  close(fromInbox);
  EXPECT_EQ(WaitExitCode(inbox), 1) << "the user's inbox ran on to its end";
}

}  // namespace
