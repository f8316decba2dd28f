// The mbox splitter and the Maildir names: where messages begin, how quoted lines come back,
// and what folder names the Maildir++ tree stands for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/import/mail_parse.h"
#include "platform/import/maildir.h"
#include "platform/import/mbox_reader.h"

namespace {
// Feeds mbox text and Maildir folder names to the import code and compares the results exactly.
// Split opens the text as an in-memory file, reads its first bytes into a head string and hands
// both to the reader, so the reader has to join head and file into one stream. It then collects
// messages until Next returns false. The other tests check separator lines and folder name
// decoding directly, from tables of cases.
std::vector<MboxMessage> Split(const std::string& text) {
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  std::vector<MboxMessage> messages;
  if (!file) return messages;
  // The reader is handed the first bytes as a sniffer would have taken them.
  std::string head(std::min<size_t>(7, text.size()), '\0');
  head.resize(std::fread(&head[0], 1, head.size(), file));
  CMboxReader reader(file, head);
  MboxMessage message;
  while (reader.Next(&message)) messages.push_back(message);
  // Next returns false both at the end and on an error, so Failed has to tell a complete read from
  // a broken one.
  EXPECT_FALSE(reader.Failed());
  std::fclose(file);
  return messages;
}

// The accepted lines vary in seconds, zone position, day padding and line ending. The refused ones
// lack a date, have a colon straight after From, or start in lower case.
TEST(MboxTest, FromLinesAreKnownByTheirDate) {
  struct {
    const char* line;
    bool separator;
  } cases[] = {
      {"From bob@example.com Tue Oct 21 12:05:09 2008\n", true},
      {"From MAILER-DAEMON Fri Jul  8 12:08:34 2011\n", true},
      {"From bob@example.com Tue Oct 21 12:05 2008\n", true},
      {"From bob@example.com Tue Oct 21 12:05:09 +0200 2008\n", true},
      {"From bob@example.com Tue Oct 21 12:05:09 2008 +0200\r\n", true},
      {"From the desk of Bob: hello\n", false},
      {"From here to there\n", false},
      {"From: bob@example.com\n", false},
      {"from bob@example.com Tue Oct 21 12:05:09 2008\n", false},
  };
  for (const auto& c : cases) {
    int64_t time = 0;
    EXPECT_EQ(IsMboxFromLine(c.line, &time), c.separator) << c.line;
  }
  int64_t time = 0;
  ASSERT_TRUE(IsMboxFromLine("From a Tue Oct 21 12:05:09 2008\n", &time));
  // With no zone in the line the time is taken as UTC: 1224547200 is midnight of 21 October 2008,
  // and 12:05:09 adds 43509 seconds.
  EXPECT_EQ(time, FileTimeOfUnix(1224590709));
}

TEST(MboxTest, MessagesSplitOnlyAtRealSeparatorsAndQuotesAreUndone) {
  std::vector<MboxMessage> messages = Split(
      "From a@b Tue Oct 21 12:05:09 2008\nSubject: one\n\nFrom the start.\n\n"
      "From here on: text\n>From quoted\n>>From twice\n> From not a quote\n\n"
      "From c@d Wed Oct 22 09:00:00 2008\r\nSubject: two\r\n\r\nBody two.\r\n\r\n"
      "From e@f Thu Oct 23 07:15:00 2008\nSubject: three\n\nno end of line");
  ASSERT_EQ(messages.size(), 3u);
  // One > is taken off lines where only > signs stand before From, so >>From keeps one. The blank
  // line before the next separator belongs to the mbox format and is dropped.
  EXPECT_EQ(messages[0].strBytes,
            "Subject: one\n\nFrom the start.\n\nFrom here on: text\nFrom quoted\n>From twice\n"
            "> From not a quote\n");
  EXPECT_EQ(messages[1].strBytes, "Subject: two\r\n\r\nBody two.\r\n");
  EXPECT_EQ(messages[2].strBytes, "Subject: three\n\nno end of line");
  EXPECT_EQ(messages[0].nLine, 1);
  EXPECT_EQ(messages[1].nLine, 11);
  EXPECT_EQ(messages[2].nIndex, 3);
  EXPECT_EQ(messages[1].nFromLineTime, FileTimeOfUnix(1224666000));
}

TEST(MboxTest, LongLinesAndEmptyFilesAreHandled) {
  EXPECT_TRUE(Split("").empty());
  std::string longLine(3 << 20, 'x');
  std::vector<MboxMessage> messages =
      Split("From a@b Tue Oct 21 12:05:09 2008\nSubject: long\n\n" + longLine + "\n");
  ASSERT_EQ(messages.size(), 1u);
  // The 3 MiB line must come back whole: 15 bytes of header, 3145728 of text and the final line
  // end.
  EXPECT_EQ(messages[0].strBytes.size(),
            std::string("Subject: long\n\n").size() + longLine.size() + 1);
}

// Between & and - stands base64 of UTF-16: AOk gives the unit 00E9, which is C3 A9 in UTF-8.
// Malformed runs come back unchanged.
TEST(MaildirTest, FolderNamesAreDecodedFromModifiedUtf7) {
  struct {
    const char* part;
    const char* name;
  } cases[] = {
      {"Work", "Work"},
      {"Caf&AOk-", "Caf\xC3\xA9"},
      {"&-amp", "&amp"},
      {"&ZeVnLIqe-", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"&2D3eAA-", "\xF0\x9F\x98\x80"},  // a pair of surrogates
      {"broken&", "broken&"},
      {"bad&!!-", "bad&!!-"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeMaildirName(c.part), c.name) << c.part;
}
}  // namespace
