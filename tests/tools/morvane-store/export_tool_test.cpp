// morvane-store export and export-sms: what they write reads back through import and
// import-sms as the same messages (senders, subjects, times, bodies, read states, folders), on
// the importer's own test corpus and on a generated store of 10,000 messages; the mbox quoting,
// the SMS backup's references, and refusals.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tool_process.h"

namespace {
// Drives the tool as a child process against two SQLite stores in one temporary folder: m_from is
// filled and exported, m_to takes the exported files in. Tool runs each command and collects its
// exit code and output, and Ok and ImportBroken judge that code. The round trips end by reading
// both databases directly through MessagesOf and comparing the sorted rows, so the check does not
// rest on the tool's own listing. The remaining tests look at the exported text itself or at the
// error message of a refused export.
const std::string kFixtures = MORVANE_IMPORT_FIXTURES;

// What Tool hands back; exitCode stays -1 when the child was ended by a signal instead of exiting.
struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every message of an account as one line of text, in a stable order: the folder's path, then
// what the store keeps of the message. Mail times are compared to the second, as the Date
// field carries them; texts to the millisecond of their backup.
std::vector<std::string> MessagesOf(const std::string& store, const std::string& account,
                                    bool sms) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  EXPECT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // The recursion starts at the children of the account's role 1 folder and joins names downwards,
  // giving paths such as "Inbox/Lists"; messages lying directly in the role 1 folder are not
  // listed. Nullable columns go through coalesce because one NULL operand would turn the whole
  // joined line into NULL. The large constant is 1970-01-01 as a FILETIME, which counts in steps
  // of 100 ns.
  const std::string sql =
      "WITH RECURSIVE path(id, name) AS ("
      " SELECT f.id, f.name FROM folders f JOIN stores s ON s.id = f.store_id"
      "  WHERE s.name = ?1 AND f.parent_id IN (SELECT id FROM folders WHERE role = 1"
      "   AND store_id = s.id)"
      " UNION ALL SELECT f.id, path.name || '/' || f.name FROM folders f JOIN path"
      "  ON f.parent_id = path.id)"
      " SELECT path.name || '|' || coalesce(sender_name, '') || '|' || coalesce(sender_addr, '')"
      " || '|' || coalesce(subject, '') || '|' || coalesce(body, '') || '|' ||"
      " ((coalesce(delivery_time, 0) - 116444736000000000) / ?2) || '|' || (flags & 1) || '|' ||"
      " coalesce(status, 0) FROM messages m JOIN path ON path.id = m.folder_id";
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_bind_text(stmt, 1, account.c_str(), -1, SQLITE_TRANSIENT);
  // The divisor sets the precision by integer division: a time 1.5 s after 1970 is 15,000,000
  // steps, which gives 1500 with 10000 (milliseconds) and 1 with 10000000 (seconds).
  sqlite3_bind_int64(stmt, 2, sms ? 10000 : 10000000);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  // The query has no ORDER BY, and row order may differ between the two stores. Equal rows are
  // kept, so a message lost or doubled on the way still shows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

class ExportToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be writable and is read back
    // afterwards.
    char pattern[] = "/tmp/morvane-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_from = m_dir + "/from.db";
    m_to = m_dir + "/to.db";
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0); }

  ToolRun Tool(const std::string& store, std::vector<std::string> args) {
    // args is a copy, so the caller's args[0] is still the command name when Ok or ImportBroken
    // prints it.
    args.insert(args.begin(), {"--store", store, "--quiet"});
    ToolRun run;
    std::string out = m_dir + "/out.txt", err = m_dir + "/err.txt";
    // The child inherits unwritten stdio buffers, and its freopen would flush them to the old
    // stdout; without this, pending test output could appear twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      // Status 126 tells a failed redirection from the 127 with which ExecTool reports a program
      // that could not be started.
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
        _exit(126);
      ExecTool(StoreToolPath(), args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after waitpid, when the child has finished writing; the next run overwrites both
    // files.
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }
  void Ok(const std::string& store, const std::vector<std::string>& args) {
    ToolRun run = Tool(store, args);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next command.
    ASSERT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
  }
  // The corpus holds broken messages on purpose: the import passes them over with status 1.
  void ImportBroken(const std::string& store, const std::vector<std::string>& args) {
    ToolRun run = Tool(store, args);
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << args[0] << ": " << run.err;
  }
  void AddWork(const std::string& store) {
    Ok(store, {"add-account", "Work", "--email", "me@example.com"});
  }
  // The importer's corpus in the first store: Maildir++ tree, mbox, single messages, backup.
  void ImportCorpus() {
    AddWork(m_from);
    ImportBroken(m_from, {"import", "Work", kFixtures + "/maildir"});
    Ok(m_from, {"add-folder", "Work", "Lists", "--parent", "Inbox"});
    ImportBroken(m_from, {"import", "Work", kFixtures + "/tiny.mbox", "Lists"});
    for (const char* eml : {"alternative_qp.eml", "attachment.eml", "html_only.eml", "no_date.eml"})
      ImportBroken(m_from, {"import", "Work", kFixtures + "/" + eml});
    ImportBroken(m_from, {"import-sms", kFixtures + "/sms_backup.xml"});
  }
  void ExpectSameAccounts() {
    std::vector<std::string> mail = MessagesOf(m_from, "Work", false);
    // Without this, two empty lists would compare equal and the round trip would pass having moved
    // nothing.
    EXPECT_FALSE(mail.empty());
    EXPECT_EQ(MessagesOf(m_to, "Work", false), mail);
    std::vector<std::string> sms = MessagesOf(m_from, "SMS", true);
    EXPECT_FALSE(sms.empty());
    EXPECT_EQ(MessagesOf(m_to, "SMS", true), sms);
  }
  void RoundTripWholeAccounts() {
    Ok(m_from, {"export", "Work", m_dir + "/work/"});
    Ok(m_from, {"export-sms", m_dir + "/sms.xml"});
    // Only the mail account is created in the target; the SMS import runs without an add-account.
    AddWork(m_to);
    Ok(m_to, {"import", "Work", m_dir + "/work"});
    Ok(m_to, {"import-sms", m_dir + "/sms.xml"});
    ExpectSameAccounts();
  }

  std::string m_dir, m_from, m_to;
};

TEST_F(ExportToolTest, CorpusComesBackThroughMaildirAndSmsBackup) {
  ImportCorpus();
  RoundTripWholeAccounts();
}

TEST_F(ExportToolTest, CorpusComesBackThroughOneMboxPerFolder) {
  ImportCorpus();
  AddWork(m_to);
  for (const char* folder :
       {"Inbox", "Lists", "Sent Items", "Drafts", "Deleted Items", "Café", "Work", "2024"}) {
    std::string mbox = m_dir + "/" + folder + ".mbox";
    Ok(m_from, {"export", "Work", folder, mbox});
    // The parent matters because MessagesOf compares whole paths: "2024" must end up as
    // "Work/2024", so "Work" stands before it in the list, and "Lists" goes below Inbox.
    if (std::string(folder) != "Inbox" &&
        Tool(m_to, {"folders", "Work"}).out.find(folder) == std::string::npos)
      Ok(m_to, {"add-folder", "Work", folder, "--parent",
                std::string(folder) == "2024"    ? "Work"
                : std::string(folder) == "Lists" ? "Inbox"
                                                 : ""});
    // An empty folder makes an empty file, which the import refuses as no mail.
    if (!Slurp(mbox).empty()) Ok(m_to, {"import", "Work", mbox, folder});
  }
  EXPECT_EQ(MessagesOf(m_to, "Work", false), MessagesOf(m_from, "Work", false));
}

TEST_F(ExportToolTest, GeneratedStoreOfTenThousandComesBack) {
  AddWork(m_from);
  // One bulk delivery per account: two deliveries in the same second would make messages the
  // import takes for one (same sender, second and subject, no Message-ID).
  Ok(m_from, {"bulk-deliver", "Work", "Inbox", "7000"});
  Ok(m_from, {"bulk-deliver", "SMS", "Inbox", "3000"});
  // Stays empty, so the export meets a folder without mail; MessagesOf lists messages only and
  // does not show whether the folder itself arrived.
  Ok(m_from, {"add-folder", "Work", "Archive"});
  // Texts that need the formats' quoting, and read states of both kinds.
  Ok(m_from,
     {"deliver-mail", "Work", "--from", "Zo\xC3\xAB M\xC3\xBCller <zoe@example.com>", "--subject",
      "\xC3\x9C"
      "ber \"quotes\" & <angles>",
      "--body", "From the start\n>From quoted\n\n" + std::string(1200, 'x') + "\nend"});
  Ok(m_from, {"deliver-sms", "--from", "+15550100", "--text",
              "Smile \xF0\x9F\x98\x80 & <b>\"ok\"</b>\nnext line"});
  for (const char* subject : {"Bulk message 1", "Bulk message 4000", "Bulk message 7000"})
    Ok(m_from, {"mark", "Work", "--read", "--subject", subject});
  RoundTripWholeAccounts();
}

TEST_F(ExportToolTest, MboxQuotesFromLinesTheMboxrdWay) {
  AddWork(m_from);
  Ok(m_from, {"deliver-mail", "Work", "--from", "a@example.com", "--subject", "s", "--body",
              "From here\n>From there\n>>From afar\nFromage"});
  Ok(m_from, {"export", "Work", m_dir + "/out.mbox"});
  std::string mbox = Slurp(m_dir + "/out.mbox");
  EXPECT_EQ(mbox.compare(0, 19, "From a@example.com "), 0) << mbox;
  // Each line made of any number of ">" and then "From " gains one ">", which a reader can take
  // off again without loss. "Fromage" has no space after "From" and stays as it is.
  EXPECT_NE(mbox.find("\n>From here\n>>From there\n>>>From afar\nFromage\n"), std::string::npos)
      << mbox;
  // O without R marks a message that is old but unread.
  EXPECT_NE(mbox.find("\nStatus: O\n"), std::string::npos) << mbox;
}

TEST_F(ExportToolTest, SmsBackupWritesEmojiAsSurrogatePairReferences) {
  Ok(m_from, {"deliver-sms", "--from", "+15550100", "--text", "hi \xF0\x9F\x98\x80 'x'\n"});
  Ok(m_from, {"export-sms", m_dir + "/sms.xml"});
  std::string xml = Slurp(m_dir + "/sms.xml");
  EXPECT_NE(xml.find("<smses count=\"1\""), std::string::npos) << xml;
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, make 0xD83D (55357) and its lower
  // ten, 0x200, make 0xDE00 (56832). The newline is written as a reference because an XML parser
  // turns a raw one inside an attribute into a space.
  EXPECT_NE(xml.find("body=\"hi &#55357;&#56832; &apos;x&apos;&#10;\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("type=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("read=\"0\""), std::string::npos) << xml;
  // The text was delivered with a number and no name.
  EXPECT_NE(xml.find("contact_name=\"(Unknown)\""), std::string::npos) << xml;
}

TEST_F(ExportToolTest, ExistingFilesAndFullFoldersAreLeftAlone) {
  AddWork(m_from);
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // tool runs.
  std::ofstream(m_dir + "/taken.mbox") << "mine\n";
  // The folder holds only two empty subfolders and no message, yet that is enough for the export
  // to refuse it.
  ASSERT_EQ(std::system(("mkdir -p '" + m_dir + "/full/cur' '" + m_dir + "/full/new'").c_str()), 0);
  // Status 2 goes with a target that is already taken, 1 with a folder or account the store does
  // not have.
  struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"export", "Work", m_dir + "/taken.mbox"}, 2, "the file exists; nothing was exported"},
      {{"export", "Work", m_dir + "/full"}, 2, "the folder is not empty; nothing was exported"},
      {{"export-sms", m_dir + "/taken.mbox"}, 2, "the file exists; nothing was exported"},
      {{"export", "Work", "Nowhere", m_dir + "/x.mbox"}, 1, "no such folder: Nowhere"},
      {{"export", "Nobody", m_dir + "/x.mbox"}, 1, "no such account: Nobody"},
  };
  for (const auto& c : cases) {
    ToolRun run = Tool(m_from, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1];
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // Two of the cases aimed at this file; its old content shows that neither truncated it before
  // refusing.
  EXPECT_EQ(Slurp(m_dir + "/taken.mbox"), "mine\n");
}

}  // namespace
