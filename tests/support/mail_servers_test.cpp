// The mail servers of the transport tests start, keep what is delivered, and stop.
#include "tests/support/mail_servers.h"

#include <gtest/gtest.h>

// Walks one pair of servers from Start through a delivery into INBOX, read back with doveadm, to a
// delivery into a mailbox created just before, then stops both servers while the object still
// lives.
TEST(MailServersTest, StartKeepStop) {
  CMailServers servers;
  std::string error;
  ASSERT_TRUE(servers.Start(&error)) << error;
  EXPECT_NE(servers.ImapsPort(), 0);
  EXPECT_FALSE(servers.CertFingerprint().empty());
  ASSERT_TRUE(servers.Deliver("INBOX", "From: a@example.com\nSubject: one\n\nbody\n", true));
  int code = -1;
  std::string found = servers.Doveadm({"search", "mailbox", "INBOX", "all"}, &code);
  EXPECT_EQ(code, 0);
  // doveadm search prints the mailbox GUID and the UID of each hit, so the first message of a
  // fresh INBOX shows up as " 1".
  EXPECT_NE(found.find(" 1"), std::string::npos) << found;
  std::string flags = servers.Doveadm({"fetch", "flags", "mailbox", "INBOX", "all"}, &code);
  EXPECT_NE(flags.find("\\Seen"), std::string::npos) << flags;
  servers.Doveadm({"mailbox", "create", "Work/Projects"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(servers.Deliver("Work/Projects", "Subject: two\n\nbody\n", false));
  std::string boxes = servers.Doveadm({"mailbox", "list"}, &code);
  for (const char* box : {"INBOX", "Sent", "Drafts", "Trash", "Work/Projects"})
    EXPECT_NE(boxes.find(box), std::string::npos) << boxes;
  servers.StopImap();
  servers.StopSmtp();
}
