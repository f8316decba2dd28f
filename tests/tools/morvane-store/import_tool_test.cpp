// morvane-store import and import-sms run as a user would run them, on real-shaped mail, a
// Maildir++ tree and a phone's SMS backup: what lands where, duplicates, broken messages,
// input that is no mail, and kill -9 in the middle of an import.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tool_process.h"

namespace {
const std::string kFixtures = MORVANE_IMPORT_FIXTURES;

struct ToolRun {
  // Stays -1 when the tool did not exit by itself, for instance when a signal ended it, so it
  // equals no real exit code.
  int exitCode = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts the tool with its output in files; the caller waits.
pid_t Spawn(const std::vector<std::string>& args, const std::string& outPath,
            const std::string& errPath) {
  std::fflush(nullptr);  // or the child would write the parent's buffered output again
  pid_t pid = fork();
  if (pid == 0) {
    // Redirected in the child only, so the output of the test itself is untouched.
    FILE* out = std::freopen(outPath.c_str(), "w", stdout);
    FILE* err = std::freopen(errPath.c_str(), "w", stderr);
    // _exit and not exit: the child is a copy of the test process and must not run that process's
    // exit handlers.
    if (!out || !err) _exit(126);
    ExecTool(StoreToolPath(), args);
  }
  return pid;
}

// Each test has its own directory with its own store. Tool runs the program as a separate process
// on that store, and Query opens the database file directly, so the tests check what was really
// stored and not only what the tool reports.
class ImportToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/morvane-import-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/store.db";
  }
  void TearDown() override {
    // Rights are given back first, because a directory left without write or search permission
    // would keep rm from emptying it.
    std::string cmd = "chmod -R u+rwx '" + m_dir + "' && rm -rf '" + m_dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Runs the tool to its end. The same two output files are overwritten by each run, so they are
  // read into the result before returning.
  ToolRun Tool(std::vector<std::string> args) {
    // The store option goes in front of the command; callers pass only the command and its
    // arguments.
    args.insert(args.begin(), {"--store", m_path});
    ToolRun run;
    std::string out = m_dir + "/out.txt", err = m_dir + "/err.txt";
    pid_t pid = Spawn(args, out, err);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }

  // Gives the first column of the first row as text. No row, a NULL, a faulty statement and a
  // store that cannot be opened all give the empty string, so a test that expects an empty value
  // would not notice a failed query.
  std::string Query(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
    // SQLite can hand out a handle even when opening failed, so it is closed on both paths.
    sqlite3_close(db);
    return value;
  }
  // The condition may name columns of m and f, as the folder is joined in. A failed query gives an
  // empty string and so counts as 0, which the kill test relies on while it polls.
  long long Count(const std::string& where = "1") {
    return std::atoll(Query("SELECT count(*) FROM messages m JOIN folders f ON f.id = m.folder_id"
                            " WHERE " +
                            where)
                          .c_str());
  }
  std::string Fixture(const std::string& name) { return kFixtures + "/" + name; }
  void AddWork() {
    // A failed ASSERT in a helper leaves only the helper; the test would go on without the
    // account, though already marked as failed.
    ASSERT_EQ(Tool({"add-account", "Work", "--email", "me@example.com"}).exitCode, 0);
  }

  std::string m_dir, m_path;
};

// Turns UNIX seconds into steps of 100 ns counted from 1601, the form in which delivery_time is
// stored. For example 1224590709 becomes 128690643090000000.
std::string FileTime(long long unixSeconds) {
  return std::to_string(unixSeconds * 10000000LL + 116444736000000000LL);
}

TEST_F(ImportToolTest, MessagesBecomeReadableRows) {
  AddWork();
  // Some literals below are split right after a hex escape: a following "e" or "3" is itself a hex
  // digit and would be taken into the escape.
  struct {
    const char* file;
    const char* sender;
    const char* address;
    const char* subject;
    const char* body;
    long long date;  // UNIX time of Date:, -1 for none
  } cases[] = {
      {"alternative_qp.eml", "M\xC3\xBCller, Anna", "anna@example.com",
       "Gr\xC3\xBC\xC3\x9F"
       "e aus M\xC3\xBCnchen",
       "Caf\xC3\xA9 at noon? This line is long enough that it had to be wrapped by a soft line "
       "break.",
       1224590709},
      {"html_only.eml", "Barry A. Warsaw", "barry@python.org",
       "Caf\xC3\xA9 men\xC3\xBC for the week",
       "Menu\n\nSoup & bread,\ncaf\xC3\xA9 \xE2\x82\xAC"
       "3\n\n\xE2\x80\xA2 Monday\n\xE2\x80\xA2 "
       "Tuesday",
       1224685800},
      {"attachment.eml", "Sender", "sender@example.com", "Report",
       "Please find the report attached.\nGr\xC3\xBC\xC3\x9F"
       "e\n\nAttachment: report.pdf\n"
       "Attachment: Gr\xC3\xBC\xC3\x9F"
       "e.png",
       1224756000},
      {"no_date.eml", "ann@example.com", "ann@example.com", "No date here",
       "Just a body straight after the headers,\nwith no empty line between them.", -1},
  };
  for (const auto& c : cases) {
    // No folder is named, so the message has to land in the Inbox, which the row condition
    // demands.
    ToolRun run = Tool({"import", "Work", Fixture(c.file)});
    EXPECT_EQ(run.exitCode, 0) << c.file << run.err;
    // The subject goes into the SQL text as it is, so a new case must not have an apostrophe in
    // its subject. It also has to be unique, since the row is found by it.
    std::string row = "f.name = 'Inbox' AND m.subject = '" + std::string(c.subject) + "'";
    ASSERT_EQ(Count(row), 1) << c.file;
    std::string where = " FROM messages m JOIN folders f ON f.id = m.folder_id WHERE " + row;
    EXPECT_EQ(Query("SELECT sender_name" + where), c.sender) << c.file;
    EXPECT_EQ(Query("SELECT sender_addr" + where), c.address) << c.file;
    EXPECT_EQ(Query("SELECT body" + where), c.body) << c.file;
    EXPECT_EQ(Query("SELECT class" + where), "IPM.Note");
    // A case without a date is left out here and compared with the file's modification time after
    // the loop.
    if (c.date >= 0) {
      EXPECT_EQ(Query("SELECT delivery_time" + where), FileTime(c.date)) << c.file;
    }
  }
  // Without Date: the file's own time.
  struct stat st;
  ASSERT_EQ(stat(Fixture("no_date.eml").c_str(), &st), 0);
  EXPECT_EQ(Query("SELECT delivery_time FROM messages WHERE subject = 'No date here'"),
            FileTime(st.st_mtime));
  EXPECT_EQ(Query("SELECT flags FROM messages WHERE subject = 'No date here'"), "1");  // RO
  // The running inbox hears of each through the change log.
  EXPECT_EQ(Query("SELECT count(*) FROM changes WHERE event = 4 AND obj_type = 5"), "4");
}

// A malformed message is taken in as well as it reads, with a warning that tells the repair;
// it is no skipped message.
TEST_F(ImportToolTest, BrokenMessageIsRepairedImportedAndTold) {
  AddWork();
  ToolRun run = Tool({"import", "Work", Fixture("broken_boundary.eml")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("broken_boundary.eml: warning: malformed, read with repairs: a "
                         "multipart without parts, its whole body read as text"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "imported 1, duplicates 0, skipped 0\n  Inbox\t1\n");
  // The would-be boundary lines are part of the expected text: with no parts found, nothing marks
  // them as separators.
  EXPECT_EQ(Query("SELECT body FROM messages WHERE subject = 'Broken'"),
            "--something-else\nContent-Type: text/plain\n\nThe boundary never appears.\n"
            "--something-else--");
}

// Python's e-mail test corpus (Debian's libpython3.11-testsuite, which scripts/setup
// installs): every message with a header line is taken in, the one without any is not.
TEST_F(ImportToolTest, EveryMessageOfPythonsCorpusWithAHeaderIsImported) {
  const std::string corpus = "/usr/lib/python3.11/test/test_email/data";
  struct stat st;
  // Stops here with a hint when the package is absent, instead of failing later on counts that say
  // nothing about the cause.
  ASSERT_EQ(stat((corpus + "/msg_01.txt").c_str(), &st), 0)
      << "the corpus is missing: scripts/setup installs libpython3.11-testsuite";
  AddWork();
  std::string md = m_dir + "/corpus";
  // The corpus is a plain directory of files, so a minimal Maildir with cur and new is built
  // around it to import all of it in one run.
  for (const std::string& dir : {md, md + "/cur", md + "/new"}) mkdir(dir.c_str(), 0700);
  // The source pattern stays outside the quotes, or the shell would not expand the asterisk.
  ASSERT_EQ(std::system(("cp " + corpus + "/msg_*.txt '" + md + "/new/'").c_str()), 0);
  ToolRun run = Tool({"--json", "import", "Work", md});
  EXPECT_EQ(run.exitCode, 1);  // msg_19.txt, a digest's body without its header
  long long imported = 0, duplicates = 0, skipped = 0;
  // Reads only the three numbers at the start of the JSON; the folder list after them is not
  // looked at. A result of 3 means that all of them were found.
  ASSERT_EQ(
      std::sscanf(run.out.c_str(), "{\"imported\": %lld, \"duplicates\": %lld, \"skipped\": %lld",
                  &imported, &duplicates, &skipped),
      3)
      << run.out;
  EXPECT_EQ(imported + duplicates, 46);  // of 47; the copies share a Message-ID
  EXPECT_EQ(skipped, 1);
  // A duplicate leaves no row of its own, so the store holds exactly the imported ones.
  EXPECT_EQ(Count(), imported);
  EXPECT_NE(run.err.find("msg_19.txt: not a mail message"), std::string::npos) << run.err;
  for (const char* repaired :
       {"msg_17.txt", "msg_25.txt", "msg_31.txt", "msg_37.txt", "msg_38.txt", "msg_41.txt"})
    EXPECT_NE(run.err.find(std::string(repaired) + ": warning: malformed"), std::string::npos)
        << repaired << "\n"
        << run.err;
  EXPECT_EQ(Count("m.body = 'Blah blah blah'"), 1);  // msg_41, its boundary cut off
}

TEST_F(ImportToolTest, MboxSplitsAtItsSeparatorsWithQuotesUndoneAndStatesRead) {
  AddWork();
  ToolRun run = Tool({"import", "Work", Fixture("tiny.mbox"), "Drafts"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "imported 3, duplicates 0, skipped 0\n  Drafts\t3\n");
  EXPECT_EQ(Count("f.name = 'Drafts'"), 3);
  // Three rules in one body: a line that merely starts with "From " does not split the message, a
  // quoted one loses its ">", and one quoted twice loses a single level and keeps the other.
  EXPECT_EQ(Query("SELECT body FROM messages WHERE subject = 'First folded'"),
            "Hello there.\n\nFrom the desk of Bob: this line only starts like a separator.\n"
            "From here on, the line was quoted by the mbox writer.\n>From twice quoted.");
  EXPECT_EQ(Query("SELECT delivery_time FROM messages WHERE sender_name = 'Bob Stone'"),
            FileTime(1224590709));
  // Carol's message has no Date: the time of its "From " line.
  EXPECT_EQ(Query("SELECT delivery_time FROM messages WHERE sender_name = 'Carol'"),
            FileTime(1224746100));
  // group_concat joins rows in the order it gets them, so the inner query sorts by time to make
  // the flags comparable as one string.
  EXPECT_EQ(Query("SELECT group_concat(flags, ',') FROM (SELECT flags FROM messages ORDER BY"
                  " delivery_time)"),
            "1,1,0");  // Status: RO, X-Status: A, Status: O
}

TEST_F(ImportToolTest, MaildirTreeBecomesFoldersOfTheAccount) {
  AddWork();
  ToolRun run = Tool({"--json", "import", "Work", Fixture("maildir")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The folder counts add up to the total, 1 + 3 + 1 + 1 + 1 = 7, and a nested folder is told by
  // its path, "Work/2024".
  EXPECT_EQ(
      run.out,
      "{\"imported\": 7, \"duplicates\": 0, \"skipped\": 0, \"folders\": {\"Caf\xC3\xA9\": 1, "
      "\"Inbox\": 3, \"Sent Items\": 1, \"Work\": 1, \"Work/2024\": 1}}\n");
  // Each level is indented by two spaces, so 2024 stands below Work.
  EXPECT_EQ(Tool({"folders", "Work"}).out,
            "Inbox\nOutbox\nSent Items\nDeleted Items\nDrafts\nCaf\xC3\xA9\nWork\n  2024\n");
  EXPECT_EQ(Query("SELECT group_concat(flags, ',') FROM (SELECT m.flags FROM messages m JOIN"
                  " folders f ON f.id = m.folder_id WHERE f.name = 'Inbox' ORDER BY m.subject)"),
            "1,1,0");  // read (S), replied and seen (RS), new/
  EXPECT_EQ(Count("f.name = 'Work' AND m.flags = 0"), 1);
  EXPECT_EQ(Count("f.name = '2024' AND m.flags = 1"), 1);

  // Named target: the whole tree goes below it, the well-known names untouched.
  ASSERT_EQ(Tool({"add-folder", "Work", "Old"}).exitCode, 0);
  // The messages have to go before the same tree is imported again, or the second import would
  // take them all for duplicates and Old would stay empty. The account and its folder Old are then
  // made anew.
  ASSERT_EQ(Tool({"delete-account", "Work"}).exitCode, 0);
  AddWork();
  ASSERT_EQ(Tool({"add-folder", "Work", "Old"}).exitCode, 0);
  run = Tool({"import", "Work", Fixture("maildir"), "Old"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Below a named target the folder Sent keeps its own name, whereas without a target its message
  // went to Sent Items.
  EXPECT_EQ(Tool({"folders", "Work"}).out,
            "Inbox\nOutbox\nSent Items\nDeleted Items\nDrafts\nOld\n  Caf\xC3\xA9\n  Sent\n  Work\n"
            "    2024\n");
  // The messages at the top of the tree go into the target itself: the same three that were in the
  // Inbox before.
  EXPECT_EQ(Count("f.name = 'Old'"), 3);
}

TEST_F(ImportToolTest, UnreadableMaildirMessagesAreSkippedAndTheRestImported) {
  AddWork();
  // The test adds a link and changes a file's rights, so it works on a copy and leaves the shared
  // fixture alone.
  std::string copy = m_dir + "/md";
  ASSERT_EQ(std::system(("cp -r '" + Fixture("maildir") + "' '" + copy + "'").c_str()), 0);
  // A link to nowhere cannot be read by anyone; a file without read permission only by
  // others than root.
  std::string dangling = copy + "/new/1704700000.M9P1.host";
  ASSERT_EQ(symlink((m_dir + "/gone").c_str(), dangling.c_str()), 0);
  std::string locked = copy + "/cur/1704189600.M2P1.host:2,S";
  // Root reads a file whatever its mode, so for root the locked file is imported like the others
  // and only the dangling link is skipped.
  bool root = geteuid() == 0;
  if (!root) {
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  }
  ToolRun run = Tool({"import", "Work", copy});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dangling), std::string::npos) << run.err;
  if (!root) {
    EXPECT_NE(run.err.find(locked), std::string::npos) << run.err;
  }
  // The fixture has seven messages. The link was an extra entry and takes none away; the locked
  // file, when it counts, leaves six.
  EXPECT_EQ(Count(), root ? 7 : 6);
}

TEST_F(ImportToolTest, MaildirFolderNameWithASlashStaysOneFolder) {
  AddWork();
  // AC8 is the base64 form of the two bytes 00 2F, the slash in UTF-16.
  std::string root = m_dir + "/md", sub = root + "/.A&AC8-B";  // "A/B" in modified UTF-7
  for (const std::string& dir :
       {root, root + "/cur", root + "/new", sub, sub + "/cur", sub + "/new"})
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // tool starts.
  std::ofstream(sub + "/new/1.host") << "From: a@b.c\nSubject: inside\n\ntext\n";
  ToolRun run = Tool({"import", "Work", root});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A slash separates levels in the folder paths the tool takes, so the one in the name becomes a
  // dash and the folder can still be named on the command line, as the next check does.
  EXPECT_EQ(Count("f.name = 'A-B' AND m.subject = 'inside'"), 1);
  EXPECT_EQ(Tool({"list", "Work", "A-B"}).exitCode, 0);
}

// The folders of a Maildir are made in one go: those already there are taken again, and a
// tree nested deeper than the store reads back is refused whole.
TEST_F(ImportToolTest, MaildirFoldersThereAreTakenAgainAndTooDeepATreeIsRefused) {
  AddWork();
  // This folder has the name of one in the tree; both imports have to use it instead of making a
  // second.
  ASSERT_EQ(Tool({"add-folder", "Work", "Work"}).exitCode, 0);
  ASSERT_EQ(Tool({"import", "Work", Fixture("maildir")}).exitCode, 0);
  ASSERT_EQ(Tool({"import", "Work", Fixture("maildir")}).exitCode, 0);
  // Work stands before the accented folder here, the other way round than after an import into a
  // fresh account, because it was there first. Two imports still leave a single folder of each
  // name.
  EXPECT_EQ(Tool({"folders", "Work"}).out,
            "Inbox\nOutbox\nSent Items\nDeleted Items\nDrafts\nWork\n  2024\nCaf\xC3\xA9\n");
  EXPECT_EQ(Count("f.name = 'Work'"), 1);

  // A Maildir++ name holds at most 127 levels; a deep target stacks them up.
  auto nested = [this](int levels) {
    std::string root = m_dir + "/deep" + std::to_string(levels), name;
    for (int i = 0; i < levels; ++i) name += ".d";
    for (const std::string& dir : {root, root + "/cur", root + "/new", root + "/" + name,
                                   root + "/" + name + "/cur", root + "/" + name + "/new"})
      mkdir(dir.c_str(), 0700);
    std::ofstream(root + "/" + name + "/new/1.host")
        << "From: a@b.c\nSubject: deep " << levels << "\n\ntext\n";
    return root;
  };
  auto below = [](int levels) {  // the path of the folder that many levels below the top
    std::string path = "d";
    for (int i = 1; i < levels; ++i) path += "/d";
    return path;
  };
  std::string tree = nested(127);
  ASSERT_EQ(Tool({"import", "Work", tree}).exitCode, 0);
  // 127 levels below a target at level 127 reach 254. The message is not stored again, but the
  // folders must be made all the same, as both imports below need level 254 as their target.
  ASSERT_EQ(Tool({"import", "Work", tree, below(127)}).exitCode, 0);
  ASSERT_EQ(Count("m.subject = 'deep 127'"), 1);  // the second is a copy of the first
  // Taken before the refused import: 254 + 3 = 257 is one level too many, and not even the two
  // levels that would have fitted may be left behind.
  std::string before = Query("SELECT count(*) FROM folders");
  ToolRun run = Tool({"import", "Work", nested(3), below(254)});  // to 257 levels
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("nest deeper than 256 levels"), std::string::npos) << run.err;
  EXPECT_EQ(Query("SELECT count(*) FROM folders"), before);
  EXPECT_EQ(Count("m.subject = 'deep 3'"), 0);

  // 254 + 2 = 256 is the deepest allowed, so the limit itself is included.
  run = Tool({"import", "Work", nested(2), below(254)});  // to 256
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Count("m.subject = 'deep 2'"), 1);
  // Listing has to cope with the deepest tree that an import can make.
  EXPECT_EQ(Tool({"folders", "Work"}).exitCode, 0);
}

TEST_F(ImportToolTest, SmsBackupFillsTheFoldersAsTheListExpects) {
  // No account is added first: the import makes the one named SMS itself, as the last check in the
  // loop shows.
  ToolRun run = Tool({"--json", "import-sms", Fixture("sms_backup.xml")});
  EXPECT_EQ(run.exitCode, 1);  // two broken elements
  // Broken elements count as skipped and lead to exit code 1; the multimedia message is counted
  // apart from them.
  EXPECT_EQ(run.out,
            "{\"imported\": 7, \"duplicates\": 0, \"skipped\": 2, \"mms_skipped\": 1, \"folders\": "
            "{\"Drafts\": 1, \"Inbox\": 2, \"Outbox\": 3, \"Sent Items\": 1}}\n");
  EXPECT_NE(run.err.find("sms_backup.xml: line 18: broken XML"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("sms_backup.xml: line 19: an SMS element without a valid date"),
            std::string::npos);
  // The sender column holds the other side of the conversation even for messages that were sent,
  // such as Mum in Sent Items. Messages in the Outbox differ only by their status.
  struct {
    const char* body;
    const char* folder;
    const char* sender;
    int flags;
    long long status;
    long long ms;
  } cases[] = {
      {"Call me when you land", "Inbox", "Mum", 0, 0, 1700000001000},
      {"Landed safely \xF0\x9F\x98\x80", "Sent Items", "Mum", 1, 0, 1700000002000},
      {"Unfinished text", "Drafts", "07700900456", 1, 0x40, 1700000003000},
      {"Waiting to go", "Outbox", "07700900456", 1, 0x100, 1700000004000},
      {"This one failed", "Outbox", "07700900456", 1, 0x40000, 1700000005000},
      {"Queued for later", "Outbox", "07700900456", 1, 0x100, 1700000006000},
      {"Line one\nline two & more", "Inbox", "Priya", 1, 0, 1700000009000},
  };
  for (const auto& c : cases) {
    // An SMS has no subject of its own, so its whole text is stored there and serves to find the
    // row.
    std::string where =
        " FROM messages m JOIN folders f ON f.id = m.folder_id WHERE m.subject = '" +
        std::string(c.body) + "'";
    EXPECT_EQ(Query("SELECT f.name" + where), c.folder) << c.body;
    EXPECT_EQ(Query("SELECT m.sender_name" + where), c.sender) << c.body;
    EXPECT_EQ(Query("SELECT m.class" + where), "IPM.SMStext") << c.body;
    EXPECT_EQ(Query("SELECT m.flags" + where), std::to_string(c.flags)) << c.body;
    EXPECT_EQ(Query("SELECT m.status" + where), std::to_string(c.status)) << c.body;
    // The backup counts milliseconds, so the factor is 10000 where FileTime has 10000000:
    // 1700000001000 becomes 133444736010000000.
    EXPECT_EQ(Query("SELECT m.delivery_time" + where),
              std::to_string(c.ms * 10000 + 116444736000000000LL))
        << c.body;
    EXPECT_EQ(Query("SELECT s.name FROM messages m JOIN stores s ON s.id = m.store_id WHERE "
                    "m.subject = '" +
                    std::string(c.body) + "'"),
              "SMS");
  }
  EXPECT_EQ(Count(), 7);
}

TEST_F(ImportToolTest, ImportingAgainAddsNothing) {
  AddWork();
  // Same file twice; the same messages by another path (a copy without the Message-ID).
  struct {
    std::vector<std::string> args;
    const char* second;
  } cases[] = {
      {{"import", "Work", Fixture("tiny.mbox")}, "imported 0, duplicates 3, skipped 0\n"},
      {{"import", "Work", Fixture("maildir")}, "imported 0, duplicates 7, skipped 0\n"},
      {{"import", "Work", Fixture("alternative_qp.eml")}, "imported 0, duplicates 1, skipped 0\n"},
      {{"import", "Work", Fixture("no_date.eml")}, "imported 0, duplicates 1, skipped 0\n"},
      {{"import-sms", Fixture("sms_backup.xml")},
       "imported 0, duplicates 7, skipped 2\nmultimedia messages passed over: 1\n"},
  };
  for (const auto& c : cases) {
    // The exit code of the first run is not checked here, because the SMS fixture gives 1 for its
    // broken elements.
    Tool(c.args);
    // Counted after the first run of each case, since the store keeps the messages of the cases
    // before it.
    long long before = Count();
    ToolRun again = Tool(c.args);
    EXPECT_EQ(again.out, c.second) << c.args[1];
    EXPECT_EQ(Count(), before);
  }
}

// Without a Message-ID a message is a copy only when its body is the same too: two alerts of
// one sender, Date and Subject are two messages, and so are files unpacked together that
// have no Date (the file's time stands in).
TEST_F(ImportToolTest, MailWithoutMessageIdIsACopyOnlyWithTheSameBody) {
  AddWork();
  // Builds alerts that differ only in the body and in whether they have a Date.
  auto alert = [](const std::string& body, bool dated) {
    return std::string("From: Monitor <alerts@example.com>\nSubject: Disk alert\n") +
           (dated ? "Date: Tue, 21 Oct 2008 14:05:09 +0200\n" : "") + "\n" + body + "\n";
  };
  std::string mbox = m_dir + "/alerts.mbox";
  // The third message repeats the first and the second has another body, so two are stored and one
  // is a duplicate. The newline before each later separator makes the empty line that ends the
  // message before it.
  std::ofstream(mbox) << "From alerts@example.com Tue Oct 21 12:05:09 2008\n"
                      << alert("disk 1 is full", true)
                      << "\nFrom alerts@example.com Tue Oct 21 12:05:09 2008\n"
                      << alert("disk 2 is full", true)
                      << "\nFrom alerts@example.com Tue Oct 21 12:05:09 2008\n"
                      << alert("disk 1 is full", true);
  EXPECT_EQ(Tool({"import", "Work", mbox}).out,
            "imported 2, duplicates 1, skipped 0\n  Inbox\t2\n");
  EXPECT_EQ(Tool({"import", "Work", mbox}).out, "imported 0, duplicates 3, skipped 0\n");

  std::string md = m_dir + "/md";
  for (const std::string& dir : {md, md + "/cur", md + "/new"}) mkdir(dir.c_str(), 0700);
  std::ofstream(md + "/new/1.host") << alert("undated one", false);
  std::ofstream(md + "/new/2.host") << alert("undated two", false);
  // Both files get the same time, which stands in for the missing Date. With different times they
  // would count as two messages even if the bodies were never compared.
  ASSERT_EQ(
      std::system(
          ("touch -d '2024-01-02 10:00' '" + md + "/new/1.host' '" + md + "/new/2.host'").c_str()),
      0);
  EXPECT_EQ(Tool({"import", "Work", md}).out, "imported 2, duplicates 0, skipped 0\n  Inbox\t2\n");
  // Two dated alerts from the mbox and two undated ones from the Maildir, all with the same
  // subject.
  EXPECT_EQ(Count("m.subject = 'Disk alert'"), 4);
}

// A store written before the body counted keeps no digest of the content: the same messages
// imported again still add nothing, and a message that only shares sender, time and subject
// with one of them is added.
TEST_F(ImportToolTest, StoresOfOlderImportsKnowTheirMessagesAgain) {
  AddWork();
  std::string one = m_dir + "/one.eml", two = m_dir + "/two.eml";
  const std::string head =
      "From: Monitor <alerts@example.com>\nSubject: Disk alert\n"
      "Date: Tue, 21 Oct 2008 14:05:09 +0200\n\n";
  std::ofstream(one) << head << "disk 1 is full\n";
  std::ofstream(two) << head << "disk 2 is full\n";
  ASSERT_EQ(Tool({"import", "Work", one}).exitCode, 0);
  ASSERT_EQ(Tool({"import", "Work", Fixture("tiny.mbox")}).exitCode, 0);
  ASSERT_EQ(Tool({"import-sms", Fixture("sms_backup.xml")}).exitCode, 1);  // it has bad rows
  long long before = Count();
  // What an older import left: the same rows without the digest.
  sqlite3* db = nullptr;
  // The test changes the store itself here, so it opens it for writing, unlike Query.
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM message_props WHERE tag = 1738539039", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  // Proves that digests were there and are gone; if nothing had been deleted, the checks below
  // would pass without testing older stores.
  EXPECT_GT(sqlite3_changes(db), 0);
  // Closed before the tool runs, so that this connection cannot hold a lock on the store.
  sqlite3_close(db);

  EXPECT_EQ(Tool({"import", "Work", one}).out, "imported 0, duplicates 1, skipped 0\n");
  EXPECT_EQ(Tool({"import", "Work", Fixture("tiny.mbox")}).out,
            "imported 0, duplicates 3, skipped 0\n");
  EXPECT_EQ(Tool({"import-sms", Fixture("sms_backup.xml")}).out,
            "imported 0, duplicates 7, skipped 2\nmultimedia messages passed over: 1\n");
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(Tool({"import", "Work", two}).out, "imported 1, duplicates 0, skipped 0\n  Inbox\t1\n");
}

// A text longer than the import's bound (1 MiB) is cut there with a mark and a warning; two
// texts that differ only after it are two messages all the same.
TEST_F(ImportToolTest, TextsPastTheBoundAreCutWithAMark) {
  AddWork();
  // 1048576 bytes, and the mark counts towards them, as the size checks below require.
  const size_t kBound = 1u << 20;
  const std::string kMark = "\n\n[\xE2\x80\xA6 cut here: the text is longer than 1 MB]";
  // Has a two-byte letter in every 14 bytes, so the bound may fall in the middle of a character.
  std::string words;
  while (words.size() < 3 * kBound) words += "caf\xC3\xA9 au lait ";
  std::string xml = m_dir + "/big.xml";
  {
    std::ofstream out(xml);
    out << "<?xml version='1.0' encoding='UTF-8'?>\n<smses count=\"2\">\n";
    // The two texts differ only in their last character, about 2 MiB after the cut. What is stored
    // of both is alike, so telling them apart has to rest on the full text.
    for (const char* last : {"1", "2"})
      out << "<sms address=\"+1555\" date=\"1700000000000\" type=\"1\" read=\"1\" body=\"" << words
          << last << "\" />\n";
    out << "</smses>\n";
  }
  ToolRun run = Tool({"import-sms", xml});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "imported 2, duplicates 0, skipped 0\n  Inbox\t2\n");
  EXPECT_NE(run.err.find("big.xml: line 3: warning: its text is longer than 1 MB, cut there"),
            std::string::npos)
      << run.err;
  // Two rows match and the first is taken; either would do, as both were cut in the same way.
  std::string stored = Query("SELECT subject FROM messages WHERE sender_addr = '+1555'");
  EXPECT_LE(stored.size(), kBound);
  // The text must fill the bound almost completely; the 64 bytes leave room for ending on a whole
  // character.
  EXPECT_GT(stored.size(), kBound - 64);
  // Guards the subtraction below: on a shorter text the unsigned difference would wrap round and
  // substr would throw.
  ASSERT_GT(stored.size(), kMark.size());
  EXPECT_EQ(stored.substr(stored.size() - kMark.size()), kMark);
  EXPECT_EQ(stored.compare(0, 1000, words, 0, 1000), 0);
  EXPECT_EQ(Tool({"import-sms", xml}).out, "imported 0, duplicates 2, skipped 0\n");

  // A mail whose base64 body decodes to 3 MB.
  std::string eml = m_dir + "/big.eml";
  {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(words.data()), words.size());
    std::ofstream(eml) << "From: a@b.c\nSubject: big\nContent-Type: text/plain; charset=utf-8\n"
                          "Content-Transfer-Encoding: base64\n\n"
                       << encoded << "\n";
    // GLib allocated this buffer, so g_free releases it, after the stream has written it out.
    g_free(encoded);
  }
  run = Tool({"import", "Work", eml});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("big.eml: warning: its body is longer than 1 MB, cut there"),
            std::string::npos)
      << run.err;
  stored = Query("SELECT body FROM messages WHERE subject = 'big'");
  EXPECT_LE(stored.size(), kBound);
  ASSERT_GT(stored.size(), kMark.size());
  EXPECT_EQ(stored.substr(stored.size() - kMark.size()), kMark);
}

TEST_F(ImportToolTest, InputThatIsNoMailIsRefusedAndNothingWritten) {
  AddWork();
  std::string note = m_dir + "/note.txt", empty = m_dir + "/empty.eml", folder = m_dir + "/dir";
  std::string binary = m_dir + "/photo.jpg", html = m_dir + "/page.xml";
  std::ofstream(note) << "Shopping list:\n- milk\n";
  std::string fromNote = m_dir + "/from.txt", fieldNote = m_dir + "/field.txt";
  // Starts like an mbox separator but has no sender and date after "From ".
  std::ofstream(fromNote) << "From here on I will write every day.\nDay one.\n";
  // Has the shape of header lines, yet none of them is a field of a mail message.
  std::ofstream(fieldNote) << "Note: buy milk\nTodo: call Tom\n\nthanks\n";
  std::ofstream(empty) << "";
  // The length is given because the bytes contain zeros; without it the string would end at the
  // first one.
  std::ofstream(binary) << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
  std::ofstream(html) << "<?xml version=\"1.0\"?><html><body>hi</body></html>";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder + "/cur").c_str(), 0700), 0);  // new/ is missing
  // /dev/zero never ends, so the tool has to refuse it without reading it through, or the run
  // would not return. The mail and SMS fixtures are each given to the other command as well.
  const std::vector<std::string> cases[] = {
      {"import", "Work", "/dev/zero"},
      {"import", "Work", note},
      {"import", "Work", fromNote},
      {"import", "Work", fieldNote},
      {"import", "Work", empty},
      {"import", "Work", binary},
      {"import", "Work", folder},
      {"import", "Work", Fixture("sms_backup.xml")},
      {"import-sms", "/dev/zero"},
      {"import-sms", note},
      {"import-sms", html},
      {"import-sms", Fixture("tiny.mbox")},
      {"import-sms", folder},
  };
  // Adding the account may have written changes already, so the number is compared with this one
  // and not with zero.
  std::string changes = Query("SELECT count(*) FROM changes");
  for (const auto& args : cases) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 2) << args[args.size() - 1] << run.err;
    EXPECT_NE(run.err.find("nothing was imported"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Query("SELECT count(*) FROM changes"), changes);
  EXPECT_EQ(Tool({"import", "Work", m_dir + "/missing.eml"}).exitCode, 1);
  // The note alone would give 2, as in the cases above; 1 shows that the missing folder is what
  // decides.
  EXPECT_EQ(Tool({"import", "Work", note, "No Such Folder"}).exitCode, 1);
  EXPECT_EQ(Tool({"import-sms"}).exitCode, 2);
  ToolRun help = Tool({"--help"});
  EXPECT_NE(help.out.find("import ACCOUNT PATH [FOLDER]"), std::string::npos);
  EXPECT_NE(help.out.find("import-sms FILE"), std::string::npos);
}

TEST_F(ImportToolTest, ShortImportsShowNoProgressAndQuietShowsNone) {
  AddWork();
  ToolRun run = Tool({"import", "Work", Fixture("tiny.mbox"), "--quiet"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The broken elements still put warnings on this stream, so only the progress line is looked for
  // and not an empty output.
  EXPECT_EQ(Tool({"import-sms", Fixture("sms_backup.xml")}).err.find("imported"),
            std::string::npos);
}

// Writes an mbox or SMS backup of n messages.
void WriteBig(const std::string& path, bool sms, int n) {
  std::ofstream out(path);
  if (sms) out << "<?xml version='1.0' encoding='UTF-8'?>\n<smses count=\"" << n << "\">\n";
  // Every message must be distinct, or the rerun would count fewer: the SMS are one second apart,
  // and the mails, which share one Date, each have a Message-ID of their own. The SMS text ends in
  // a character written as two surrogate references.
  for (int i = 0; i < n; ++i) {
    if (sms)
      out << "<sms address=\"+1555" << i % 50 << "\" date=\"" << 1700000000000LL + i * 1000LL
          << "\" type=\"1\" body=\"Message " << i << " &#55357;&#56832;\" read=\"0\" />\n";
    else
      out << "From s" << i << "@example.com Tue Oct 21 12:05:09 2008\nFrom: Sender <s" << i
          << "@example.com>\nMessage-ID: <big-" << i << "@example.com>\nSubject: Message " << i
          << "\nDate: Tue, 21 Oct 2008 14:05:09 +0200\n\nBody of message " << i << ".\n\n";
  }
  if (sms) out << "</smses>\n";
}

TEST_F(ImportToolTest, KillDuringImportLeavesWholeMessagesAndARerunCompletes) {
  AddWork();
  const int kMessages = 4000;
  for (bool sms : {false, true}) {
    std::string file = m_dir + (sms ? "/big.xml" : "/big.mbox");
    WriteBig(file, sms, kMessages);
    std::vector<std::string> args = {"--store", m_path};
    if (sms)
      args.insert(args.end(), {"import-sms", file});
    else
      args.insert(args.end(), {"import", "Work", file});
    std::string account = sms ? "SMS" : "Work";
    // Both rounds use the same store, so the counts are limited to the account of the current
    // round.
    std::string inStore = "m.store_id = (SELECT id FROM stores WHERE name = '" + account + "')";
    // Kill once some batches are in, at a moment inside a later one.
    pid_t pid = Spawn(args, m_dir + "/o", m_dir + "/e");
    // Keeps the loop from running on for good when the import never stores anything.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each poll opens the store anew and sees only committed rows. While the store cannot be read
    // the count is 0 and the loop goes on.
    while (Count(inStore) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // SIGKILL cannot be caught, so the tool has no chance to finish a batch or tidy up.
    kill(pid, SIGKILL);
    int status = 0;
    // Only once the process is gone is the number of rows final, so they are counted after this.
    waitpid(pid, &status, 0);
    long long kept = Count(inStore);
    EXPECT_GT(kept, 0);
    // Together with the check before it this makes sure that the kill came in the middle; with
    // none or all of the messages stored, the rest would prove nothing.
    EXPECT_LT(kept, kMessages) << "the import ended before it was killed";
    EXPECT_EQ(Query("PRAGMA integrity_check"), "ok");
    // Whole messages only: every row has its text and time.
    EXPECT_EQ(Count(inStore + " AND (m.subject IS NULL OR m.delivery_time IS NULL OR m.class IS"
                              " NULL)"),
              0);
    // Leaves out the first two arguments, as Tool adds the store option itself.
    ToolRun rerun = Tool(std::vector<std::string>(args.begin() + 2, args.end()));
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(Count(inStore), kMessages) << (sms ? "sms" : "mbox");
    // Each message kept from the killed run must be known again: with 500 kept, the rerun tells
    // 500 duplicates and adds the other 3500.
    EXPECT_NE(rerun.out.find("duplicates " + std::to_string(kept)), std::string::npos) << rerun.out;
  }
}
}  // namespace
