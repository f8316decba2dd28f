#include "platform/import/mbox_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/import/mail_parse.h"

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxLinePiece = 1 << 20;

bool ParseFromDate(const char* text, struct tm* when) {
  // asctime's form, with or without seconds, and with a zone before or after the year.
  static const char* const kFormats[] = {"%a %b %d %H:%M:%S %Y",    "%a %b %d %H:%M %Y",
                                         "%a %b %d %H:%M:%S %z %Y", "%a %b %d %H:%M:%S %Y %z",
                                         "%a %b %d %H:%M:%S %Z %Y", "%a, %d %b %Y %H:%M:%S"};
  for (const char* format : kFormats) {
    *when = {};
    const char* rest = strptime(text, format, when);
    if (!rest) continue;
    while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
    if (*rest == '\0' || *rest == '+' || *rest == '-' || std::isalpha(*rest)) return true;
  }
  return false;
}
}  // namespace

bool IsMboxFromLine(const std::string& line, int64_t* time) {
  if (line.compare(0, 5, "From ") != 0) return false;
  size_t sender = line.find_first_not_of(' ', 5);
  if (sender == std::string::npos) return false;
  size_t afterSender = line.find_first_of(" \t", sender);
  if (afterSender == std::string::npos) return false;
  size_t date = line.find_first_not_of(" \t", afterSender);
  if (date == std::string::npos) return false;
  struct tm when = {};
  if (!ParseFromDate(line.c_str() + date, &when)) return false;
  *time = FileTimeOfUnix(static_cast<int64_t>(timegm(&when)));
  return true;
}

bool CMboxReader::ReadLine(std::string* line, bool* lineStart) {
  line->clear();
  *lineStart = m_bAtLineStart;
  for (;;) {
    if (m_nPos >= m_strBuffer.size()) {
      if (m_bEof) break;
      m_strBuffer.resize(kChunk);
      size_t n = std::fread(&m_strBuffer[0], 1, kChunk, m_pFile);
      m_strBuffer.resize(n);
      m_nPos = 0;
      m_nBytes += static_cast<long long>(n);
      if (n < kChunk) {
        m_bEof = true;
        if (std::ferror(m_pFile)) m_bFailed = true;
      }
      if (n == 0) break;
    }
    const char* start = m_strBuffer.data() + m_nPos;
    size_t avail = m_strBuffer.size() - m_nPos;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    size_t take = nl ? static_cast<size_t>(nl - start) + 1 : avail;
    take = std::min(take, kMaxLinePiece - line->size());
    line->append(start, take);
    m_nPos += take;
    if (!line->empty() && line->back() == '\n') {
      m_bAtLineStart = true;
      ++m_nLine;
      return true;
    }
    if (line->size() >= kMaxLinePiece) {
      m_bAtLineStart = false;
      return true;
    }
  }
  if (line->empty()) return false;
  m_bAtLineStart = true;
  ++m_nLine;
  return true;
}

bool CMboxReader::Next(MboxMessage* message) {
  *message = MboxMessage();
  std::string line;
  bool lineStart = true;
  // The first message begins at the first line; later ones at the line found last time.
  if (!m_bHavePending) {
    if (m_nIndex > 0 || !ReadLine(&line, &lineStart)) return false;
    m_strPending = line;
    m_nPendingLine = m_nLine;
  }
  m_bHavePending = false;
  int64_t when = 0;
  if (IsMboxFromLine(m_strPending, &when)) message->nFromLineTime = when;
  message->nLine = m_nPendingLine;
  message->nIndex = ++m_nIndex;
  bool previousBlank = false;
  while (ReadLine(&line, &lineStart)) {
    int64_t t = 0;
    // A "From " line begins a message only after an empty line and when it reads as one; a
    // body line that merely starts with "From " stays text.
    if (lineStart && previousBlank && IsMboxFromLine(line, &t)) {
      m_strPending = line;
      m_nPendingLine = m_nLine;
      m_bHavePending = true;
      break;
    }
    previousBlank = lineStart && (line == "\n" || line == "\r\n");
    const char* text = line.c_str();
    size_t length = line.size();
    if (lineStart) {
      size_t quotes = 0;
      while (quotes < length && text[quotes] == '>') ++quotes;
      if (quotes > 0 && line.compare(quotes, 5, "From ") == 0) {
        ++text;  // mboxrd and mboxo quote "From " lines with '>'; one is taken away
        --length;
      }
    }
    if (message->strBytes.size() + length > kMaxMailBytes) {
      message->bTooLarge = true;
      continue;
    }
    message->strBytes.append(text, length);
  }
  // The empty line before the next "From " line belongs to the mbox, not the message.
  if (m_bHavePending) {
    std::string& b = message->strBytes;
    if (b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0)
      b.resize(b.size() - 2);
    else if (!b.empty() && b.back() == '\n')
      b.pop_back();
  }
  return true;
}
