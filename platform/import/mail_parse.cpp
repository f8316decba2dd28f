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

// What the reading had to repair, each once, in the order met.
struct ParseIssues {
  std::vector<std::string> repairs;
  void Note(const std::string& what) {
    if (std::find(repairs.begin(), repairs.end(), what) == repairs.end()) repairs.push_back(what);
  }
};

void OnParserWarning(gint64, GMimeParserWarning code, const gchar*, gpointer data) {
  const char* what = nullptr;
  switch (code) {
    case GMIME_WARN_MALFORMED_MULTIPART:
      what = "a multipart whose boundary never appears";
      break;
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      what = "a multipart without a boundary";
      break;
    case GMIME_CRIT_NESTING_OVERFLOW:
      what = "MIME parts nested too deeply, the deepest read as text";
      break;
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      what = "an empty MIME part passed over";
      break;
    default:
      return;
  }
  static_cast<ParseIssues*>(data)->Note(what);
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

std::string TypeName(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return TakeGString(type ? g_mime_content_type_get_mime_type(type) : nullptr);
}

// "Content-Type: text" without a subtype is plain text to every reader; GMime takes the
// malformed type for application/octet-stream. The type as written then, with its charset.
bool IsBareText(GMimeObject* object, std::string* charset) {
  const char* raw = g_mime_object_get_header(object, "Content-Type");
  if (!raw) return false;
  std::string value = OneLine(raw);
  size_t end = value.find(';');
  std::string type = value.substr(0, end);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (g_ascii_strcasecmp(type.c_str(), "text") != 0) return false;
  if (end != std::string::npos) {
    std::string plain = "text/plain" + value.substr(end);
    GMimeContentType* parsed = g_mime_content_type_parse(nullptr, plain.c_str());
    if (parsed) {
      const char* named = g_mime_content_type_get_parameter(parsed, "charset");
      if (named) *charset = named;
      g_object_unref(parsed);
    }
  }
  return true;
}

// A message carried in a part, with whether it came in a digest and how deep it lies: the
// nesting of messages and of multiparts is bounded as one.
struct Embedded {
  GMimeMessage* pMessage;
  bool bInDigest;
  int nDepth;
};

struct TextChoice {
  GMimePart* pPart = nullptr;
  std::string strCharset;
};

// A message's parts sorted for its body: the text to show, the messages it carries (forwarded
// or in a digest), and the names of the rest.
struct BodyParts {
  TextChoice plain;
  TextChoice other;  // the first text of another kind (text/x-...), shown when no plain one is
  GMimePart* pHtml = nullptr;
  std::string strLoose;  // the body of a multipart in which no part could be found
  std::vector<Embedded> embedded;
  std::vector<std::string> attachments;
};

void CollectParts(GMimeObject* object, BodyParts* parts, int depth, bool inDigest,
                  ParseIssues* issues) {
  if (!object || depth > kMaxNesting) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    bool digest = type && g_mime_content_type_is_type(type, "multipart", "digest");
    int count = g_mime_multipart_get_count(multipart);
    if (count == 0) {
      // Its boundary missing or never met: all of it came as the text before the first.
      const char* prologue = g_mime_multipart_get_prologue(multipart);
      const char* epilogue = g_mime_multipart_get_epilogue(multipart);
      std::string text = std::string(prologue ? prologue : "") + (epilogue ? epilogue : "");
      if (parts->strLoose.empty()) parts->strLoose = text;
      issues->Note("a multipart without parts, its whole body read as text");
    }
    for (int i = 0; i < count; ++i)
      CollectParts(g_mime_multipart_get_part(multipart, i), parts, depth + 1, digest, issues);
    return;
  }
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner) {
      parts->embedded.push_back({inner, inDigest, depth});
      return;
    }
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    std::string label = name ? OneLine(name) : std::string();
    parts->attachments.push_back(label.empty() ? "message" : label);
    return;
  }
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  bool attachment = g_mime_part_is_attachment(part);
  const char* filename = g_mime_part_get_filename(part);
  std::string bareCharset;
  bool bare = IsBareText(object, &bareCharset);
  if (!attachment && ((type && g_mime_content_type_is_type(type, "text", "plain")) || bare)) {
    if (!parts->plain.pPart) {
      parts->plain.pPart = part;
      const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
      parts->plain.strCharset = bare ? bareCharset : charset ? charset : "";
      return;
    }
    if (!filename) return;  // a second text of an alternative or a footer
  } else if (!attachment && type && g_mime_content_type_is_type(type, "text", "html")) {
    if (!parts->pHtml) {
      parts->pHtml = part;
      return;
    }
    if (!filename) return;
  } else if (!attachment && !filename && type && g_mime_content_type_is_type(type, "text", "*") &&
             !parts->other.pPart) {
    parts->other.pPart = part;
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    parts->other.strCharset = charset ? charset : "";
    return;
  }
  std::string label = filename ? OneLine(filename) : std::string();
  parts->attachments.push_back(label.empty() ? "unnamed " + TypeName(object) : label);
}

std::string PartText(GMimePart* part, const std::string& charset, GMimeParserOptions* options) {
  return ToUtf8(PartBytes(part), charset.empty() ? nullptr : charset.c_str(), options);
}

std::string HtmlPartText(GMimePart* part, GMimeParserOptions* options) {
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  return HtmlToText(PartText(part, charset ? charset : "", options));
}

// The lines a reader sees above an embedded message.
std::string EmbeddedHeading(GMimeMessage* inner, bool inDigest, int number) {
  std::string text = inDigest ? "-------- Message " + std::to_string(number) + " --------\n"
                              : std::string("-------- Forwarded message --------\n");
  GMimeObject* object = GMIME_OBJECT(inner);
  InternetAddressList* from = g_mime_message_get_from(inner);
  std::string sender = from && internet_address_list_length(from) > 0
                           ? TakeGString(internet_address_list_to_string(from, nullptr, FALSE))
                           : OneLine(g_mime_object_get_header(object, "From"));
  if (!sender.empty()) text += "From: " + OneLine(sender.c_str()) + "\n";
  std::string date = OneLine(g_mime_object_get_header(object, "Date"));
  if (!date.empty()) text += "Date: " + date + "\n";
  std::string subject = OneLine(g_mime_message_get_subject(inner));
  if (!subject.empty()) text += "Subject: " + subject + "\n";
  return text;
}

// The body of a message as a reader sees it: its text (plain, else its HTML as text), the
// messages it carries each under a heading, and the names of its attachments.
std::string MessageText(GMimeMessage* message, GMimeParserOptions* options, ParseIssues* issues,
                        int depth) {
  BodyParts parts;
  CollectParts(g_mime_message_get_mime_part(message), &parts, depth, false, issues);
  std::string text;
  if (parts.plain.pPart)
    text = PartText(parts.plain.pPart, parts.plain.strCharset, options);
  else if (parts.pHtml)
    text = HtmlPartText(parts.pHtml, options);
  else if (parts.other.pPart)
    text = PartText(parts.other.pPart, parts.other.strCharset, options);
  else if (!parts.strLoose.empty())
    text = ToUtf8(parts.strLoose, nullptr, options);
  text = TrimEnd(text);
  if (parts.other.pPart && (parts.plain.pPart || parts.pHtml))
    parts.attachments.push_back("unnamed " + TypeName(GMIME_OBJECT(parts.other.pPart)));
  int number = 0;
  for (const Embedded& embedded : parts.embedded) {
    if (!text.empty()) text += "\n\n";
    // The heading's lines each end in a newline; a blank line parts them from the text.
    text += EmbeddedHeading(embedded.pMessage, embedded.bInDigest, ++number);
    std::string inner = embedded.nDepth < kMaxNesting
                            ? MessageText(embedded.pMessage, options, issues, embedded.nDepth + 1)
                            : std::string();
    if (inner.empty())
      text.pop_back();
    else
      text += "\n" + inner;
  }
  if (!parts.attachments.empty()) {
    if (!text.empty()) text += "\n\n";
    for (size_t i = 0; i < parts.attachments.size(); ++i)
      text += (i ? "\n" : "") + ("Attachment: " + parts.attachments[i]);
  }
  return text;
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

void ReadSender(GMimeMessage* message, ImportedMail* mail) {
  InternetAddressMailbox* mailbox = FirstMailbox(g_mime_message_get_from(message), 0);
  if (!mailbox) mailbox = FirstMailbox(g_mime_message_get_sender(message), 0);
  if (!mailbox) {
    // Not an address GMime takes (a bounce's "MAILER DAEMON <>" has an empty one): the name
    // before the angle brackets, else what the header says, so the row still names someone.
    std::string raw = OneLine(g_mime_object_get_header(GMIME_OBJECT(message), "From"));
    size_t open = raw.rfind('<');
    if (open != std::string::npos && raw.back() == '>') {
      mail->strSenderAddress = OneLine(raw.substr(open + 1, raw.size() - open - 2).c_str());
      raw = OneLine(raw.substr(0, open).c_str());
      if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
      if (raw.empty()) raw = mail->strSenderAddress;
    }
    mail->strSenderName = raw;
    return;
  }
  mail->strSenderAddress = OneLine(internet_address_mailbox_get_addr(mailbox));
  mail->strSenderName = OneLine(internet_address_get_name(INTERNET_ADDRESS(mailbox)));
  if (mail->strSenderName.size() >= 2 && mail->strSenderName.front() == '"' &&
      mail->strSenderName.back() == '"')
    mail->strSenderName = mail->strSenderName.substr(1, mail->strSenderName.size() - 2);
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
  // The headers of the top part (its Content-Type) are the message's too.
  GMimeObject* top = g_mime_message_get_mime_part(message.get());
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
  GMimeHeaderList* topHeaders = top ? g_mime_object_get_header_list(top) : nullptr;
  if ((!headers || g_mime_header_list_get_count(headers) == 0) &&
      (!topHeaders || g_mime_header_list_get_count(topHeaders) == 0)) {
    *error = "not a mail message: no header lines";
    return false;
  }

  ReadSender(message.get(), mail);
  mail->strSubject = OneLine(g_mime_message_get_subject(message.get()));
  const char* id = g_mime_message_get_message_id(message.get());
  mail->strMessageId = id ? OneLine(id) : std::string();
  GDateTime* date = g_mime_message_get_date(message.get());
  mail->nTime = date ? FileTimeOfUnix(g_date_time_to_unix(date)) : facts.nFallbackTime;
  mail->bRead = facts.nReadState >= 0 ? facts.nReadState == 1 : ReadState(message.get());
  mail->strBody = MessageText(message.get(), options.get(), &issues, 0);
  mail->repairs = issues.repairs;
  return true;
}
