/*
 * Builds a mail message from a stored record with GMime and serialises it to one string, and
 * frames such strings as entries of an mbox text. FormatMail fills in headers and body on a GMime
 * message, then writes it out through a memory stream. AppendMboxMessage takes a finished message,
 * puts the line from MboxFromLine before it and quotes its lines. Both paths turn FILETIME ticks
 * into UNIX seconds through one helper.
 */
#include "platform/import/mail_write.h"

#include <gmime/gmime.h>

#include <ctime>
#include <mutex>

#include "platform/sys/filetime.h"

namespace {

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

int64_t UnixSecondsOf(int64_t filetime) {
  // Ticks are 100 ns long, so 10,000,000 make a second; the fraction is dropped.
  return (filetime - static_cast<int64_t>(kUnixEpochTicks)) / 10000000;
}

// Holds one GObject reference and releases it at scope exit. Copying is deleted because two
// holders would release the same reference twice.
template <typename T>
struct GObjectRef {
  T* p;
  explicit GObjectRef(T* object) : p(object) {}
  ~GObjectRef() {
    if (p) g_object_unref(p);
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
};

}  // namespace

std::string FormatMail(const MailToWrite& mail, bool withStatus) {
  InitOnce();
  GObjectRef<GMimeMessage> message(g_mime_message_new(FALSE));
  const std::string& address = mail.strSenderAddress;
  // A name that only repeats the address (the store's way of naming a bare address) is left
  // out, so the message reads back the same.
  std::string name = mail.strSenderName == address ? std::string() : mail.strSenderName;
  // With neither name nor address the message gets no From header.
  if (!address.empty() || !name.empty())
    g_mime_message_add_mailbox(message.p, GMIME_ADDRESS_TYPE_FROM, name.c_str(), address.c_str());
  g_mime_message_set_subject(message.p, mail.strSubject.c_str(), "utf-8");
  GDateTime* date = g_date_time_new_from_unix_utc(UnixSecondsOf(mail.nTime));
  g_mime_message_set_date(message.p, date);
  g_date_time_unref(date);
  if (!mail.strMessageId.empty())
    g_mime_message_set_message_id(message.p, mail.strMessageId.c_str());

  // The text goes in as UTF-8 bytes: setting it as text would pick a smaller charset of its
  // own and convert.
  GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
  GObjectRef<GMimeStream> content(
      g_mime_stream_mem_new_with_buffer(mail.strBody.data(), mail.strBody.size()));
  GObjectRef<GMimeDataWrapper> wrapper(
      g_mime_data_wrapper_new_with_stream(content.p, GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(GMIME_PART(text), wrapper.p);
  g_mime_text_part_set_charset(text, "utf-8");
  // 8bit while every line is short enough for mail, quoted-printable otherwise.
  g_mime_part_set_content_encoding(
      GMIME_PART(text),
      g_mime_part_get_best_content_encoding(GMIME_PART(text), GMIME_ENCODING_CONSTRAINT_8BIT));
  g_mime_message_set_mime_part(message.p, GMIME_OBJECT(text));
  // The message holds its own reference to the part, so the one from creation is released here.
  g_object_unref(text);
  // ReadState in the mail parser looks for an R, so "RO" reads back as read and "O" as unread.
  if (withStatus)
    g_mime_object_set_header(GMIME_OBJECT(message.p), "Status", mail.bRead ? "RO" : "O", nullptr);

  GMimeFormatOptions* format = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_UNIX);
  GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(message.p), format, stream.p);
  g_mime_format_options_free(format);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.p));
  // The byte array belongs to the stream, so its text is copied out before the stream is released.
  std::string out(reinterpret_cast<const char*>(bytes->data), bytes->len);
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

std::string MboxFromLine(const std::string& address, int64_t time) {
  std::time_t seconds = static_cast<std::time_t>(UnixSecondsOf(time));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char when[64];
  std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tm);
  // The separator's address is one word: blanks would end it early.
  std::string who;
  for (char c : address) who += (c == ' ' || c == '\t' || c == '\n' || c == '\r') ? '_' : c;
  return "From " + (who.empty() ? std::string("MAILER-DAEMON") : who) + " " + when + "\n";
}

void AppendMboxMessage(const std::string& address, int64_t time, const std::string& message,
                       std::string* out) {
  *out += MboxFromLine(address, time);
  size_t pos = 0;
  while (pos < message.size()) {
    size_t end = message.find('\n', pos);
    if (end == std::string::npos) end = message.size();
    size_t quotes = pos;
    while (quotes < end && message[quotes] == '>') ++quotes;
    // The test looks past the leading '>' run, so "From x" becomes ">From x" and ">From x" becomes
    // ">>From x"; a reader restores either by removing one '>'.
    if (message.compare(quotes, 5, "From ") == 0) *out += '>';
    out->append(message, pos, end - pos);
    *out += '\n';
    // After a final newline this equals the size and ends the loop, so no extra empty line is
    // added here.
    pos = end + 1;
  }
  *out += '\n';
}
