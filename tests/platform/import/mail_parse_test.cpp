// One message through the MIME importer: senders, subjects, charsets, bodies, times, read
// states, and the messages it refuses.
#include "platform/import/mail_parse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/import/html_text.h"

namespace {
// Feeds whole messages, written as strings, to the importer and compares the fields it fills in.
// Most tests are tables: each row supplies a header or body, which is put into a minimal message
// and sent through Parse. Parse expects success and prints the importer's error and the message if
// it fails, so it suits only messages that should be accepted; refusals call ParseMailMessage
// directly. The facts argument carries what the mail's source knows, such as a fallback time or
// read state, and is left at its defaults where it does not matter.
ImportedMail Parse(const std::string& text, const MailSourceFacts& facts = {}) {
  ImportedMail mail;
  std::string error;
  EXPECT_TRUE(ParseMailMessage(text.data(), text.size(), facts, &mail, &error)) << error << "\n"
                                                                                << text;
  return mail;
}

// A comment in brackets serves as the name when the address stands bare, and an address without
// any name is used for both fields. For a group, the first member is taken.
TEST(MailParseTest, SendersAreParsedAsAddressesAreWritten) {
  struct {
    const char* from;
    const char* name;
    const char* address;
  } cases[] = {
      {"Bob Stone <bob@example.com>", "Bob Stone", "bob@example.com"},
      {"barry@python.org (Barry A. Warsaw)", "Barry A. Warsaw", "barry@python.org"},
      {"\"Sender\" <sender@example.com>", "Sender", "sender@example.com"},
      {"\"Stone, Bob \\\"B\\\"\" <bob@example.com>", "Stone, Bob \"B\"", "bob@example.com"},
      {"=?UTF-8?Q?Ren=C3=A9e_Dupont?= <renee@example.com>",
       "Ren\xC3\xA9"
       "e Dupont",
       "renee@example.com"},
      {"=?ISO-8859-1?Q?J=F6rg?= <joerg@example.com>", "J\xC3\xB6rg", "joerg@example.com"},
      {"Team: ann@example.com, Bob <bob@example.com>;", "ann@example.com", "ann@example.com"},
      {"<only@example.com>", "only@example.com", "only@example.com"},
      {"plain@example.com", "plain@example.com", "plain@example.com"},
  };
  for (const auto& c : cases) {
    ImportedMail mail = Parse(std::string("From: ") + c.from + "\nSubject: s\n\nbody\n");
    EXPECT_EQ(mail.strSenderName, c.name) << c.from;
    EXPECT_EQ(mail.strSenderAddress, c.address) << c.from;
  }
}

TEST(MailParseTest, SubjectsAreDecodedAndUnfolded) {
  struct {
    const char* header;
    const char* subject;
  } cases[] = {
      {"=?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4=?=",
       "Gr\xC3\xBC\xC3\x9F"
       "e aus M\xC3\xBCnchen"},
      {"=?ISO-8859-1?Q?Caf=E9_men=FC?=", "Caf\xC3\xA9 men\xC3\xBC"},
      {"=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=", "ab"},  // blanks between encoded words vanish
      {"First\n  folded\n\tagain", "First folded again"},
      {"Caf\xE9 in Latin-1 bytes", "Caf\xC3\xA9 in Latin-1 bytes"},
      {"=?x-unknown?Q?odd?= stays", "odd stays"},
  };
  for (const auto& c : cases) {
    // A folded header goes on in lines that begin with a blank, and each break with its blanks
    // becomes one space. A raw byte that is not valid UTF-8, such as \xE9, is read as Latin-1.
    ImportedMail mail = Parse(std::string("From: a@example.com\nSubject: ") + c.header + "\n\nb\n");
    EXPECT_EQ(mail.strSubject, c.subject) << c.header;
  }
}

TEST(MailParseTest, BodiesAreTextInUtf8WhateverTheirEncoding) {
  // In windows-1252, bytes 93 and 94 are curly quotes and 80 is the euro sign. The "=" at the
  // line's end is a soft break, so the 5 joins the euro sign. Each of the two invalid UTF-8 bytes
  // becomes one replacement character.
  struct {
    const char* headers;
    const char* body;
    const char* text;
  } cases[] = {
      {"Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: "
       "quoted-printable\n",
       "=93Quoted=94 =E9t=E9 =80=\n5\n",
       "\xE2\x80\x9CQuoted\xE2\x80\x9D \xC3\xA9t\xC3\xA9 "
       "\xE2\x82\xAC"
       "5"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n",
       "R3LDvMOfZQ==\n",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      // A charset nobody knows and none at all: decoded by guessing, never dropped.
      {"Content-Type: text/plain; charset=x-martian\n", "caf\xE9\n", "caf\xC3\xA9"},
      {"", "caf\xC3\xA9 in UTF-8\n", "caf\xC3\xA9 in UTF-8"},
      // Invalid UTF-8 is repaired.
      {"Content-Type: text/plain; charset=utf-8\n", "ok \xFF\xFE end\n",
       "ok \xEF\xBF\xBD\xEF\xBF\xBD end"},
      {"Content-Type: text/plain\n", "line one\r\nline two\r\n\r\n", "line one\nline two"},
  };
  for (const auto& c : cases) {
    ImportedMail mail =
        Parse(std::string("From: a@example.com\nSubject: s\n") + c.headers + "\n" + c.body);
    // The messages end in line breaks but the expected texts do not, and CR LF inside a body
    // becomes a single line feed.
    EXPECT_EQ(mail.strBody, c.text) << c.headers << c.body;
  }
}

TEST(MailParseTest, MultipartBodyIsThePlainTextWithAttachmentsNamed) {
  const std::string kMixed =
      "From: a@example.com\nSubject: s\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"out\"\n\n"
      "preamble\n--out\nContent-Type: multipart/alternative; boundary=\"in\"\n\n"
      "--in\nContent-Type: text/plain; charset=utf-8\n\nThe plain text.\n"
      "--in\nContent-Type: text/html\n\n<p>The <b>HTML</b> text.</p>\n--in--\n"
      "--out\nContent-Type: application/pdf\nContent-Disposition: attachment; "
      "filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBERg==\n"
      "--out\nContent-Type: message/rfc822\n\nFrom: b@example.com\nSubject: Forwarded one\n\nx\n"
      "--out\nContent-Type: application/octet-stream\n\nAAAA\n--out--\n";
  // Of the two alternatives only the plain text is used. Attachments follow in message order,
  // named by their file name, by the subject of an enclosed message, or as unnamed with their
  // type; their contents stay out of the body.
  EXPECT_EQ(Parse(kMixed).strBody,
            "The plain text.\n\nAttachment: report.pdf\nAttachment: Forwarded one\n"
            "Attachment: unnamed application/octet-stream");
  const std::string kHtmlOnly =
      "From: a@example.com\nSubject: s\nContent-Type: text/html; charset=iso-8859-1\n\n"
      "<p>Caf\xE9 &amp; <i>tea</i></p><p>Second</p>\n";
  // With no plain part, the HTML is decoded from its charset and reduced to text, with an empty
  // line between paragraphs.
  EXPECT_EQ(Parse(kHtmlOnly).strBody, "Caf\xC3\xA9 & tea\n\nSecond");
}

// Calls the converter directly, without a message around it. Titles, styles and scripts vanish
// with their contents, list items get a bullet, runs of blanks shrink to one space, and tags left
// open do no harm.
TEST(MailParseTest, HtmlIsReducedToWhatAReaderSees) {
  struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<html><head><title>T</title><style>p{}</style></head><body>Hi</body></html>", "Hi"},
      {"one<br>two<br/>three", "one\ntwo\nthree"},
      {"<ul><li>a</li><li>b</li></ul>after", "\xE2\x80\xA2 a\n\xE2\x80\xA2 b\n\nafter"},
      {"<p>x &lt;y&gt; &#8364; &eacute;</p><script>alert(1)</script>",
       "x <y> \xE2\x82\xAC \xC3\xA9"},
      {"  lots   of\n\n  space  ", "lots of space"},
      {"<div><p>unclosed <b>bold", "unclosed bold"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

TEST(MailParseTest, TimeComesFromDateElseFromTheSource) {
  MailSourceFacts facts;
  // A value far from the dates below, so it is clear which of the two sources a time came from.
  facts.nFallbackTime = FileTimeOfUnix(1000);
  // 2008-10-21 12:05:09 UTC.
  EXPECT_EQ(Parse("From: a@b.c\nDate: Tue, 21 Oct 2008 14:05:09 +0200\n\nx\n", facts).nTime,
            FileTimeOfUnix(1224590709));
  // Both dates name the same moment: 14:05:09 minus two hours and 07:05:09 plus five hours are
  // 12:05:09 UTC.
  EXPECT_EQ(Parse("From: a@b.c\nDate: 21 Oct 2008 07:05:09 -0500\n\nx\n", facts).nTime,
            FileTimeOfUnix(1224590709));
  EXPECT_EQ(Parse("From: a@b.c\nSubject: no date\n\nx\n", facts).nTime, FileTimeOfUnix(1000));
  // A Date header that cannot be read counts like a missing one.
  EXPECT_EQ(Parse("From: a@b.c\nDate: not a date at all\n\nx\n", facts).nTime,
            FileTimeOfUnix(1000));
}

TEST(MailParseTest, ReadStateComesFromStatusHeadersUnlessTheSourceKnows) {
  // A source state of -1 leaves the decision to the headers, while 0 (unread) and 1 (read)
  // overrule them. In the fifth row "RO" would mean read, but the source's 0 wins.
  struct {
    const char* headers;
    int sourceState;
    bool read;
  } cases[] = {
      {"Status: RO\n", -1, true},  {"Status: O\n", -1, false},
      {"X-Status: A\n", -1, true}, {"", -1, false},
      {"Status: RO\n", 0, false},  {"", 1, true},
  };
  for (const auto& c : cases) {
    MailSourceFacts facts;
    facts.nReadState = c.sourceState;
    EXPECT_EQ(Parse(std::string("From: a@b.c\n") + c.headers + "\nx\n", facts).bRead, c.read)
        << c.headers << c.sourceState;
  }
}

TEST(MailParseTest, HeadersWithoutTheirEmptyLineKeepTheBody) {
  // The third line has no header form, so the headers end there and the line itself is kept as the
  // start of the body.
  ImportedMail mail = Parse("From: a@b.c\nSubject: s\nThe body begins here\nand goes on.\n");
  EXPECT_EQ(mail.strSubject, "s");
  EXPECT_EQ(mail.strBody, "The body begins here\nand goes on.");
  // An mbox envelope line leading a saved message is not a header.
  mail = Parse("From a@b.c Tue Oct 21 12:05:09 2008\nFrom: a@b.c\nSubject: t\n\nbody\n");
  EXPECT_EQ(mail.strSubject, "t");
  EXPECT_EQ(mail.strSenderAddress, "a@b.c");
  // The id is stored without its angle brackets.
  EXPECT_EQ(Parse("Message-ID: <x@y>\nFrom: a@b.c\n\nb\n").strMessageId, "x@y");
}

TEST(MailParseTest, UnusableMessagesAreRefusedWithAReason) {
  // In turn: nothing at all, text without headers, four zero bytes, and a multipart message whose
  // parts use another boundary than the one declared. The zero bytes need an explicit length,
  // since the string would otherwise end at the first of them.
  const std::string cases[] = {
      "",
      "just some words\nof a note\n",
      std::string("\0\0\0\0", 4),
      "From: a@b.c\nContent-Type: multipart/mixed; boundary=\"expected\"\n\n"
      "--other\nContent-Type: text/plain\n\ntext\n--other--\n",
  };
  for (const std::string& text : cases) {
    ImportedMail mail;
    std::string error;
    EXPECT_FALSE(ParseMailMessage(text.data(), text.size(), {}, &mail, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // One byte over the limit. A run of letters has no headers either, so looking for "larger" in
  // the error makes sure that the size was the reason.
  std::string huge(kMaxMailBytes + 1, 'a');
  ImportedMail mail;
  std::string error;
  EXPECT_FALSE(ParseMailMessage(huge.data(), huge.size(), {}, &mail, &error));
  EXPECT_NE(error.find("larger"), std::string::npos);
}
}  // namespace
