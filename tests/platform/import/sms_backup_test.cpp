// The SMS backup reader: attributes, types, contact names, character references the phone
// app writes, multimedia messages, broken elements and inputs that are no backup.
#include "platform/import/sms_backup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Runs SMS backup texts through the reader and records what its callbacks report. ReadText passes
// the text either as one buffer or through a pull function that gives out small pieces, and
// gathers records, bad line numbers and the announced count in one Read. Running the same text at
// several piece sizes shows that results do not depend on where a read happens to end. The
// character reference repair is also tested by itself, whole and byte by byte.
struct Read {
  SmsBackupResult result;
  std::vector<SmsRecord> sms;
  std::vector<long long> badLines;
  long long count = -1;
};

// Reads the text handed over in pieces of the given size (0: all at once).
Read ReadText(const std::string& text, size_t piece = 0) {
  // The callbacks capture this local by reference, so they must not be called after the function
  // returns.
  Read read;
  SmsBackupEvents events;
  events.onCount = [&read](long long total) { read.count = total; };
  events.onSms = [&read](const SmsRecord& sms) {
    read.sms.push_back(sms);
    // True asks the reader to go on; ReadingStopsWhenAsked returns false to end early.
    return true;
  };
  events.onBad = [&read](long long line, const std::string&) { read.badLines.push_back(line); };
  if (piece == 0) {
    read.result = ReadSmsBackupBuffer(text.data(), text.size(), events);
  } else {
    size_t pos = 0;
    read.result = ReadSmsBackup(
        [&](char* buffer, size_t n) {
          // The smallest of buffer room, piece size and text left is taken. Ten bytes in pieces of
          // 7 give 7, 3 and then 0, which marks the end of the input.
          size_t take = std::min({n, piece, text.size() - pos});
          std::copy(text.data() + pos, text.data() + pos + take, buffer);
          pos += take;
          return take;
        },
        events);
  }
  return read;
}

// The count of 4 covers three sms elements and one mms. The first body writes its emoji as two
// decimal surrogate halves, the second as a single hexadecimal reference, and the last holds
// references that stand for no character.
const char kBackup[] =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n"
    "<smses count=\"4\">\n"
    "  <sms address=\"+4477\" date=\"1700000001000\" type=\"1\" body=\"Hi &#55357;&#56832;!\" "
    "read=\"0\" contact_name=\"Mum\" />\n"
    "  <mms date=\"1700000002000\" msg_box=\"1\"><parts><part ct=\"text/plain\" text=\"x\"/>"
    "</parts></mms>\n"
    "  <sms address=\"555\" date=\"1700000003000\" type=\"2\" body=\"a &lt; b &#x1F600;\" "
    "read=\"1\" contact_name=\"(Unknown)\" />\n"
    "  <sms address=\"555\" date=\"1700000004000\" type=\"5\" body=\"bad &amp; &#0; &#55357;\" "
    "read=\"1\" />\n"
    "</smses>\n";

TEST(SmsBackupTest, MessagesComeWithTheirFieldsInAnyPieceSize) {
  // Pieces of 1 and 2 bytes cut through tags, references and surrogate pairs, so state has to
  // survive from one read to the next.
  for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{64}}) {
    Read read = ReadText(kBackup, piece);
    ASSERT_TRUE(read.result.bIsBackup) << piece;
    EXPECT_EQ(read.count, 4);
    // The mms element is only counted; it does not reach onSms.
    EXPECT_EQ(read.result.nMms, 1);
    EXPECT_TRUE(read.badLines.empty()) << piece;
    ASSERT_EQ(read.sms.size(), 3u) << piece;
    EXPECT_EQ(read.sms[0].strAddress, "+4477");
    EXPECT_EQ(read.sms[0].strBody, "Hi \xF0\x9F\x98\x80!");
    EXPECT_EQ(read.sms[0].strContactName, "Mum");
    EXPECT_EQ(read.sms[0].nDateMs, 1700000001000LL);
    EXPECT_EQ(read.sms[0].nType, 1);
    EXPECT_FALSE(read.sms[0].bRead);
    EXPECT_EQ(read.sms[0].nLine, 3);
    EXPECT_EQ(read.sms[1].strBody, "a < b \xF0\x9F\x98\x80");
    // The placeholder (Unknown) is turned into an empty contact name.
    EXPECT_EQ(read.sms[1].strContactName, "");
    EXPECT_TRUE(read.sms[1].bRead);
    // A reference to NUL and a lone half of a pair become the replacement character.
    EXPECT_EQ(read.sms[2].strBody, "bad & \xEF\xBF\xBD \xEF\xBF\xBD");
    EXPECT_EQ(read.sms[2].nType, 5);
  }
}

// The repair rewrites references as text. 55357 is D83D and 56832 is DE00, which join to 10000 +
// F400 + 200 = 1F600 in hexadecimal, written as 128512. Code points XML does not allow become
// 65533, while tab (9) stays.
TEST(SmsBackupTest, ReferenceRepairLeavesOtherTextAlone) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"&#55357;&#56832;", "&#128512;"},
      {"&#xD83D;&#xDE00;", "&#128512;"},
      {"&#55357;x", "&#65533;x"},
      {"&#56832;", "&#65533;"},
      {"&#1;&#9;&#65;", "&#65533;&#9;&#65;"},
      {"&amp;&lt;&#;&#x;&#12", "&amp;&lt;&#;&#x;&#12"},
      {"&#99999999999;", "&#65533;"},
      {"plain text", "plain text"},
  };
  for (const auto& c : cases) {
    std::string whole, bytewise;
    CCharRefRepair a, b;
    std::string in = c.in;
    a.Feed(in.data(), in.size(), true, &whole);
    for (char ch : in) b.Feed(&ch, 1, false, &bytewise);
    // An empty final feed releases what was held back while waiting for more input, such as the
    // unfinished &#12, which must come out unchanged.
    b.Feed(nullptr, 0, true, &bytewise);
    EXPECT_EQ(whole, c.out) << c.in;
    EXPECT_EQ(bytewise, c.out) << c.in;
  }
}

TEST(SmsBackupTest, BrokenElementsAreReportedAndReadingGoesOn) {
  const std::string text =
      "<smses count=\"5\">\n"
      "<sms address=\"1\" date=\"1000\" type=\"1\" body=\"one\" />\n"
      "<sms address=\"2\" date=\"2000\" type=\"1\" body=\"a <broken> element\" />\n"
      "<sms address=\"3\" date=\"soon\" type=\"1\" body=\"no date\" />\n"
      "<sms address=\"4\" date=\"4000\" type=\"9\" body=\"no such type\" />\n"
      "junk &bogus; between\n"
      "<sms address=\"5\" date=\"5000\" type=\"1\" body=\"five\" />\n"
      "<sms address=\"6\" date=\"6000\" type=\"1\" body=\"six\"\n"
      "</smses>\n";
  for (size_t piece : {size_t{0}, size_t{1}, size_t{5}, size_t{100}}) {
    Read read = ReadText(text, piece);
    ASSERT_TRUE(read.result.bIsBackup);
    std::vector<std::string> bodies;
    for (const SmsRecord& sms : read.sms) bodies.push_back(sms.strBody);
    EXPECT_EQ(bodies, (std::vector<std::string>{"one", "five"})) << piece;
    EXPECT_EQ(read.badLines, (std::vector<long long>{3, 4, 5, 6, 9})) << piece;
    EXPECT_EQ(read.result.nBad, 5) << piece;
  }
}

// The html case holds a well-formed sms element, but the root must be smses for anything to be
// delivered. The last case names the right root but its start tag never ends, so it does not count
// either.
TEST(SmsBackupTest, InputsThatAreNoBackupDeliverNothing) {
  const std::string cases[] = {
      "",
      std::string(10000, '\0'),
      "From a@b Tue Oct 21 12:05:09 2008\nSubject: x\n\nmail\n",
      "<?xml version=\"1.0\"?><html><sms address=\"1\" date=\"1\" type=\"1\"/></html>",
      "<smses",
  };
  for (const std::string& text : cases) {
    Read read = ReadText(text);
    EXPECT_FALSE(read.result.bIsBackup) << text.substr(0, 20);
    EXPECT_TRUE(read.sms.empty());
  }
  // A backup cut short keeps what came before the cut and says so.
  Read cut = ReadText("<smses><sms address=\"1\" date=\"1\" type=\"1\" body=\"kept\"/><sms addr");
  EXPECT_TRUE(cut.result.bIsBackup);
  ASSERT_EQ(cut.sms.size(), 1u);
  // The unfinished second element counts as one bad entry.
  EXPECT_EQ(cut.result.nBad, 1);
}

TEST(SmsBackupTest, ReadingStopsWhenAsked) {
  SmsBackupEvents events;
  int seen = 0;
  // The first message returns true and the second false, so the third sms in kBackup must not
  // arrive. onCount and onBad stay empty, though the text has a count, so the reader has to cope
  // with unset callbacks.
  events.onSms = [&seen](const SmsRecord&) { return ++seen < 2; };
  // The size leaves out the terminating NUL, which is not part of the XML.
  SmsBackupResult result = ReadSmsBackupBuffer(kBackup, sizeof kBackup - 1, events);
  EXPECT_TRUE(result.bStopped);
  EXPECT_EQ(seen, 2);
}
}  // namespace
