// One Internet message (RFC 5322 with MIME) turned into what the store keeps of it: sender,
// subject and a readable UTF-8 body, its time and read state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/filetime.h"

// What the source knows beside the message's own bytes.
struct MailSourceFacts {
  int64_t nFallbackTime = 0;  // FILETIME used when Date: is missing or unreadable
  int nReadState = -1;        // -1: the message's own Status: header decides; 0 unread, 1 read
};

struct ImportedMail {
  std::string strSenderName;  // display name, else the address
  std::string strSenderAddress;
  std::string strSubject;
  std::string strBody;       // the text, then the attachments' file names
  std::string strMessageId;  // without angle brackets; empty when the message has none
  int64_t nTime = 0;         // FILETIME (UTC)
  bool bRead = false;
  // What the reading had to repair to make the message out (a multipart whose boundary never
  // appears, ...), in words; empty for a well-formed message.
  std::vector<std::string> repairs;
};

// The largest message read whole; larger ones are refused rather than risking memory.
constexpr size_t kMaxMailBytes = 64u << 20;

// Parses the bytes of one message with the best reading of what is malformed (a multipart
// without a usable boundary gives its whole body as text), telling the repairs in
// mail->repairs. False with a reason when the bytes are no message: no header line at all,
// or larger than kMaxMailBytes. The body shows the text of the messages it carries
// (forwarded, or the parts of a digest) under their From, Date and Subject.
bool ParseMailMessage(const char* data, size_t size, const MailSourceFacts& facts,
                      ImportedMail* mail, std::string* error);

// FILETIME of a UNIX time.
inline int64_t FileTimeOfUnix(int64_t seconds) {
  return UnixSecondsToTicks(seconds);
}
