#include "platform/import/sms_backup_write.h"

#include <ctime>

namespace {

// One code point of valid UTF-8 at text[*pos]; invalid bytes read as U+FFFD.
uint32_t NextCodePoint(const std::string& text, size_t* pos) {
  unsigned char c = static_cast<unsigned char>(text[*pos]);
  int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || *pos + length > text.size()) {
    ++*pos;
    return 0xFFFD;
  }
  uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
  for (int i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[*pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  *pos += length;
  return cp;
}

void AppendReference(uint32_t value, std::string* out) {
  *out += "&#" + std::to_string(value) + ";";
}

// "Jan 4, 2027 4:00:00 PM": the app's readable_date, in local time.
std::string ReadableDate(int64_t ms) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%s %d, %d %d:%02d:%02d %s", kMonths[tm.tm_mon], tm.tm_mday,
                tm.tm_year + 1900, hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return text;
}

}  // namespace

std::string CSmsBackupWriter::Escape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    size_t start = pos;
    uint32_t cp = NextCodePoint(utf8, &pos);
    switch (cp) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      case '\t':
      case '\n':
      case '\r':
        AppendReference(cp, &out);
        continue;
      default:
        break;
    }
    if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += "\xEF\xBF\xBD";
    } else if (cp >= 0x10000) {
      AppendReference(0xD800 + ((cp - 0x10000) >> 10), &out);
      AppendReference(0xDC00 + ((cp - 0x10000) & 0x3FF), &out);
    } else if (cp == 0xFFFD && utf8.compare(start, 3, "\xEF\xBF\xBD") != 0) {
      out += "\xEF\xBF\xBD";  // an invalid byte of the input
    } else {
      out.append(utf8, start, pos - start);
    }
  }
  return out;
}

void CSmsBackupWriter::Begin(long long count, int64_t backupDateMs) {
  std::fprintf(m_pOut,
               "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n"
               "<smses count=\"%lld\" backup_date=\"%lld\" type=\"full\">\n",
               count, static_cast<long long>(backupDateMs));
}

void CSmsBackupWriter::Write(const SmsRecord& sms) {
  std::string name = sms.strContactName.empty() ? "(Unknown)" : sms.strContactName;
  std::fprintf(m_pOut,
               "  <sms protocol=\"0\" address=\"%s\" date=\"%lld\" type=\"%d\" subject=\"null\" "
               "body=\"%s\" toa=\"null\" sc_toa=\"null\" service_center=\"null\" read=\"%d\" "
               "status=\"-1\" locked=\"0\" date_sent=\"0\" sub_id=\"-1\" readable_date=\"%s\" "
               "contact_name=\"%s\" />\n",
               Escape(sms.strAddress).c_str(), static_cast<long long>(sms.nDateMs), sms.nType,
               Escape(sms.strBody).c_str(), sms.bRead ? 1 : 0,
               Escape(ReadableDate(sms.nDateMs)).c_str(), Escape(name).c_str());
}

void CSmsBackupWriter::End() {
  std::fprintf(m_pOut, "</smses>\n");
}
