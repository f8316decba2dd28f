// The messages of an mbox file (mboxo and mboxrd), read one at a time from a stream so a large
// file never sits whole in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

struct MboxMessage {
  std::string strBytes;       // the message, its ">From " lines unquoted
  int64_t nFromLineTime = 0;  // FILETIME of the "From " line's date; 0 when unreadable
  long long nLine = 0;        // line of its "From " line, from 1
  long long nIndex = 0;       // from 1
  bool bTooLarge = false;     // cut at kMaxMailBytes; the rest was passed over
};

// True for a line that begins a message: "From SENDER DATE", the date as the mbox writers put
// it. *time is its FILETIME (UTC: those dates carry no zone as a rule).
bool IsMboxFromLine(const std::string& line, int64_t* time);

class CMboxReader {
 public:
  // head: bytes already taken from the file's start (to tell what it is), read first.
  CMboxReader(std::FILE* file, std::string head)
      : m_pFile(file),
        m_strBuffer(std::move(head)),
        m_nBytes(static_cast<long long>(m_strBuffer.size())) {}
  // The next message; false at the end of the file or on a read error (see Failed).
  bool Next(MboxMessage* message);
  bool Failed() const { return m_bFailed; }
  long long BytesRead() const { return m_nBytes; }

 private:
  // One line with its end, or a piece of a very long one; false at the end.
  bool ReadLine(std::string* line, bool* lineStart);

  std::FILE* m_pFile;
  std::string m_strBuffer;
  size_t m_nPos = 0;
  bool m_bEof = false;
  bool m_bFailed = false;
  bool m_bAtLineStart = true;
  long long m_nBytes = 0;
  long long m_nLine = 0;
  long long m_nIndex = 0;
  bool m_bHavePending = false;  // m_strPending is the "From " line of the next message
  std::string m_strPending;
  long long m_nPendingLine = 0;
};
