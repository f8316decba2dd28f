/*
 * Translates mailbox names between UTF-8 and their IMAP form, one scan per direction. Decoding
 * copies plain characters and passes what stands between '&' and '-' to DecodeRun; encoding
 * collects bytes outside printable ASCII until a direct one comes, then lets EncodeRun write them
 * as one run.
 */
#include "platform/mail/mailbox_name.h"

#include <glib.h>

namespace {
// One run's base64 (without '&' and '-') to UTF-8; false when it is no UTF-16.
bool DecodeRun(std::string run, std::string* out) {
  // "AOk" from "&AOk-" gets one '=' to reach four characters, decodes to the bytes 00 E9 and so
  // gives U+00E9.
  for (char& c : run)
    if (c == ',') c = '/';
  while (run.size() % 4) run += '=';
  gsize length = 0;
  guchar* bytes = g_base64_decode(run.c_str(), &length);
  // UTF-16 units are two bytes each, so an odd count cannot be a run.
  if (!bytes || length == 0 || length % 2) {
    g_free(bytes);
    return false;
  }
  std::u16string units;
  // The high byte comes first on the wire, whatever the machine's own order.
  for (gsize i = 0; i + 1 < length; i += 2)
    units += static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
  g_free(bytes);
  GError* error = nullptr;
  // A surrogate without its partner fails here, and nothing has been added to *out yet.
  gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(units.data()),
                                static_cast<glong>(units.size()), nullptr, nullptr, &error);
  if (!utf8) {
    g_clear_error(&error);
    return false;
  }
  *out += utf8;
  g_free(utf8);
  return true;
}

std::string EncodeRun(const std::string& utf8) {
  glong count = 0;
  gunichar2* units =
      g_utf8_to_utf16(utf8.c_str(), static_cast<glong>(utf8.size()), nullptr, &count, nullptr);
  if (!units) return "";
  std::string bytes;
  for (glong i = 0; i < count; ++i) {
    bytes += static_cast<char>(units[i] >> 8);
    bytes += static_cast<char>(units[i] & 0xff);
  }
  g_free(units);
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string run = base64;
  g_free(base64);
  while (!run.empty() && run.back() == '=') run.pop_back();
  for (char& c : run)
    if (c == '/') c = ',';
  return "&" + run + "-";
}
}  // namespace

std::string DecodeMailboxName(const std::string& wire) {
  std::string out;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != '&') {
      out += wire[i];
      continue;
    }
    size_t end = wire.find('-', i + 1);
    if (end == std::string::npos) {
      // Without a closing '-' the rest of the name is kept as it stands.
      out += wire.substr(i);
      break;
    }
    if (end == i + 1) {
      out += '&';
    } else if (!DecodeRun(wire.substr(i + 1, end - i - 1), &out)) {
      out += wire.substr(i, end - i + 1);
    }
    // The loop's ++i then steps over the '-'.
    i = end;
  }
  return out;
}

std::string EncodeMailboxName(const std::string& utf8) {
  std::string out, run;
  for (unsigned char c : utf8) {
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so a run never splits one.
    bool direct = c >= 0x20 && c <= 0x7e;
    if (!direct) {
      run += static_cast<char>(c);
      continue;
    }
    if (!run.empty()) {
      out += EncodeRun(run);
      run.clear();
    }
    out += c == '&' ? std::string("&-") : std::string(1, static_cast<char>(c));
  }
  if (!run.empty()) out += EncodeRun(run);
  return out;
}
