// morvane-store run as a separate program: its commands, exit codes, bad input, a store
// locked by another writer, and kill -9 in the middle of a bulk delivery.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <thread>

#include "platform/sys/text.h"
#include "tests/support/mapi_test_util.h"
#include "tests/support/tool_process.h"

namespace {
// Drives morvane-store from outside and checks its exit codes, its printed text and the SQLite
// file it leaves behind. Spawn starts the program on two pipes, and RunTool drains both and
// collects the result in a ToolRun; the kill test calls Spawn itself because it must act while the
// child still runs. The query helpers and ExecSql open their own connection to the store, so a
// test can read results or plant damage without going through the tool. Tests that swap or cut the
// file do so between runs, when no tool process has it open.
struct ToolRun {
  // Stays -1 if the child could not be started or was ended by a signal, which matches none of the
  // codes the tests expect.
  int exitCode = -1;
  std::string out, err;
};

// Reads until end of file, which on a pipe comes once every copy of the write end is closed. A
// read error ends it too and leaves what was read so far.
std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Starts the tool with its standard output on a pipe; the caller reads and waits.
pid_t Spawn(const std::vector<std::string>& args, int* outFd, int* errFd) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    ExecTool(StoreToolPath(), args);
  }
  // The parent must drop its copies of the write ends, or the readers would never see end of file
  // after the child exits.
  close(out[1]);
  close(err[1]);
  *outFd = out[0];
  *errFd = err[0];
  return pid;
}

ToolRun RunTool(const std::vector<std::string>& args) {
  ToolRun run;
  int outFd = -1, errFd = -1;
  pid_t pid = Spawn(args, &outFd, &errFd);
  if (pid < 0) return run;
  // The two pipes are drained at the same time: a child blocked on a full error pipe would never
  // close its output, so reading one after the other could hang.
  std::thread errReader([&] { run.err = ReadAll(errFd); });
  run.out = ReadAll(outFd);
  errReader.join();
  close(outFd);
  close(errFd);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Returns the first column of the first row, or -1 if the file does not open, the SQL fails or no
// row comes back; a NULL reads as 0. The open flags leave out SQLITE_OPEN_CREATE, so looking at a
// missing store does not make one.
int64_t QueryInt(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// Works like QueryInt, with an empty string for failure, no row and NULL alike. The text is copied
// before sqlite3_finalize, which frees the memory sqlite3_column_text points to.
std::string QueryText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      if (const unsigned char* text = sqlite3_column_text(stmt, 0))
        value = reinterpret_cast<const char*>(text);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// Returns void because GoogleTest's ASSERT macros need it. A failed ASSERT here leaves this helper
// alone; the calling test goes on.
void ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

class StoreToolTest : public TempStoreTest {
 protected:
  ToolRun Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"--store", m_path});
    return RunTool(args);
  }
};

TEST_F(StoreToolTest, ExitCodesTellSuccessFailureAndUsage) {
  // Code 2 is for calls wrong in themselves, 1 for well-formed ones that cannot be carried out:
  // list without an account gives 2, list Nobody gives 1. The twenty-digit counts exceed the
  // 64-bit maximum of 9223372036854775807 and must be refused, not wrapped or clamped. A slash
  // separates levels in a folder path, as in Inbox/Projects, so a/b cannot be a single name.
  struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"init"}, 0},
      {{"--help"}, 0},
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"list"}, 2},
      {{"bulk-deliver", "SMS", "Inbox", "ten"}, 2},
      {{"bulk-deliver", "SMS", "Inbox", "99999999999999999999"}, 2},
      {{"bulk-deliver", "SMS", "Inbox", "1", "--batch", "-99999999999999999999"}, 2},
      {{"add-folder", "SMS", "a/b"}, 2},
      {{"sim", "--capacity", "-3"}, 2},
      {{"add-account", "  ", "--email", "a@example.com"}, 2},
      {{"list", "Nobody"}, 1},
      {{"delete-account", "SMS"}, 1},
  };
  for (const auto& c : cases) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args[0]) << run.err;
  }
  ToolRun help = Tool({"--help"});
  for (const char* verb :
       {"init", "demo", "accounts", "add-account", "delete-account", "folders", "add-folder",
        "list", "deliver-sms", "deliver-mail", "queue", "mark", "sim", "bulk-deliver", "import"})
    EXPECT_NE(help.out.find(verb), std::string::npos) << verb;
}

TEST_F(StoreToolTest, WithoutStoreOptionTheUsersDataFolderIsUsed) {
  std::string data = m_dir + "/data";
  // The child inherits the environment, so the variable is set just around this one run.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  ToolRun run = RunTool({"init"});
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, data + "/morvane/store.db\n");
  EXPECT_EQ(QueryText(data + "/morvane/store.db", "PRAGMA journal_mode"), "wal");
}

TEST_F(StoreToolTest, AccountsFoldersAndMessagesAreManagedAndListed) {
  ASSERT_EQ(Tool({"add-account", "Work", "--email", "ann@example.com"}).exitCode, 0);
  EXPECT_EQ(Tool({"add-account", "Work", "--email", "x@example.com"}).exitCode, 1);
  EXPECT_EQ(Tool({"accounts"}).out, "SMS\nActiveSync\nWork\n");
  ASSERT_EQ(Tool({"add-folder", "Work", "Projects", "--parent", "Inbox"}).exitCode, 0);
  // The parent is given as a path here, so the new folder lands on the third level, indented by
  // four spaces in the listing below.
  ASSERT_EQ(Tool({"add-folder", "Work", "2008", "--parent", "Inbox/Projects"}).exitCode, 0);
  EXPECT_EQ(Tool({"folders", "Work"}).out,
            "Inbox\n  Projects\n    2008\nOutbox\nSent Items\nDeleted Items\nDrafts\n");
  ASSERT_EQ(Tool({"deliver-mail", "Work", "--from", "Bob Stone <bob@example.com>", "--subject",
                  "Lunch", "--body", "At noon?"})
                .exitCode,
            0);
  ToolRun list = Tool({"list", "Work"});
  // Nine characters of name, a tab, five of subject and a tab make the 16 compared; the time that
  // follows depends on the clock.
  EXPECT_EQ(list.out.substr(0, 16), "Bob Stone\tLunch\t");
  EXPECT_NE(list.out.find("\tunread\n"), std::string::npos);
  ASSERT_EQ(Tool({"mark", "Work", "--read", "--subject", "Lunch"}).exitCode, 0);
  EXPECT_NE(Tool({"list", "Work", "Inbox"}).out.find("\tread\n"), std::string::npos);
  EXPECT_EQ(Tool({"--json", "accounts"}).out.substr(0, 2), "[{");
  EXPECT_EQ(QueryText(m_path, "SELECT email FROM stores WHERE name = 'Work'"),
            "Work <ann@example.com>");
  ASSERT_EQ(
      Tool({"queue", "Work", "--from", "Eve <eve@example.com>", "--subject", "Later"}).exitCode, 0);
  EXPECT_EQ(Tool({"queue"}).out, "Work\tEve\tLater\n");
  ASSERT_EQ(Tool({"delete-account", "Work"}).exitCode, 0);
  EXPECT_EQ(Tool({"accounts"}).out, "SMS\nActiveSync\n");
}

// Names, senders and subjects come from outside: in the text output their control
// characters are escaped, so no message can move the terminal's cursor, set its title or
// break the one-line-per-item form; --json shows them as JSON strings.
TEST_F(StoreToolTest, TextOutputEscapesControlCharacters) {
  const std::string account = "Evil\x1b[2J\nCo";
  ASSERT_EQ(Tool({"add-account", account, "--email", "e@example.com"}).exitCode, 0);
  // The literal is split after the 07 escape because a hex escape would swallow the B of Box as
  // another digit.
  ASSERT_EQ(Tool({"add-folder", account,
                  "\x1b]0;owned\x07"
                  "Box",
                  "--parent", "Inbox"})
                .exitCode,
            0);
  ASSERT_EQ(
      Tool({"deliver-mail", account, "--from", "Ann <ann@example.com>", "--subject", "s"}).exitCode,
      0);
  // Written straight into the table, the control characters reach the listing whatever the input
  // side does with them. char(155) is U+009B, the one-character form of the terminal sequence ESC
  // [.
  ExecSql(m_path,
          "UPDATE messages SET sender_name = 'Ann' || char(13, 10) || 'X\\Y',"
          " subject = char(155) || '31mHi' || char(9) || 'there' || char(127)");
  EXPECT_EQ(Tool({"accounts"}).out, "SMS\nActiveSync\nEvil\\x1b[2J\\nCo\n");
  EXPECT_EQ(Tool({"folders", account}).out,
            "Inbox\n  \\x1b]0;owned\\x07Box\nOutbox\nSent Items\nDeleted Items\nDrafts\n");
  ToolRun list = Tool({"list", account});
  // Searching from offset 20 skips the tab after the sender: that field is 11 characters long, its
  // tab is at 11, and the subject runs from 12. The next real tab ends the subject, since the one
  // inside it is now a backslash and a t.
  EXPECT_EQ(list.out.substr(0, list.out.find('\t', 20)),
            "Ann\\r\\nX\\\\Y\t\\u009b31mHi\\tthere\\x7f");
  // One newline and three tabs mean that just the separators between sender, subject, time and
  // read state are left.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1);
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\t'), 3);
  EXPECT_NE(Tool({"--json", "list", account}).out.find("\"from\": \"Ann\\u000d\\u000aX\\\\Y\""),
            std::string::npos);
}

TEST_F(StoreToolTest, MailIsImportedFromMboxAndSingleMessageFiles) {
  ASSERT_EQ(Tool({"add-account", "Work", "--email", "me@example.com"}).exitCode, 0);
  std::string mbox = m_dir + "/box.mbox", eml = m_dir + "/one.eml";
  {
    std::ofstream out(mbox);
    // A line starting with From and a space opens each message. The first one's Date header,
    // 14:05:09 at +0200, is the 12:05:09 UTC expected below, and its folded subject is joined with
    // a single space.
    out << "From bob@example.com Tue Oct 21 12:05:09 2008\n"
           "From: Bob Stone <bob@example.com>\nSubject: First\n  folded\n"
           "Date: Tue, 21 Oct 2008 14:05:09 +0200\n\nHello there.\n\n"
           "From alice@example.com Wed Oct 22 09:00:00 2008\n"
           "From: Alice <alice@example.com>\nSubject: Second\n\nBody two.\n";
    std::ofstream one(eml);
    one << "Subject: Lonely\r\nFrom: Carol <carol@example.com>\r\n\r\nJust one.\r\n";
  }
  EXPECT_EQ(Tool({"import", "Work", mbox}).out,
            "imported 2, duplicates 0, skipped 0\n  Inbox\t2\n");
  EXPECT_EQ(Tool({"import", "Work", eml, "Drafts"}).out,
            "imported 1, duplicates 0, skipped 0\n  Drafts\t1\n");
  EXPECT_EQ(Tool({"import", "Work", m_dir + "/missing.eml"}).exitCode, 1);
  EXPECT_EQ(QueryText(m_path, "SELECT subject FROM messages WHERE sender_addr = 'bob@example.com'"),
            "First folded");
  // 2008-10-21 12:05:09 UTC as a FILETIME.
  EXPECT_EQ(QueryInt(m_path, "SELECT delivery_time FROM messages WHERE sender_name = 'Bob Stone'"),
            (1224590709LL * 10000000) + 116444736000000000LL);
  EXPECT_EQ(QueryText(m_path, "SELECT body FROM messages WHERE sender_name = 'Alice'"),
            "Body two.");
  EXPECT_EQ(QueryInt(m_path,
                     "SELECT count(*) FROM messages m JOIN folders f ON f.id = m.folder_id"
                     " WHERE f.name = 'Drafts' AND m.subject = 'Lonely'"),
            1);
}

TEST_F(StoreToolTest, SimCommandsFillClearAndRemoveTheCard) {
  ASSERT_EQ(Tool({"sim", "--capacity", "3"}).exitCode, 0);
  ASSERT_EQ(
      Tool({"deliver-sms", "--from", "+15550100", "--text", "kept on the card", "--sim"}).exitCode,
      0);
  EXPECT_EQ(QueryInt(m_path, "SELECT sim_index FROM messages WHERE class = 'IPM.SMStext.SIM'"), 1);
  // Of three slots one is taken, so --fill adds two messages and the next delivery finds no room.
  EXPECT_EQ(Tool({"sim", "--fill"}).out, "SIM: 3 of 3 used\n");
  EXPECT_EQ(Tool({"deliver-sms", "--from", "1", "--text", "no room", "--sim"}).exitCode, 1);
  EXPECT_EQ(Tool({"sim", "--clear"}).out, "SIM: 0 of 3 used\n");
  EXPECT_EQ(Tool({"sim", "--absent"}).out, "SIM: absent\n");
  // The card was cleared two steps earlier, so this refusal comes from its absence and not from a
  // lack of room.
  EXPECT_EQ(Tool({"deliver-sms", "--from", "1", "--text", "no card", "--sim"}).exitCode, 1);
  EXPECT_EQ(Tool({"sim", "--present"}).exitCode, 0);
}

TEST_F(StoreToolTest, DemoFillsEveryKindOfMessage) {
  ToolRun demo = Tool({"demo"});
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_EQ(Tool({"demo"}).exitCode, 1);  // once only
  EXPECT_GE(QueryInt(m_path, "SELECT count(*) FROM messages"), 40);
  for (const char* cls :
       {"IPM.SMStext", "IPM.SMSText", "IPM.SI", "IPM.MMS", "IPM.Note", "IPM.SMStext.SIM"}) {
    std::string sql = std::string("SELECT count(*) FROM messages WHERE class = '") + cls + "'";
    EXPECT_GT(QueryInt(m_path, sql.c_str()), 0) << cls;
  }
  EXPECT_GE(QueryInt(m_path, "SELECT count(*) FROM sim_messages"), 2);
  EXPECT_GT(QueryInt(m_path, "SELECT count(*) FROM messages WHERE length(subject) > 500"), 0);
  // In SQLite & binds tighter than =, so this tests (flags & 1) = 0; C would group it the other
  // way.
  EXPECT_GT(QueryInt(m_path, "SELECT count(*) FROM messages WHERE flags & 1 = 0"), 0);
  EXPECT_GT(QueryInt(m_path, "SELECT count(*) FROM messages WHERE flags & 1 = 1"), 0);
  EXPECT_GT(QueryInt(m_path, "SELECT count(*) FROM messages WHERE delivery_time IS NULL"), 0);
  // Role 0 is neither the top of a tree (1) nor an Inbox (2), as other queries here use them, so
  // this wants a folder nested inside an ordinary one.
  EXPECT_GT(QueryInt(m_path,
                     "SELECT count(*) FROM folders f JOIN folders p ON f.parent_id = p.id"
                     " WHERE p.role = 0"),
            0);
  EXPECT_EQ(Tool({"accounts"}).out, "SMS\nActiveSync\nWork Mail\n");
  // Some arrived today, none later than now, whatever the hour the demo was made.
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // Minus one lets mktime work out whether daylight saving time applied at midnight, which can
  // differ from now on the day the clocks change.
  local.tm_isdst = -1;
  // Turns Unix seconds into FILETIME ticks of 100 ns counted from 1601; second 0 becomes
  // 116444736000000000.
  auto fileTime = [](time_t t) { return std::to_string(t * 10000000LL + 116444736000000000LL); };
  std::string later = "SELECT count(*) FROM messages WHERE delivery_time > " + fileTime(now + 1);
  std::string today =
      "SELECT count(*) FROM messages WHERE delivery_time >= " + fileTime(mktime(&local));
  EXPECT_EQ(QueryInt(m_path, later.c_str()), 0);
  EXPECT_GT(QueryInt(m_path, today.c_str()), 3);
}

// A store missing its messages table lists nothing as if empty no more: it is damaged.
TEST_F(StoreToolTest, AStoreMissingATableIsReportedAsDamage) {
  ASSERT_EQ(Tool({"init"}).exitCode, 0);
  ExecSql(m_path, "DROP TABLE messages");
  ToolRun run = Tool({"list", "SMS"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "morvane-store: the message store is damaged (its table messages is missing): " +
                m_path + "\n");
}

// Keeps just the permission bits, without the file type. The -1 for a file that cannot be examined
// equals no real mode.
int FileMode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST_F(StoreToolTest, ForeignFileIsReportedAndLeftAsItWas) {
  {
    std::ofstream out(m_path);
    out << "my notes";
  }
  ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
  ToolRun run = Tool({"accounts"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("not a Morvane message store"), std::string::npos);
  std::ifstream in(m_path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "my notes");
  // Its mode is the owner's business: only a store is made private.
  EXPECT_EQ(FileMode(m_path), 0644);
}

// Another program's SQLite database, in WAL mode with its WAL left beside it, keeps the modes
// of both files.
TEST_F(StoreToolTest, ForeignDatabaseKeepsItsModes) {
  // This connection stays open until the modes are checked: the last one to close would normally
  // checkpoint and delete the -wal file.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         " CREATE TABLE notes(x); INSERT INTO notes VALUES(1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const char* suffix : {"", "-wal"}) ASSERT_EQ(chmod((m_path + suffix).c_str(), 0644), 0);
  ToolRun run = Tool({"list", "SMS"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("not a Morvane message store"), std::string::npos);
  for (const char* suffix : {"", "-wal"}) EXPECT_EQ(FileMode(m_path + suffix), 0644) << suffix;
  sqlite3_close(other);
}

TEST_F(StoreToolTest, DamagedStoreIsReportedAsDamageWithItsPath) {
  ASSERT_EQ(Tool({"add-account", "Work", "--email", "ann@example.com"}).exitCode, 0);
  ASSERT_EQ(Tool({"add-folder", "Work", "Projects", "--parent", "Inbox"}).exitCode, 0);
  std::string eml = m_dir + "/one.eml";
  {
    std::ofstream out(eml);
    out << "Subject: Hi\n\nBody\n";
  }
  const char* kTop =
      "(SELECT id FROM folders WHERE role = 1 AND store_id ="
      " (SELECT id FROM stores WHERE name = 'Work'))";
  const std::string kInbox =
      "(SELECT id FROM folders WHERE role = 2 AND store_id ="
      " (SELECT id FROM stores WHERE name = 'Work'))";
  // Each entry damages the store in one way and names a command that has to notice. Hanging the
  // top under the Inbox closes a loop, top to Inbox to top, so a walk along parent_id with no
  // guard would never end. The commands differ so that listing, importing, adding and marking each
  // meet it.
  struct {
    std::string damage;
    std::vector<std::string> args;
  } cases[] = {
      // The top of the folder tree is its own parent, or the Inbox's child.
      {std::string("UPDATE folders SET parent_id = id WHERE id = ") + kTop, {"folders", "Work"}},
      {std::string("UPDATE folders SET parent_id = id WHERE id = ") + kTop,
       {"list", "Work", "Projects"}},
      {std::string("UPDATE folders SET parent_id = ") + kInbox + " WHERE id = " + kTop,
       {"--json", "folders", "Work"}},
      {std::string("UPDATE folders SET parent_id = ") + kInbox + " WHERE id = " + kTop,
       {"import", "Work", eml, "Projects"}},
      {std::string("UPDATE folders SET parent_id = ") + kInbox + " WHERE id = " + kTop,
       {"add-folder", "Work", "New", "--parent", "Projects"}},
      {std::string("UPDATE folders SET parent_id = ") + kInbox + " WHERE id = " + kTop,
       {"mark", "Work", "Projects", "--read", "--all"}},
      {"PRAGMA user_version = 0", {"accounts"}},
      {"PRAGMA user_version = -7", {"sim"}},
  };
  for (const auto& c : cases) {
    // Just the main file is copied, so this relies on the earlier connections having closed and
    // moved the WAL into it.
    std::string undo = m_path + ".good";
    ASSERT_EQ(system(("cp '" + m_path + "' '" + undo + "'").c_str()), 0);
    ExecSql(m_path, c.damage);
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.damage << " " << c.args[0];
    EXPECT_NE(run.err.find("the message store is damaged"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(m_path), std::string::npos) << run.err;
    // Renaming the copy back gives the next case an undamaged store, so the damage does not add
    // up.
    ASSERT_EQ(rename(undo.c_str(), m_path.c_str()), 0);
  }
}

// A stored time may hold any number: one outside the FILETIME range lists without a time
// (never as a year past 30,000), one inside it with its date.
TEST_F(StoreToolTest, ExtremeStoredTimesListWithoutOverflow) {
  ASSERT_EQ(Tool({"deliver-sms", "--from", "+441", "--text", "Hi"}).exitCode, 0);
  // The first value comes to the smallest 64-bit integer and the third is the largest. The last is
  // 14:05:09 UTC on the day shown.
  struct {
    const char* time;
    std::string shown;
  } cases[] = {
      {"-9223372036854775807 - 1", ""},
      {"-1", ""},
      {"9223372036854775807", "30828-09-14"},
      {"128690715090000000", "2008-10-21"},
  };
  for (const auto& c : cases) {
    ExecSql(m_path, std::string("UPDATE messages SET delivery_time = ") + c.time);
    ToolRun run = Tool({"list", "SMS"});
    ASSERT_EQ(run.exitCode, 0) << c.time << run.err;
    // The time is the third field: this finds the second tab, and the text from there to the next
    // tab is cut out.
    size_t tab = run.out.find('\t', run.out.find('\t') + 1);
    ASSERT_NE(tab, std::string::npos) << run.out;
    std::string time = run.out.substr(tab + 1, run.out.find('\t', tab + 1) - tab - 1);
    // One character more than the expected text is compared: a date must be followed by a space,
    // and an empty expectation demands an empty field.
    EXPECT_EQ(time.substr(0, c.shown.size() + 1), c.shown + (c.shown.empty() ? "" : " "))
        << c.time << ": " << run.out;
    EXPECT_NE(Tool({"--json", "list", "SMS"}).out.find("\"time\": \"" + c.shown), std::string::npos)
        << c.time;
  }
}

// Reading refuses folders nested past 256 levels, so add-folder makes none: it says why, and the
// tree stays readable.
TEST_F(StoreToolTest, FoldersAreMadeNoDeeperThanTheStoreReadsThem) {
  ASSERT_EQ(Tool({"init"}).exitCode, 0);
  // Below the SMS Inbox (level 1), levels 2 to 256; the last is "bottom".
  std::string sql =
      "INSERT INTO folders(store_id, parent_id, name, folder_type, role) SELECT store_id, id,"
      " 'd', 1, 0 FROM folders WHERE role = 2 AND store_id = (SELECT id FROM stores WHERE name ="
      " 'SMS');";
  // Each statement hangs its folder under the row with the highest id, which is the one just
  // inserted. The 254 rounds and the insert before them make 255 folders, so bottom sits on level
  // 256 and a child of it would be on 257.
  for (int level = 3; level <= 256; ++level)
    sql += std::string("INSERT INTO folders(store_id, parent_id, name, folder_type, role) SELECT") +
           " store_id, id, '" + (level == 256 ? "bottom" : "d") +
           "', 1, 0 FROM folders WHERE id = (SELECT max(id) FROM folders);";
  ExecSql(m_path, sql);
  ASSERT_EQ(Tool({"folders", "SMS"}).exitCode, 0);
  ToolRun add = Tool({"add-folder", "SMS", "deeper", "--parent", "bottom"});
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_NE(add.err.find("cannot add the folder deeper: it would nest deeper than 256 levels"),
            std::string::npos)
      << add.err;

  EXPECT_EQ(QueryInt(m_path, "SELECT count(*) FROM folders WHERE name = 'deeper'"), 0);
  EXPECT_EQ(Tool({"folders", "SMS"}).exitCode, 0);
}

TEST_F(StoreToolTest, CommandsThatOnlyReadRefuseAMissingStore) {
  std::string typo = m_dir + "/typo/store.db";
  // args is a copy, so two words can be put in front of it; the command then stands at args[2],
  // which the failure message uses.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"list", "SMS"}, {"accounts"}, {"folders", "SMS"}, {"sim"}, {"queue"}}) {
    args.insert(args.begin(), {"--store", typo});
    ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 1) << args[2];
    EXPECT_EQ(run.err, "morvane-store: there is no message store at " + typo +
                           " (a command that writes, such as init, makes one)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_NE(access((m_dir + "/typo").c_str(), F_OK), 0) << "nothing was created";
  }
  // With --fill the sim command writes, so it makes the folder and the store, and the list after
  // it succeeds.
  EXPECT_EQ(RunTool({"--store", typo, "sim", "--fill"}).exitCode, 0);
  EXPECT_EQ(RunTool({"--store", typo, "list", "SMS"}).exitCode, 0);
}

TEST_F(StoreToolTest, CorruptOrTruncatedStoreIsReportedAsDamage) {
  ASSERT_EQ(Tool({"bulk-deliver", "SMS", "Inbox", "3000", "--batch", "3000"}).exitCode, 0);
  int64_t pageSize = QueryInt(m_path, "PRAGMA page_size");
  int64_t pages = QueryInt(m_path, "PRAGMA page_count");
  // SQLite numbers pages from 1, so this page starts at byte (root - 1) * pageSize; page 3 of
  // 4096-byte pages starts at 8192.
  int64_t root = QueryInt(m_path, "SELECT rootpage FROM sqlite_master WHERE name = 'messages'");
  ASSERT_GT(pages, 20);
  std::string good = m_path + ".good";
  ASSERT_EQ(system(("cp '" + m_path + "' '" + good + "'").c_str()), 0);
  const std::string damage = "morvane-store: the message store is damaged: " + m_path + "\n";
  {
    // The messages table's root page overwritten.
    int fd = open(m_path.c_str(), O_WRONLY);
    std::string junk(static_cast<size_t>(pageSize), '\x5a');
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), (root - 1) * pageSize),
              static_cast<ssize_t>(junk.size()));
    close(fd);
    ToolRun run = Tool({"list", "SMS"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, damage);
  }
  // The cuts leave half of the pages, the first page alone, and 40 bytes, which is less than
  // SQLite's 100-byte file header. The good copy is put back before each cut, so one does not
  // build on another.
  for (int64_t size : {pageSize * (pages / 2), pageSize, int64_t{40}}) {
    ASSERT_EQ(system(("cp '" + good + "' '" + m_path + "'").c_str()), 0);
    ASSERT_EQ(truncate(m_path.c_str(), size), 0);
    ToolRun run = Tool({"list", "SMS"});
    EXPECT_EQ(run.exitCode, 1) << size;
    EXPECT_EQ(run.err, damage) << size;
  }
}

TEST_F(StoreToolTest, InvalidUtf8EntersTheStoreAsValidTextAndStaysReachable) {
  const std::string bad = "Caf\xE9 \xFF";  // Latin-1 bytes, not UTF-8
  // Each bad byte turns into one U+FFFD, EF BF BD in UTF-8: E9 announces two more bytes but a
  // space follows, and FF is never valid.
  const std::string fixed = "Caf\xEF\xBF\xBD \xEF\xBF\xBD";
  ASSERT_EQ(Tool({"deliver-sms", "--from", bad, "--text", "x\xC3"}).exitCode, 0);
  ASSERT_EQ(Tool({"add-folder", "SMS", bad, "--parent", "Inbox"}).exitCode, 0);
  EXPECT_EQ(QueryText(m_path, "SELECT sender_name FROM messages"), fixed);
  EXPECT_EQ(QueryText(m_path, "SELECT subject FROM messages"), "x\xEF\xBF\xBD");
  EXPECT_EQ(QueryInt(m_path, ("SELECT count(*) FROM folders WHERE name = '" + fixed + "'").c_str()),
            1);
  // The same bad bytes given again name the same folder.
  EXPECT_EQ(Tool({"list", "SMS", bad}).exitCode, 0);
  // The second add fails because the repaired name is already taken; matching the raw bytes
  // against the stored name would have found nothing.
  EXPECT_EQ(Tool({"add-folder", "SMS", bad, "--parent", "Inbox"}).exitCode, 1);
  // A store written by another program with raw bytes still gives valid JSON.
  ExecSql(m_path, "UPDATE messages SET subject = CAST(X'41FF42' AS TEXT)");
  // The stored bytes are 41 FF 42, and the cast relabels them as text without checking them, so
  // the repair has to happen on output.
  ToolRun json = Tool({"--json", "list", "SMS"});
  EXPECT_NE(json.out.find("\"subject\": \"A\xEF\xBF\xBD"
                          "B\""),
            std::string::npos)
      << json.out;
}

TEST_F(StoreToolTest, ImportedRawBytesAreStoredAsValidUtf8) {
  std::string eml = m_dir + "/latin1.eml";
  {
    std::ofstream out(eml, std::ios::binary);
    out << "From: Ren\xE9 <rene@example.com>\nSubject: Caf\xE9 \xFF\n\nVoil\xE0 \xC3\n";
  }
  ToolRun run = Tool({"import", "SMS", eml});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* column : {"subject", "sender_name", "body"}) {
    std::string sql = std::string("SELECT ") + column + " FROM messages";
    std::string text = QueryText(m_path, sql.c_str());
    // QueryText also returns an empty string for a failed query, so that is ruled out before the
    // text is compared.
    EXPECT_FALSE(text.empty()) << column;
    EXPECT_EQ(ValidUtf8(text), text) << column << ": " << text;
  }
}

TEST_F(StoreToolTest, WriterWaitsForAnotherWritersLock) {
  ASSERT_EQ(Tool({"init"}).exitCode, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the tool
  // has to wait until the thread commits after about 300 ms.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([db] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  ToolRun run = Tool({"deliver-sms", "--from", "+1", "--text", "patient"});
  // The thread still uses db until it ends, so the join has to come before the close.
  release.join();
  sqlite3_close(db);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(QueryInt(m_path, "SELECT count(*) FROM messages"), 1);
}

TEST_F(StoreToolTest, KillDuringBulkDeliveryLosesNoCommittedMessage) {
  ASSERT_EQ(Tool({"init"}).exitCode, 0);
  // The fixed seed repeats the batch counts and delays from run to run, though the exact point of
  // each kill still varies with scheduling.
  std::mt19937 random(20081021);
  const int kBatch = 25;
  int64_t before = 0;
  for (int round = 0; round < 20; ++round) {
    int outFd = -1, errFd = -1;
    pid_t pid = Spawn({"--store", m_path, "bulk-deliver", "SMS", "Inbox", "100000", "--batch",
                       std::to_string(kBatch)},
                      &outFd, &errFd);
    ASSERT_GT(pid, 0);
    // Let a few batches commit, then kill at an arbitrary moment inside a later one.
    int wanted = 1 + static_cast<int>(random() % 4);
    std::string seen;
    int committed = 0;
    char c;
    // One byte per read lets the loop stop right at the wanted newline; anything further stays in
    // the pipe for ReadAll below. The loop also ends if the child closes its output early.
    while (committed < wanted && read(outFd, &c, 1) == 1) {
      seen += c;
      if (c == '\n') ++committed;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    seen += ReadAll(outFd);
    close(outFd);
    close(errFd);
    int64_t lastReported = 0;
    size_t pos = 0;
    while ((pos = seen.find("committed ", pos)) != std::string::npos) {
      // The marker and its space are ten characters, so the number is parsed from just after them,
      // and the last one found wins.
      lastReported = std::atoll(seen.c_str() + pos + 10);
      pos += 10;
    }
    int64_t count = QueryInt(m_path, "SELECT count(*) FROM messages");
    // More rows than reported are allowed, since the kill may fall between a commit and its line.
    // After a report of 50, a growth of 50 or 75 passes, while 25 means a lost batch and 60 a
    // batch stored in part.
    EXPECT_GE(count - before, lastReported) << "round " << round;
    EXPECT_EQ((count - before) % kBatch, 0) << "a batch was stored in part";
    EXPECT_EQ(QueryText(m_path, "PRAGMA integrity_check"), "ok");
    before = count;
  }
  // The store still opens and serves after all that.
  EXPECT_EQ(Tool({"list", "SMS"}).exitCode, 0);
}
}  // namespace
