// Messages of the store written out as Internet mail (RFC 5322 with MIME, through GMime), and
// the mbox file around them: its "From " separator lines and mboxrd quoting.
#pragma once

#include <cstdint>
#include <string>

struct MailToWrite {
  std::string strSenderName;  // may be empty or the address itself
  std::string strSenderAddress;
  std::string strSubject;
  std::string strBody;
  std::string strMessageId;  // without angle brackets; empty for none
  int64_t nTime = 0;         // FILETIME (UTC); written to the second
  bool bRead = false;
};

// The message with LF line ends and a final newline. withStatus adds the mbox read state
// ("Status: RO" or "Status: O").
std::string FormatMail(const MailToWrite& mail, bool withStatus);
// "From ADDRESS Thu Jan  4 16:00:00 2027\n" (UTC; "MAILER-DAEMON" without an address).
std::string MboxFromLine(const std::string& address, int64_t time);
// Appends the message to an mbox text: the separator line, the message with every line that
// matches /^>*From / given one more '>', and the blank line that ends it.
void AppendMboxMessage(const std::string& address, int64_t time, const std::string& message,
                       std::string* out);
