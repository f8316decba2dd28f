// What the user does to an account's mail in the inbox goes to its IMAP server at the next
// Send/Receive: read and unread, a move between folders, a delete to Deleted Items, a delete
// for good, Empty Deleted Items; checked with doveadm on the server, and nothing is doubled in
// the store. A change the server made meanwhile wins.
#include <gtest/gtest.h>

#include "platform/mapi/store_ops.h"
#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

namespace {
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Message(const std::string& subject, bool withId = true) {
  return "From: Bob <bob@example.com>\nTo: ann@example.com\nSubject: " + subject + "\n" +
         (withId ? "Message-ID: <" + subject + "@example.com>\n" : "") +
         "Date: Mon, 4 Jan 2027 10:00:00 +0000\n\nAbout " + subject + ".\n";
}

class ImapChangesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MailServerOptions options;
    options.bSmtp = false;
    options.bCondstore = GetParam();
    m_servers.reset(new CMailServers(options));
    std::string error;
    ASSERT_TRUE(m_servers->Start(&error)) << error;
    m_store = m_servers->Dir() + "/store.db";
    setenv("XDG_CONFIG_HOME", (m_servers->Dir() + "/config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ToolOutput add = RunToolCaptured(m_servers->AddAccountArgs(m_store));
    ASSERT_EQ(add.exitCode, 0) << add.err;
    m_db = CStoreDb::Acquire(m_store, &error);
    ASSERT_TRUE(m_db) << error;
    ASSERT_TRUE(FindStoreByName(*m_db, "Work", &m_account));
  }
  void TearDown() override {
    m_db.reset();
    unsetenv("XDG_CONFIG_HOME");
  }
  void Sync() {
    ToolOutput sync = RunToolCaptured({"--store", m_store, "--json", "sync", "Work"});
    ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
  }
  int64_t Role(int role) { return FolderOfRole(*m_db, m_account.nId, role); }
  int64_t Named(const std::string& name) {
    for (const FolderInfo& f : ChildFolders(*m_db, Role(kRoleSubtree)))
      if (f.strName == name) return f.nId;
    return 0;
  }
  int64_t MessageIn(int64_t folder, const std::string& subject) {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    CStatement stmt = m_db->Prepare("SELECT id FROM messages WHERE folder_id = ? AND subject = ?");
    stmt.Bind(1, folder).Bind(2, subject);
    return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
  }
  void SetRead(int64_t folder, const std::string& subject, bool read) {
    int64_t id = MessageIn(folder, subject);
    ASSERT_NE(id, 0) << subject;
    ASSERT_EQ(UpdateMessage(*m_db, id, {PropVal::Long(PR_MESSAGE_FLAGS, read ? MSGFLAG_READ : 0)},
                            nullptr),
              S_OK);
  }
  void MoveTo(int64_t from, const std::string& subject, int64_t to) {
    int64_t id = MessageIn(from, subject);
    ASSERT_NE(id, 0) << subject;
    ASSERT_EQ(CopyMessages(*m_db, from, {id}, to, true), S_OK);
  }
  // "subject flags" of each message of a mailbox on the server, one a line.
  std::string OnServer(const std::string& mailbox) {
    int code = -1;
    std::string text =
        m_servers->Doveadm({"fetch", "hdr.subject flags", "mailbox", mailbox, "all"}, &code);
    EXPECT_EQ(code, 0);
    return text;
  }
  std::unique_ptr<CMailServers> m_servers;
  std::string m_store;
  std::shared_ptr<CStoreDb> m_db;
  StoreInfo m_account;
};

TEST_P(ImapChangesTest, TheUsersActionsReachTheServerAndNothingIsDoubled) {
  int code = -1;
  m_servers->Doveadm({"mailbox", "create", "Projects"}, &code);
  ASSERT_EQ(code, 0);
  for (const char* subject : {"alpha", "bravo", "charlie", "delta", "echo"})
    ASSERT_TRUE(m_servers->Deliver("INBOX", Message(subject), std::string(subject) == "bravo"));
  ASSERT_TRUE(m_servers->Deliver("INBOX", Message("foxtrot", false), false));
  Sync();
  int64_t inbox = Role(kRoleInbox), trash = Role(kRoleDeletedItems), projects = Named("Projects");
  ASSERT_NE(projects, 0);

  SetRead(inbox, "alpha", true);
  SetRead(inbox, "bravo", false);
  MoveTo(inbox, "charlie", projects);
  MoveTo(inbox, "delta", trash);  // delete to Deleted Items
  ASSERT_EQ(DeleteMessages(*m_db, inbox, {MessageIn(inbox, "echo")}), S_OK);  // for good
  MoveTo(inbox, "foxtrot", projects);  // one without a Message-ID
  Sync();

  std::string box = OnServer("INBOX");
  EXPECT_TRUE(Has(box, "alpha\nflags: \\Seen")) << box;
  EXPECT_TRUE(Has(box, "bravo\nflags: \n") || Has(box, "bravo\nflags:\n")) << box;
  for (const char* gone : {"charlie", "delta", "echo", "foxtrot"})
    EXPECT_FALSE(Has(box, gone)) << gone << "\n" << box;
  std::string moved = OnServer("Projects");
  EXPECT_TRUE(Has(moved, "charlie") && Has(moved, "foxtrot")) << moved;
  EXPECT_TRUE(Has(OnServer("Trash"), "delta"));
  EXPECT_EQ(CountMessages(*m_db, inbox, false), 2);
  EXPECT_EQ(CountMessages(*m_db, projects, false), 2);
  EXPECT_EQ(CountMessages(*m_db, trash, false), 1);
  // Synced again, all stays as it is.
  Sync();
  EXPECT_EQ(CountMessages(*m_db, inbox, false), 2);
  EXPECT_EQ(CountMessages(*m_db, projects, false), 2);
  EXPECT_EQ(CountMessages(*m_db, trash, false), 1);
  EXPECT_EQ(CountMessages(*m_db, inbox, true), 1);

  // Empty Deleted Items.
  ASSERT_EQ(EmptyFolder(*m_db, trash), S_OK);
  Sync();
  EXPECT_FALSE(Has(OnServer("Trash"), "delta"));
  EXPECT_EQ(CountMessages(*m_db, trash, false), 0);
}

// The server read a message and deleted another while the user changed them: the server's
// state stands, and the user's change to a message the server still has goes through.
TEST_P(ImapChangesTest, TheServersChangesWinOverTheUsers) {
  for (const char* subject : {"kilo", "lima", "mike"})
    ASSERT_TRUE(m_servers->Deliver("INBOX", Message(subject), false));
  Sync();
  int64_t inbox = Role(kRoleInbox);
  SetRead(inbox, "lima", true);
  SetRead(inbox, "mike", true);
  int code = -1;
  m_servers->Doveadm({"expunge", "mailbox", "INBOX", "header", "Message-ID", "<lima@"}, &code);
  ASSERT_EQ(code, 0);
  m_servers->Doveadm(
      {"flags", "add", "\\Seen", "mailbox", "INBOX", "header", "Message-ID", "<kilo@"}, &code);
  ASSERT_EQ(code, 0);
  Sync();
  EXPECT_EQ(MessageIn(inbox, "lima"), 0);
  EXPECT_EQ(CountMessages(*m_db, inbox, false), 2);
  EXPECT_EQ(CountMessages(*m_db, inbox, true), 0);
  std::string box = OnServer("INBOX");
  EXPECT_TRUE(Has(box, "kilo\nflags: \\Seen")) << box;
  EXPECT_TRUE(Has(box, "mike\nflags: \\Seen")) << box;
}

// Folders made, renamed and deleted in the inbox are made, renamed and deleted on the server.
TEST_P(ImapChangesTest, FoldersMadeRenamedAndDeletedReachTheServer) {
  int code = -1;
  m_servers->Doveadm({"mailbox", "create", "Old"}, &code);
  ASSERT_EQ(code, 0);
  m_servers->Doveadm({"mailbox", "create", "Gone"}, &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(m_servers->Deliver("Old", Message("november"), false));
  Sync();
  int64_t made = 0, below = 0;
  ASSERT_EQ(CreateFolder(*m_db, Role(kRoleSubtree), "Café", false, &made), S_OK);
  ASSERT_EQ(CreateFolder(*m_db, Role(kRoleInbox), "Receipts", false, &below), S_OK);
  int64_t old = Named("Old"), gone = Named("Gone");
  ASSERT_NE(old, 0);
  ASSERT_NE(gone, 0);
  ASSERT_EQ(SetFolderProps(*m_db, old, {PropVal::Text(PR_DISPLAY_NAME_W, "Renamed")}, nullptr),
            S_OK);
  ASSERT_EQ(DeleteFolder(*m_db, Role(kRoleSubtree), gone, DEL_FOLDERS | DEL_MESSAGES), S_OK);
  Sync();
  std::string boxes = m_servers->Doveadm({"mailbox", "list"}, &code);
  for (const char* box : {"Café", "INBOX/Receipts", "Renamed"})
    EXPECT_TRUE(Has(boxes, std::string(box) + "\n")) << box << "\n" << boxes;
  for (const char* box : {"Old\n", "Gone\n"}) EXPECT_FALSE(Has(boxes, box)) << boxes;
  EXPECT_TRUE(Has(OnServer("Renamed"), "november"));
  // Nothing comes back twice: the folders stand for their mailboxes.
  Sync();
  EXPECT_EQ(CountMessages(*m_db, Named("Renamed"), false), 1);
  EXPECT_EQ(Named("Gone"), 0);
  size_t cafes = 0;
  for (const FolderInfo& f : ChildFolders(*m_db, Role(kRoleSubtree))) cafes += f.strName == "Café";
  EXPECT_EQ(cafes, 1u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCondstore, ImapChangesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Condstore" : "FlagsListing";
                         });
}  // namespace
