// A message composed in the platform's composer made into RFC 5322 bytes through GMime for
// sending: From, To, Subject (encoded words where needed), Date, Message-ID, MIME-Version,
// In-Reply-To and References when it answers a message, a UTF-8 text body in quoted-printable
// or base64 as its text needs, CRLF line ends.
#pragma once

#include <string>
#include <vector>

struct OutgoingMail {
  std::string strFrom;  // "Name <addr>" or "addr"
  std::string strTo;    // addresses separated by ',' or ';'
  std::string strSubject;
  std::string strBody;
  std::string strInReplyTo;  // a Message-ID without brackets, when it answers one
};

struct BuiltMail {
  std::string strBytes;
  std::string strMessageId;  // without brackets
  std::string strEnvelopeFrom;
  std::vector<std::string> recipients;
};

// False with a reason when the sender or every recipient is no address.
bool BuildOutgoingMail(const OutgoingMail& mail, BuiltMail* built, std::string* error);
