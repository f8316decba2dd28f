/*
 * Turns the raw bytes of one mail message into an ImportedMail, with GMime doing the parsing.
 * ParseMailMessage drives it: RepairHeaderEnd first mends the header, the parser builds a message
 * while OnParserWarning notes fatal problems of structure, and CollectParts picks the body parts
 * and attachment names. Only when no problem was noted are sender, subject, time and body filled
 * in. Texts taken from the message pass through ToUtf8 or OneLine, so they end up as valid UTF-8.
 */
#include "platform/import/mail_parse.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/import/html_text.h"

namespace {
// Charsets tried, in order, for 8-bit text that declares none or a wrong one; the last
// accepts any byte, so nothing is ever dropped.
const char* const kFallbackCharsets[] = {"UTF-8", "windows-1252", nullptr};
// Bounds the recursion of both CollectParts, over nested parts, and FirstMailbox, over nested
// address groups.
constexpr int kMaxNesting = 64;

// GMime must be initialised before its other functions are used; call_once keeps imports on
// several threads from doing it twice.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

struct ParseIssues {
  std::string strFatal;  // the first problem that makes the message unusable
};

// GMime calls this while it parses; data is the ParseIssues given at registration, which therefore
// has to outlive the parse. The codes named here make the message unusable, the others are
// ignored, and the first reason noted is kept.
void OnParserWarning(gint64, GMimeParserWarning code, const gchar*, gpointer data) {
  const char* why = nullptr;
  switch (code) {
    case GMIME_WARN_MALFORMED_MULTIPART:
      why = "a multipart whose boundary never appears";
      break;
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      why = "a multipart without a boundary";
      break;
    case GMIME_CRIT_NESTING_OVERFLOW:
      why = "MIME parts nested too deeply";
      break;
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      why = "a MIME part without headers or content";
      break;
    default:
      return;
  }
  auto* issues = static_cast<ParseIssues*>(data);
  if (issues->strFatal.empty()) issues->strFatal = why;
}

template <typename T>
struct GObjectDeleter {
  // Gives up one reference, so a GRef may only be built from a pointer whose reference is owned,
  // such as a newly created stream, and not from a borrowed one such as the parts in BodyParts.
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectDeleter<T>>;

struct OptionsDeleter {
  void operator()(GMimeParserOptions* p) const { g_mime_parser_options_free(p); }
};

// Takes ownership of text, which must come from GLib's allocator; null gives an empty string.
std::string TakeGString(char* text) {
  if (!text) return std::string();
  std::string out(text);
  g_free(text);
  return out;
}

// Valid UTF-8 without NUL characters, whatever came in.
std::string MakeValid(const char* text, size_t length) {
  std::string out = TakeGString(g_utf8_make_valid(text, static_cast<gssize>(length)));
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

// The declared charset comes first. Declared UTF-8 is kept and only its bad bytes are replaced;
// any other charset goes through g_convert, so the byte E9 declared as iso-8859-1 becomes C3 A9.
// With no charset, or when the conversion fails, GMime picks one from the fallback list in
// options.
std::string ToUtf8(const std::string& bytes, const char* charset, GMimeParserOptions* options) {
  if (charset && g_ascii_strcasecmp(g_mime_charset_iconv_name(charset), "UTF-8") == 0)
    return MakeValid(bytes.data(), bytes.size());  // a few bad bytes do not make it Latin-1
  if (charset && *charset) {
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                                 g_mime_charset_iconv_name(charset), nullptr, &written, &error);
    if (converted) {
      std::string out = MakeValid(converted, written);
      g_free(converted);
      return out;
    }
    g_clear_error(&error);  // an unknown charset or bytes that are not in it: guess instead
  }
  char* decoded = g_mime_utils_decode_8bit(options, bytes.data(), bytes.size());
  std::string out = decoded ? MakeValid(decoded, std::strlen(decoded)) : std::string();
  g_free(decoded);
  return out;
}

// Header texts come decoded from GMime; folded lines become one, runs of blanks one space.
std::string OneLine(const char* text) {
  std::string out;
  if (!text) return out;
  bool blank = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
      // Stays false until something is written, so leading blanks vanish; trailing ones vanish
      // because no character follows to bring the space out. "\r\n Hello\r\n  you " becomes "Hello
      // you".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return MakeValid(out.data(), out.size());
}

// Answers the decoded bytes still in the part's own charset, with CRLF turned into LF; a part
// without content gives an empty string.
std::string PartBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return std::string();
  GRef<GMimeStream> stream(g_mime_stream_mem_new());
  // Writing the wrapper out undoes its transfer encoding (quoted-printable, base64, uuencode).
  g_mime_data_wrapper_write_to_stream(content, stream.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  std::string out(reinterpret_cast<const char*>(bytes->data), bytes->len);
  std::string lf;
  lf.reserve(out.size());
  // Drops a CR only directly before an LF: "a\r\nb\rc" becomes "a\nb\rc".
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lf += out[i];
  return lf;
}

// Line breaks at the start go too, but blanks there stay, so the first line keeps its indentation:
// "\n\n  Hi \n" becomes "  Hi".
std::string TrimEnd(std::string text) {
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  size_t start = text.find_first_not_of("\n\r");
  return start == std::string::npos ? std::string() : text.substr(start);
}

// What CollectParts gathers. The two part pointers are borrowed from the message and are valid
// only while it lives; strBroken holds the first structural fault found.
struct BodyParts {
  GMimePart* pPlain = nullptr;
  GMimePart* pHtml = nullptr;
  std::vector<std::string> attachments;
  std::string strBroken;
};

std::string TypeName(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return TakeGString(type ? g_mime_content_type_get_mime_type(type) : nullptr);
}

// Visits the parts in document order. The first plain text and the first HTML that are not
// attachments become body candidates; in a message offering the same text in both forms, both are
// noted and ParseMailMessage chooses. What remains is listed by label or dropped.
void CollectParts(GMimeObject* object, BodyParts* parts, int depth) {
  if (!object || depth > kMaxNesting) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    int count = g_mime_multipart_get_count(multipart);
    // A multipart without children counts as broken even if the parser reported nothing.
    if (count == 0 && parts->strBroken.empty())
      parts->strBroken = "a multipart whose boundary never appears";
    for (int i = 0; i < count; ++i)
      CollectParts(g_mime_multipart_get_part(multipart, i), parts, depth + 1);
    return;
  }
  if (GMIME_IS_MESSAGE_PART(object)) {
    // A forwarded message stays an attachment of its own, named by its subject.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    std::string label = name    ? OneLine(name)
                        : inner ? OneLine(g_mime_message_get_subject(inner))
                                : "";
    parts->attachments.push_back(label.empty() ? "message" : label);
    return;
  }
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  // A text marked as an attachment passes both branches below and is listed like any other file,
  // so it never becomes the body.
  bool attachment = g_mime_part_is_attachment(part);
  const char* filename = g_mime_part_get_filename(part);
  if (!attachment && type && g_mime_content_type_is_type(type, "text", "plain")) {
    if (!parts->pPlain) {
      parts->pPlain = part;
      return;
    }
    if (!filename) return;  // a second text of an alternative or a footer
  } else if (!attachment && type && g_mime_content_type_is_type(type, "text", "html")) {
    if (!parts->pHtml) {
      parts->pHtml = part;
      return;
    }
    // Further HTML without a name is dropped, while a named one falls through to the attachment
    // list.
    if (!filename) return;
  }
  std::string label = filename ? OneLine(filename) : std::string();
  // A part without a usable name is listed by its type, for example "unnamed image/png".
  parts->attachments.push_back(label.empty() ? "unnamed " + TypeName(object) : label);
}

std::string PartText(GMimePart* part, GMimeParserOptions* options) {
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  return ToUtf8(PartBytes(part), charset, options);
}

// Searches depth first, so a group yields its first member and an empty group is passed over for
// the next address. Null means no mailbox was found; the answer is borrowed from the list.
InternetAddressMailbox* FirstMailbox(InternetAddressList* list, int depth) {
  if (!list || depth > kMaxNesting) return nullptr;
  int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) return INTERNET_ADDRESS_MAILBOX(address);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      InternetAddressMailbox* member = FirstMailbox(
          internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), depth + 1);
      if (member) return member;
    }
  }
  return nullptr;
}

// Takes the first mailbox of From, then of Sender. If neither has one, the address stays empty and
// only the name is set.
void ReadSender(GMimeMessage* message, ImportedMail* mail) {
  InternetAddressMailbox* mailbox = FirstMailbox(g_mime_message_get_from(message), 0);
  if (!mailbox) mailbox = FirstMailbox(g_mime_message_get_sender(message), 0);
  if (!mailbox) {
    // Not an address at all: keep what the header says, so the row still names someone.
    mail->strSenderName = OneLine(g_mime_object_get_header(GMIME_OBJECT(message), "From"));
    return;
  }
  mail->strSenderAddress = OneLine(internet_address_mailbox_get_addr(mailbox));
  mail->strSenderName = OneLine(internet_address_get_name(INTERNET_ADDRESS(mailbox)));
  // Some names still carry their quotes: "\"Ann\"" becomes "Ann". The size test keeps a single
  // quote character from being taken as a pair.
  if (mail->strSenderName.size() >= 2 && mail->strSenderName.front() == '"' &&
      mail->strSenderName.back() == '"')
    mail->strSenderName = mail->strSenderName.substr(1, mail->strSenderName.size() - 2);
  // Has to follow the unquoting, since a name of two bare quotes is empty only after it.
  if (mail->strSenderName.empty()) mail->strSenderName = mail->strSenderAddress;
}

// A status of "RO" counts as read and "O" as unread; a missing header counts as no mark.
bool ReadState(GMimeMessage* message) {
  const char* status = g_mime_object_get_header(GMIME_OBJECT(message), "Status");
  const char* xstatus = g_mime_object_get_header(GMIME_OBJECT(message), "X-Status");
  // R: read. An answered message (A) was read too.
  return (status && std::strchr(status, 'R')) || (xstatus && std::strchr(xstatus, 'A'));
}
// True for a field name, optional blanks and a colon. Name characters are printable ASCII without
// the space, so "Subject: Hi" passes, while "Hello there" stops at the space, finds no colon and
// fails.
bool IsFieldLine(const char* line, const char* end) {
  const char* p = line;
  while (p<end&& * p> ' ' && *p < 127 && *p != ':') ++p;
  if (p == line) return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;  // "Subject :" is seen in the wild
  return p < end && *p == ':';
}

// Where the header ends without its empty line, or an mbox "From " line leads the file, the
// bytes as a parser expects them: the envelope line dropped, the empty line put in. Empty
// when the message needs no repair.
std::string RepairHeaderEnd(const char* data, size_t size) {
  const char* end = data + size;
  const char* line = data;
  size_t skip = 0;
  if (size >= 5 && std::memcmp(data, "From ", 5) == 0) {
    const char* nl = static_cast<const char*>(std::memchr(data, '\n', size));
    // An envelope line without a newline is the whole input; skipping it leaves nothing, and the
    // empty answer then reads as no repair.
    skip = nl ? static_cast<size_t>(nl + 1 - data) : size;
    line = data + skip;
  }
  bool first = true;
  while (line < end) {
    const char* nl = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* lineEnd = nl ? nl : end;
    bool blank = lineEnd == line || (lineEnd == line + 1 && *line == '\r');
    if (blank) break;
    // A folded line begins with a blank and belongs to the field above it, so it needs no colon;
    // the very first line has no field to continue.
    bool continuation = !first && (*line == ' ' || *line == '\t');
    // The first line that is neither field nor continuation is taken as the start of the body:
    // "Subject: Hi\nHello there\n" becomes "Subject: Hi\n\nHello there\n".
    if (!continuation && !IsFieldLine(line, lineEnd)) {
      if (first) break;  // no header at all: left for the parser to refuse
      std::string out(data + skip, line);
      // The inserted empty line uses the same line ending as the line it precedes.
      out += lineEnd > line && lineEnd[-1] == '\r' ? "\r\n" : "\n";
      out.append(line, end);
      return out;
    }
    first = false;
    line = nl ? nl + 1 : end;
  }
  return skip ? std::string(data + skip, end) : std::string();
}
}  // namespace

// mail is reset first, and each refusal comes before any of its fields is written, so after false
// it holds only defaults.
bool ParseMailMessage(const char* data, size_t size, const MailSourceFacts& facts,
                      ImportedMail* mail, std::string* error) {
  InitGMime();
  *mail = ImportedMail();
  if (size > kMaxMailBytes) {
    *error = "the message is larger than " + std::to_string(kMaxMailBytes >> 20) + " MB";
    return false;
  }
  std::unique_ptr<GMimeParserOptions, OptionsDeleter> options(g_mime_parser_options_new());
  ParseIssues issues;
  g_mime_parser_options_set_warning_callback(options.get(), OnParserWarning, &issues);
  g_mime_parser_options_set_fallback_charsets(options.get(),
                                              const_cast<const char**>(kFallbackCharsets));
  g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_allow_addresses_without_domain(options.get(), TRUE);

  // Declared at function level because data may point into it from here on.
  std::string repaired = RepairHeaderEnd(data, size);
  if (!repaired.empty()) {
    data = repaired.data();
    size = repaired.size();
  }
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data, size));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
  if (!message) {
    *error = "not a mail message";
    return false;
  }
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
  // A message object alone is not enough: input without a single header line is refused here.
  if (!headers || g_mime_header_list_get_count(headers) == 0) {
    *error = "not a mail message: no header lines";
    return false;
  }
  BodyParts parts;
  CollectParts(g_mime_message_get_mime_part(message.get()), &parts, 0);
  // The parser's own reason takes precedence; the one from CollectParts only fills the gap when
  // the parser noted nothing.
  if (issues.strFatal.empty()) issues.strFatal = parts.strBroken;
  if (!issues.strFatal.empty()) {
    *error = "malformed MIME: " + issues.strFatal;
    return false;
  }

  ReadSender(message.get(), mail);
  mail->strSubject = OneLine(g_mime_message_get_subject(message.get()));
  const char* id = g_mime_message_get_message_id(message.get());
  mail->strMessageId = id ? OneLine(id) : std::string();
  GDateTime* date = g_mime_message_get_date(message.get());
  // A missing date falls back to the time the source supplied.
  mail->nTime = date ? FileTimeOfUnix(g_date_time_to_unix(date)) : facts.nFallbackTime;
  // What the source knows overrules the headers: 1 is read, 0 is unread, and a negative value asks
  // ReadState.
  mail->bRead = facts.nReadState >= 0 ? facts.nReadState == 1 : ReadState(message.get());

  std::string text;
  // Plain text is preferred; HTML is converted only when there is no plain part.
  if (parts.pPlain)
    text = PartText(parts.pPlain, options.get());
  else if (parts.pHtml)
    text = HtmlToText(PartText(parts.pHtml, options.get()));
  text = TrimEnd(text);
  // Text "Hi" with two files gives "Hi\n\nAttachment: a.pdf\nAttachment: b.pdf"; without any text
  // the list starts the body.
  if (!parts.attachments.empty()) {
    if (!text.empty()) text += "\n\n";
    for (size_t i = 0; i < parts.attachments.size(); ++i)
      text += (i ? "\n" : "") + ("Attachment: " + parts.attachments[i]);
  }
  mail->strBody = text;
  return true;
}
