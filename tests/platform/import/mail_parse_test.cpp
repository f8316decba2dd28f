// One message through the MIME importer: senders, subjects, charsets, bodies, times, read
// states, and the messages it refuses.
#include "platform/import/mail_parse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/import/html_text.h"

namespace {
// Builds small messages as strings, runs them through ParseMailMessage and compares the
// ImportedMail fields it fills with expected UTF-8 text, times and flags. Parse is the common
// path: it expects success, prints the error and the whole message on failure, and still returns
// the mail so that the comparisons after it run too. Refused messages call ParseMailMessage
// directly, since Parse would report a refusal as a test failure, and HTML reduction is also
// tested without a message around it. Most tests are tables whose rows are named in the failure
// output by their input or a label. The tests share no state.
ImportedMail Parse(const std::string& text, const MailSourceFacts& facts = {}) {
  ImportedMail mail;
  std::string error;
  EXPECT_TRUE(ParseMailMessage(text.data(), text.size(), facts, &mail, &error)) << error << "\n"
                                                                                << text;
  return mail;
}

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
      {"MAILER DAEMON <>", "MAILER DAEMON", ""},  // the usual sender of bounces
      {"\"Mail System\" <>", "Mail System", ""},
  };
  for (const auto& c : cases) {
    // The two line breaks after the subject end the headers, so the sender under test is the only
    // thing that varies.
    ImportedMail mail = Parse(std::string("From: ") + c.from + "\nSubject: s\n\nbody\n");
    EXPECT_EQ(mail.strSenderName, c.name) << c.from;
    EXPECT_EQ(mail.strSenderAddress, c.address) << c.from;
  }
}

// Encoded words are converted from their charset to UTF-8: in "Caf=E9_men=FC" the byte E9 becomes
// C3 A9 and the underscore a space. A fold, meaning a line break with the blanks after it, becomes
// one space. A raw E9 that is not valid UTF-8 is read as Latin-1, and an encoded word in an
// unknown charset keeps its readable letters.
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
    ImportedMail mail = Parse(std::string("From: a@example.com\nSubject: ") + c.header + "\n\nb\n");
    EXPECT_EQ(mail.strSubject, c.subject) << c.header;
  }
}

// Transfer encoding is undone first, then the charset. In the first row "=80=" at a line end is
// the windows-1252 euro sign followed by a soft break, so the 5 on the next line joins it as E2 82
// AC 35. Each invalid byte becomes one U+FFFD, so FF FE gives two. CRLF becomes a bare line feed,
// and line breaks at the end of the body are dropped.
TEST(MailParseTest, BodiesAreTextInUtf8WhateverTheirEncoding) {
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
    // Each row's headers bring their own line break, so the one added here is the empty line
    // before the body. With no headers it follows the Subject line directly.
    ImportedMail mail =
        Parse(std::string("From: a@example.com\nSubject: s\n") + c.headers + "\n" + c.body);
    EXPECT_EQ(mail.strBody, c.text) << c.headers << c.body;
  }
}

TEST(MailParseTest, MultipartBodyIsThePlainTextWithAttachmentsNamed) {
  // The inner multipart offers the same content as plain text and HTML. Only the plain text may
  // appear: the HTML must be neither repeated nor listed as an attachment, and the preamble before
  // the first boundary must vanish.
  const std::string kMixed =
      "From: a@example.com\nSubject: s\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"out\"\n\n"
      "preamble\n--out\nContent-Type: multipart/alternative; boundary=\"in\"\n\n"
      "--in\nContent-Type: text/plain; charset=utf-8\n\nThe plain text.\n"
      "--in\nContent-Type: text/html\n\n<p>The <b>HTML</b> text.</p>\n--in--\n"
      "--out\nContent-Type: application/pdf\nContent-Disposition: attachment; "
      "filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBERg==\n"
      "--out\nContent-Type: application/octet-stream\n\nAAAA\n--out--\n";
  // Attachments follow the text after one empty line, one to a line. A part without a file name is
  // told by its content type instead.
  EXPECT_EQ(Parse(kMixed).strBody,
            "The plain text.\n\nAttachment: report.pdf\n"
            "Attachment: unnamed application/octet-stream");
  // With no plain text to prefer, the HTML is decoded by its charset, so E9 becomes C3 A9, and
  // then reduced to text. The two paragraphs end up with an empty line between them.
  const std::string kHtmlOnly =
      "From: a@example.com\nSubject: s\nContent-Type: text/html; charset=iso-8859-1\n\n"
      "<p>Caf\xE9 &amp; <i>tea</i></p><p>Second</p>\n";
  EXPECT_EQ(Parse(kHtmlOnly).strBody, "Caf\xC3\xA9 & tea\n\nSecond");
}

// Title, style and script contents disappear, br gives one line break, list items get a bullet,
// and the text after a list is set off by an empty line. Runs of blanks and line breaks shrink to
// one space and are trimmed at the ends. Character references become UTF-8: &#8364; is U+20AC,
// written E2 82 AC. Unclosed tags lose no text.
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
  // A fallback in 1970 cannot be mistaken for the 2008 dates below, so each result shows which
  // source was used.
  facts.nFallbackTime = FileTimeOfUnix(1000);
  // 2008-10-21 12:05:09 UTC.
  EXPECT_EQ(Parse("From: a@b.c\nDate: Tue, 21 Oct 2008 14:05:09 +0200\n\nx\n", facts).nTime,
            FileTimeOfUnix(1224590709));
  // The same instant from the other side of UTC, 07:05:09 plus five hours, and without the
  // optional weekday.
  EXPECT_EQ(Parse("From: a@b.c\nDate: 21 Oct 2008 07:05:09 -0500\n\nx\n", facts).nTime,
            FileTimeOfUnix(1224590709));
  EXPECT_EQ(Parse("From: a@b.c\nSubject: no date\n\nx\n", facts).nTime, FileTimeOfUnix(1000));
  // A Date that cannot be parsed counts as missing, so the fallback applies and the message is
  // still accepted.
  EXPECT_EQ(Parse("From: a@b.c\nDate: not a date at all\n\nx\n", facts).nTime,
            FileTimeOfUnix(1000));
}

// A source state of -1 means the source does not know, and the headers decide: R in Status or A in
// X-Status means read, while O alone or no header means unread. A state of 0 or 1 wins over the
// headers, so "Status: RO" with 0 is unread.
TEST(MailParseTest, ReadStateComesFromStatusHeadersUnlessTheSourceKnows) {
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
  // The third line has no colon and cannot be a header, so it ends the headers and is itself kept
  // as the first line of the body.
  ImportedMail mail = Parse("From: a@b.c\nSubject: s\nThe body begins here\nand goes on.\n");
  EXPECT_EQ(mail.strSubject, "s");
  EXPECT_EQ(mail.strBody, "The body begins here\nand goes on.");
  // An mbox envelope line leading a saved message is not a header.
  mail = Parse("From a@b.c Tue Oct 21 12:05:09 2008\nFrom: a@b.c\nSubject: t\n\nbody\n");
  EXPECT_EQ(mail.strSubject, "t");
  EXPECT_EQ(mail.strSenderAddress, "a@b.c");
  // The identifier is stored without its angle brackets.
  EXPECT_EQ(Parse("Message-ID: <x@y>\nFrom: a@b.c\n\nb\n").strMessageId, "x@y");
}

// Messages that every mail program shows although they are malformed: read as well as they
// can be, with what was repaired told; a well-formed message tells no repair.
TEST(MailParseTest, MalformedMessagesAreReadWithTheirRepairsTold) {
  // In the first row the body keeps even its separator lines, because without the expected
  // boundary they are ordinary text. In the third, two delimiters in a row enclose an empty part,
  // which is skipped; the first text part becomes the body and the second is listed as an
  // attachment.
  struct {
    const char* name;
    std::string text;
    const char* body;
    const char* repair;  // one of the repairs told; null for none
  } cases[] = {
      {"the boundary never appears",
       "From: a@b.c\nSubject: s\nContent-Type: multipart/mixed; boundary=\"expected\"\n\n"
       "--other\nContent-Type: text/plain\n\ntext\n--other--\n",
       "--other\nContent-Type: text/plain\n\ntext\n--other--", "its whole body read as text"},
      {"the boundary parameter cut off",
       "From: a@b.c\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/alternative;\n\n"
       "Blah blah blah\n",
       "Blah blah blah", "a multipart without a boundary"},
      {"the only header is Content-Type",
       "Content-Type: multipart/mixed; boundary=ABCDE\n\n--ABCDE\nContent-Type: text/x-one\n\n"
       "Blah\n\n--ABCDE\n--ABCDE\nContent-Type: text/x-two\n\nBlah 2\n\n--ABCDE--\n",
       "Blah\n\nAttachment: unnamed text/x-two", "an empty MIME part passed over"},
      {"a part without headers is text",
       "From: a@b.c\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nno headers here\n"
       "--b\nContent-Type: image/png; name=p.png\n\nPNG\n--b--\n",
       "no headers here\n\nAttachment: p.png", nullptr},
  };
  for (const auto& c : cases) {
    ImportedMail mail = Parse(c.text);
    EXPECT_EQ(mail.strBody, c.body) << c.name;
    // Repairs are joined so that one search covers them all and a failure prints the whole list.
    std::string told;
    for (const std::string& repair : mail.repairs) told += repair + "; ";
    // A named repair may be one of several, but a null demands that none is told, which catches
    // repairs reported for well-formed messages.
    if (c.repair)
      EXPECT_NE(told.find(c.repair), std::string::npos) << c.name << ": " << told;
    else
      EXPECT_EQ(told, "") << c.name;
  }
}

// The text of a forwarded message and of a digest's messages is the body, each under the From,
// Date and Subject it came with; a text without a subtype is plain text.
TEST(MailParseTest, CarriedMessagesAndBareTextAreShownAsText) {
  // A part of a digest without headers is itself a message, which is why an empty line directly
  // follows each "--d". Digest messages are numbered from 1, while forwarded ones share one
  // heading. The tags in the lone forward stay as written because the inner message declares no
  // type and so is plain text.
  struct {
    const char* name;
    std::string text;
    const char* body;
  } cases[] = {
      {"Content-Type: text", "From: a@b.c\nContent-Type: text\n\nplain words\n", "plain words"},
      {"text with a charset", "From: a@b.c\nContent-Type: text; charset=iso-8859-1\n\ncaf\xE9\n",
       "caf\xC3\xA9"},
      {"a forwarded message",
       "From: a@b.c\nSubject: Fwd: lunch\nContent-Type: multipart/mixed; boundary=o\n\n"
       "--o\nContent-Type: text/plain\n\nSee below.\n"
       "--o\nContent-Type: message/rfc822\n\nFrom: Bob <bob@example.com>\n"
       "Date: Tue, 21 Oct 2008 14:05:09 +0200\nSubject: lunch\n\nNoon?\n"
       "--o\nContent-Type: application/pdf; name=menu.pdf\n\nPDF\n--o--\n",
       "See below.\n\n-------- Forwarded message --------\nFrom: Bob <bob@example.com>\n"
       "Date: Tue, 21 Oct 2008 14:05:09 +0200\nSubject: lunch\n\nNoon?\n\nAttachment: menu.pdf"},
      {"a forwarded message alone",
       "From: a@b.c\nContent-Type: message/rfc822\n\nFrom: c@d.e\nSubject: inner\n\n"
       "<p>is</p> not html\n",
       "-------- Forwarded message --------\nFrom: c@d.e\nSubject: inner\n\n<p>is</p> not html"},
      {"a digest",
       "From: list@b.c\nSubject: Digest\nContent-Type: multipart/digest; boundary=d\n\n"
       "--d\n\nFrom: one@b.c\nSubject: first\n\nOne.\n"
       "--d\n\nFrom: two@b.c\nSubject: second\n\nTwo.\n--d--\n",
       "-------- Message 1 --------\nFrom: one@b.c\nSubject: first\n\nOne.\n\n"
       "-------- Message 2 --------\nFrom: two@b.c\nSubject: second\n\nTwo."},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text).strBody, c.body) << c.name;
  // Forwards inside forwards are shown as deep as MIME parts are read, no deeper.
  std::string chain;
  // Each round adds the headers of a message whose body is the next message, giving 200 levels
  // around the innermost text.
  for (int i = 0; i < 200; ++i)
    chain += "From: l" + std::to_string(i) + "@b.c\nContent-Type: message/rfc822\n\n";
  chain += "From: last@b.c\n\ninnermost\n";
  std::string body = Parse(chain).strBody;
  size_t headings = 0;
  // Each heading holds the phrase once, so counting the phrase counts the levels shown. Searching
  // from one past the last hit keeps the loop moving.
  for (size_t at = body.find("Forwarded message"); at != std::string::npos;
       at = body.find("Forwarded message", at + 1))
    ++headings;
  // The lower bound shows that nesting is followed at all, the upper one that it stops well before
  // the 200 levels supplied.
  EXPECT_GT(headings, 10u);
  EXPECT_LE(headings, 65u);
}

TEST(MailParseTest, UnusableMessagesAreRefusedWithAReason) {
  // The length 4 is needed because a string built from the literal alone would end at its first
  // NUL and merely repeat the empty case.
  const std::string cases[] = {
      "",
      "just some words\nof a note\n",
      std::string("\0\0\0\0", 4),
  };
  for (const std::string& text : cases) {
    ImportedMail mail;
    std::string error;
    EXPECT_FALSE(ParseMailMessage(text.data(), text.size(), {}, &mail, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // One byte over the limit, the smallest size that must be refused.
  std::string huge(kMaxMailBytes + 1, 'a');
  ImportedMail mail;
  std::string error;
  EXPECT_FALSE(ParseMailMessage(huge.data(), huge.size(), {}, &mail, &error));
  // This text has no headers either and would be refused for that too, so the reason is checked to
  // prove that the size was what counted.
  EXPECT_NE(error.find("larger"), std::string::npos);
}
}  // namespace
