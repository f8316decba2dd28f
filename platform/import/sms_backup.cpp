#include "platform/import/sms_backup.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxRefLength = 32;  // "&#x10FFFF;" with leading zeros to spare
// After a successful parse, a window above 512 KiB is cut to its last 256 KiB. This bounds memory
// yet leaves text before the newest piece to search when an element breaks.
constexpr size_t kWindowKeep = 4 * kChunk;
const char kRootPrefix[] = "<smses>";

bool ValidXmlChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A character reference at text[0..]: its length and value; 0 when it is none, -1 when the
// text ends before it could be told.
long ParseCharRef(const char* text, size_t size, unsigned long* value) {
  // text[0] is read even here, so callers must pass at least one byte. A lone '&' may still grow
  // into a reference, hence -1.
  if (size < 2) return text[0] == '&' ? -1 : 0;
  if (text[0] != '&' || text[1] != '#') return 0;
  size_t i = 2;
  bool hex = i < size && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  size_t digits = i;
  unsigned long v = 0;
  while (i < size && i < kMaxRefLength) {
    char c = text[i];
    int d = c >= '0' && c <= '9'          ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
    if (d < 0) break;
    v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    // Pinning the value just past the last code point keeps a long run of digits from overflowing.
    // Later digits cannot bring it back into range, so Feed writes U+FFFD for it.
    if (v > 0x10FFFF) v = 0x110000;
    ++i;
  }
  // Running out of text means "wait for more" only below the length limit: "&#553" gives -1, but a
  // run that reaches kMaxRefLength without a ';' gives 0 and passes as plain text, which bounds
  // what Feed holds back.
  if (i >= size && i < kMaxRefLength) return -1;
  if (i == digits || i >= size || text[i] != ';') return 0;
  *value = v;
  return static_cast<long>(i + 1);
}

void AppendRef(unsigned long value, std::string* out) {
  *out += "&#";
  *out += std::to_string(value);
  *out += ';';
}

// attrs is expat's null-ended list of alternating names and values. A missing attribute and an
// empty one both return an empty string; present tells them apart.
std::string AttrOf(const XML_Char** attrs, const char* name, bool* present = nullptr) {
  for (int i = 0; attrs[i]; i += 2)
    if (std::strcmp(attrs[i], name) == 0) {
      if (present) *present = true;
      return attrs[i + 1];
    }
  if (present) *present = false;
  return std::string();
}

// The whole text must be a number: "12x" stops before the terminator and an overflow sets errno.
// Empty text is refused first because strtoll would accept it as 0. On failure *value keeps its
// old content.
bool ParseInt(const std::string& text, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno) return false;
  *value = v;
  return true;
}

// One run of the parser over the repaired stream; a new run starts after a broken element.
class CBackupParser {
 public:
  // events is kept by reference and result by pointer, so both must outlive the parser. lineBase
  // is the number of newlines in the stream before this run's input.
  CBackupParser(const SmsBackupEvents& events, SmsBackupResult* result, bool resumed,
                long long lineBase)
      : m_events(events), m_pResult(result), m_bResumed(resumed), m_nLineBase(lineBase) {
    m_parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &CBackupParser::OnStart, &CBackupParser::OnEnd);
    // A resumed run starts in the middle of the backup, so an artificial root is parsed first.
    // Messages then sit at depth 2 as usual, and the real "</smses>" has something to close.
    if (resumed) XML_Parse(m_parser, kRootPrefix, sizeof kRootPrefix - 1, 0);
  }
  ~CBackupParser() { XML_ParserFree(m_parser); }
  CBackupParser(const CBackupParser&) = delete;
  CBackupParser& operator=(const CBackupParser&) = delete;

  // False on a parse error or a stop.
  bool Parse(const char* data, size_t size, bool final) {
    return XML_Parse(m_parser, data, static_cast<int>(size), final) == XML_STATUS_OK;
  }
  bool Stopped() const { return m_bStop; }
  // Elements begun and ended so far: what shows that the parser moves on.
  long long Events() const { return m_nEvents; }
  bool SawRoot() const { return m_bSawRoot; }
  long long Line() const {
    return m_nLineBase + static_cast<long long>(XML_GetCurrentLineNumber(m_parser));
  }
  // Where the parser stands in its own input, the prefix of a resumed run not counted.
  long long ByteIndex() const {
    long long index = XML_GetCurrentByteIndex(m_parser);
    return m_bResumed ? index - static_cast<long long>(sizeof kRootPrefix - 1) : index;
  }
  std::string ErrorText() const { return XML_ErrorString(XML_GetErrorCode(m_parser)); }

 private:
  static void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    ++static_cast<CBackupParser*>(data)->m_nEvents;
    static_cast<CBackupParser*>(data)->Start(name, attrs);
  }
  static void OnEnd(void* data, const XML_Char*) {
    ++static_cast<CBackupParser*>(data)->m_nEvents;
    --static_cast<CBackupParser*>(data)->m_nDepth;
  }

  void Stop() {
    m_bStop = true;
    XML_StopParser(m_parser, XML_FALSE);
  }

  void Start(const XML_Char* name, const XML_Char** attrs) {
    ++m_nDepth;
    if (m_nDepth == 1) {
      if (!m_bResumed && std::strcmp(name, "smses") != 0) {
        Stop();  // not a backup: nothing is reported
        return;
      }
      m_bSawRoot = true;
      m_pResult->bIsBackup = true;
      long long count = 0;
      // Resumed runs skip this, so the declared total is reported at most once.
      if (!m_bResumed && m_events.onCount && ParseInt(AttrOf(attrs, "count"), &count))
        m_events.onCount(count);
      return;
    }
    // Only direct children of the root are messages; whatever is nested inside an mms element lies
    // deeper and is ignored.
    if (m_nDepth != 2) return;
    if (std::strcmp(name, "mms") == 0) {
      ++m_pResult->nMms;
      return;
    }
    if (std::strcmp(name, "sms") != 0) return;
    SmsRecord sms;
    sms.nLine = m_nLineBase + static_cast<long long>(XML_GetCurrentLineNumber(m_parser));
    long long date = 0, type = 0;
    bool hasDate = false, hasType = false;
    std::string dateText = AttrOf(attrs, "date", &hasDate);
    std::string typeText = AttrOf(attrs, "type", &hasType);
    std::string why;
    // The first check that fails supplies the reason. The element is then counted as bad and
    // skipped, while the same run goes on, since the XML itself is sound.
    if (!hasDate || !ParseInt(dateText, &date) || date < 0)
      why = "an SMS element without a valid date";
    else if (!hasType || !ParseInt(typeText, &type) || type < 1 || type > 6)
      why = "an SMS element of unknown type '" + typeText + "'";
    if (!why.empty()) {
      ++m_pResult->nBad;
      if (m_events.onBad) m_events.onBad(sms.nLine, why);
      return;
    }
    sms.nDateMs = date;
    sms.nType = static_cast<int>(type);
    sms.strAddress = AttrOf(attrs, "address");
    sms.strBody = AttrOf(attrs, "body");
    sms.bRead = AttrOf(attrs, "read") == "1";
    sms.strContactName = AttrOf(attrs, "contact_name");
    if (sms.strContactName == "(Unknown)" || sms.strContactName == "null")
      sms.strContactName.clear();
    // Counted before the callback, so the record on which onSms asks to stop is included in nSms.
    ++m_pResult->nSms;
    if (m_events.onSms && !m_events.onSms(sms)) {
      m_pResult->bStopped = true;
      Stop();
    }
  }

  const SmsBackupEvents& m_events;
  SmsBackupResult* m_pResult;
  bool m_bResumed;
  long long m_nLineBase;
  XML_Parser m_parser;
  int m_nDepth = 0;
  long long m_nEvents = 0;
  bool m_bStop = false;
  bool m_bSawRoot = false;
};

// The start of the next message element (or the end of the backup) at or after from.
size_t FindResume(const std::string& text, size_t from) {
  for (size_t at = text.find('<', from); at != std::string::npos; at = text.find('<', at + 1)) {
    // The closing tag is a resume point too: the new run then sees an empty, well-formed backup
    // and ends without another error.
    if (text.compare(at, 8, "</smses>") == 0) return at;
    if (text.compare(at, 4, "<sms") == 0 || text.compare(at, 4, "<mms") == 0) {
      // The character after "<sms" separates a message from the root "<smses". When it has not
      // arrived yet, the caller has to search again with more text.
      if (at + 4 >= text.size()) return std::string::npos;
      char c = text[at + 4];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>') return at;
    }
  }
  return std::string::npos;
}
}  // namespace

// Appends to out and never clears it. Text held from the last call is put in front of the new
// piece, so a reference split between two pieces is seen whole.
void CCharRefRepair::Feed(const char* data, size_t size, bool final, std::string* out) {
  std::string text = m_strHeld;
  text.append(data, size);
  m_strHeld.clear();
  out->reserve(out->size() + text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char* amp = static_cast<const char*>(std::memchr(text.data() + i, '&', text.size() - i));
    if (!amp) {
      out->append(text, i, std::string::npos);
      return;
    }
    size_t at = static_cast<size_t>(amp - text.data());
    out->append(text, i, at - i);
    unsigned long value = 0;
    long length = ParseCharRef(text.data() + at, text.size() - at, &value);
    if (length < 0 && !final) {
      m_strHeld = text.substr(at);
      return;
    }
    // Not a numeric reference, as with "&amp;", or one cut off by the end of input: the '&' goes
    // out unchanged and scanning resumes right after it.
    if (length <= 0) {
      *out += '&';
      i = at + 1;
      continue;
    }
    size_t next = at + static_cast<size_t>(length);
    if (value >= 0xD800 && value <= 0xDBFF) {
      unsigned long low = 0;
      long lowLength =
          next < text.size() ? ParseCharRef(text.data() + next, text.size() - next, &low) : -1;
      // The high half is held along with the unfinished low half, because the pair can only be
      // joined when both are seen together.
      if (lowLength < 0 && !final) {
        m_strHeld = text.substr(at);
        return;
      }
      if (lowLength > 0 && low >= 0xDC00 && low <= 0xDFFF) {
        // For "&#55357;&#56832;" the halves are 0xD83D and 0xDE00: 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600, written as "&#128512;".
        AppendRef(0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00), out);
        i = next + static_cast<size_t>(lowLength);
        continue;
      }
      // A high half without its partner becomes U+FFFD. Only the first reference is consumed; what
      // follows is examined afresh.
      AppendRef(0xFFFD, out);
      i = next;
      continue;
    }
    if (ValidXmlChar(value))
      out->append(text, at, static_cast<size_t>(length));
    else
      AppendRef(0xFFFD, out);
    i = next;
  }
}

SmsBackupResult ReadSmsBackup(const ByteSource& source, const SmsBackupEvents& events) {
  SmsBackupResult result;
  CCharRefRepair repair;
  // The repaired stream from windowBase on: what the current run has still to parse, and a
  // stretch before it to resynchronise in after a broken element.
  std::string window;
  long long windowBase = 0;
  long long linesBeforeWindow = 0;
  long long parserBase = 0;  // offset in the stream where the current run's input begins
  auto parser = std::make_unique<CBackupParser>(events, &result, false, 0);
  std::string raw(kChunk, '\0');
  bool final = false, finalFed = false;
  size_t fed = 0;        // how much of window the current run has had
  bool seeking = false;  // passing over a broken element
  size_t seekFrom = 0;
  // Expat reads an unfinished tag again from its start at every piece it is given, so a tag
  // of many megabytes (one huge body) fed in fixed pieces costs the square of its length.
  // While the parser finds no element in what it is given, it waits for twice as much.
  size_t feedAt = kChunk;
  auto dropFront = [&](size_t count) {
    for (size_t k = 0; k < count; ++k)
      if (window[k] == '\n') ++linesBeforeWindow;
    window.erase(0, count);
    windowBase += static_cast<long long>(count);
  };
  for (;;) {
    if (seeking) {
      size_t resume = FindResume(window, seekFrom);
      if (resume == std::string::npos) {
        if (final) break;
        // Keep the last bytes, which may begin a tag that the next piece ends.
        size_t keep = std::max(seekFrom, window.size() > 8 ? window.size() - 8 : size_t{0});
        dropFront(keep);
        seekFrom = 0;
        fed = 0;
      } else {
        long long lines = linesBeforeWindow;
        for (size_t k = 0; k < resume; ++k)
          if (window[k] == '\n') ++lines;
        parser = std::make_unique<CBackupParser>(events, &result, true, lines);
        parserBase = windowBase + static_cast<long long>(resume);
        fed = resume;
        seeking = false;
        finalFed = false;
      }
    }
    bool due = fed < window.size() && window.size() - fed >= feedAt;
    if (!seeking && (due || (final && !finalFed))) {
      long long before = parser->Events();
      bool ok = parser->Parse(window.data() + fed, window.size() - fed, final);
      fed = window.size();
      finalFed = final;
      feedAt = parser->Events() == before ? 2 * feedAt : kChunk;
      if (!ok) {
        if (parser->Stopped() || !parser->SawRoot()) break;
        ++result.nBad;
        if (events.onBad) events.onBad(parser->Line(), "broken XML: " + parser->ErrorText());
        long long at = parserBase + parser->ByteIndex() + 1 - windowBase;
        seekFrom = at > 0 ? std::min(static_cast<size_t>(at), window.size()) : 0;
        seeking = true;
        continue;
      }
      if (final) break;
      if (window.size() > 2 * kWindowKeep) {
        size_t drop = window.size() - kWindowKeep;
        dropFront(drop);
        fed -= drop;
      }
    }
    if (final) {
      if (!seeking) break;
      continue;
    }
    size_t n = source(&raw[0], raw.size());
    final = n == 0;
    repair.Feed(raw.data(), n, final, &window);
  }
  return result;
}

SmsBackupResult ReadSmsBackupFile(std::FILE* file, const SmsBackupEvents& events) {
  bool failed = false;
  SmsBackupResult result = ReadSmsBackup(
      [file, &failed](char* buffer, size_t n) {
        size_t got = std::fread(buffer, 1, n, file);
        // A read error looks like the end of input to the reader, so records already delivered
        // stand and the failure is reported separately in bReadFailed.
        if (got == 0 && std::ferror(file)) failed = true;
        return got;
      },
      events);
  result.bReadFailed = failed;
  return result;
}

SmsBackupResult ReadSmsBackupBuffer(const char* data, size_t size, const SmsBackupEvents& events) {
  size_t pos = 0;
  return ReadSmsBackup(
      [data, size, &pos](char* buffer, size_t n) {
        size_t take = std::min(n, size - pos);
        if (take) std::memcpy(buffer, data + pos, take);
        pos += take;
        return take;
      },
      events);
}
