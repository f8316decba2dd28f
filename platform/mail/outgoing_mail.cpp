/*
 * Builds the bytes, Message-ID and envelope of one outgoing mail. The sender and recipient texts
 * are parsed into address lists, which serve twice: Collect flattens them for the SMTP envelope,
 * and the message takes them as its headers. Only when both sides yield an address is a GMime
 * message made, filled and written out as a string.
 */
#include "platform/mail/outgoing_mail.h"

#include <gmime/gmime.h>

#include <cstring>
#include <mutex>

namespace {
// Mail may be built on more than one thread, so the first caller initialises GMime and others wait
// for it.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// The plain addresses of a list, groups opened.
void Collect(InternetAddressList* list, std::vector<std::string>* out) {
  // A group's members are collected by the same function, so nested groups end up in one flat list
  // in their written order.
  int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      Collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_idn_addr(INTERNET_ADDRESS_MAILBOX(address));
      // A name without a domain is no address another server could deliver to.
      if (addr && std::strchr(addr, '@')) out->push_back(addr);
    }
  }
}

InternetAddressList* Parse(std::string text) {
  for (char& c : text)
    if (c == ';') c = ',';
  return internet_address_list_parse(nullptr, text.c_str());
}

std::string DomainOf(const std::string& address) {
  // The last '@' counts, since a quoted local part may hold one itself.
  size_t at = address.rfind('@');
  return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}
}  // namespace

bool BuildOutgoingMail(const OutgoingMail& mail, BuiltMail* built, std::string* error) {
  InitGMime();
  InternetAddressList* from = Parse(mail.strFrom);
  InternetAddressList* to = Parse(mail.strTo);
  std::vector<std::string> senders;
  if (from) Collect(from, &senders);
  // Cleared first, so a BuiltMail used before does not keep old recipients.
  built->recipients.clear();
  if (to) Collect(to, &built->recipients);
  // Past this check neither list is null, because a collected address can only come from a parsed
  // list.
  if (senders.empty() || built->recipients.empty()) {
    if (from) g_object_unref(from);
    if (to) g_object_unref(to);
    *error = senders.empty() ? "the account has no address to send from"
                             : "no recipient address in \"" + mail.strTo + "\"";
    return false;
  }
  // The envelope has one sender, the first address, while the From header takes the whole list.
  built->strEnvelopeFrom = senders[0];
  GMimeMessage* message = g_mime_message_new(TRUE);
  internet_address_list_append(g_mime_message_get_from(message), from);
  internet_address_list_append(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO), to);
  // The message's own lists hold references to the addresses by now, so the parsed lists can go.
  g_object_unref(from);
  g_object_unref(to);
  g_mime_message_set_subject(message, mail.strSubject.c_str(), "utf-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message, now);
  g_date_time_unref(now);
  char* id = g_mime_utils_generate_message_id(DomainOf(built->strEnvelopeFrom).c_str());
  built->strMessageId = id;
  g_mime_message_set_message_id(message, id);
  g_free(id);
  if (!mail.strInReplyTo.empty()) {
    std::string ref = "<" + mail.strInReplyTo + ">";
    g_mime_object_set_header(GMIME_OBJECT(message), "In-Reply-To", ref.c_str(), nullptr);
    g_mime_object_set_header(GMIME_OBJECT(message), "References", ref.c_str(), nullptr);
  }
  GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
  g_mime_text_part_set_text(text, mail.strBody.c_str());
  // The encoding is chosen from the text, so the text must be set before. The 7-bit constraint
  // keeps the body fit for servers that do not take 8-bit data.
  g_mime_part_set_content_encoding(
      GMIME_PART(text),
      g_mime_part_get_best_content_encoding(GMIME_PART(text), GMIME_ENCODING_CONSTRAINT_7BIT));
  g_mime_message_set_mime_part(message, GMIME_OBJECT(text));
  g_object_unref(text);
  GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
  // SMTP wants CRLF line ends, which GMime would not write by default here.
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  char* bytes = g_mime_object_to_string(GMIME_OBJECT(message), options);
  built->strBytes = bytes ? bytes : "";
  g_free(bytes);
  g_mime_format_options_free(options);
  g_object_unref(message);
  // The comma expression sets the reason and yields false when no bytes came out.
  return !built->strBytes.empty() || (*error = "the message cannot be made", false);
}
