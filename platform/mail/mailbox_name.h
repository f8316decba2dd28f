// IMAP mailbox names travel in modified UTF-7 (RFC 3501, 5.1.3): ASCII stands for itself, "&-"
// for '&', and any other run of characters is its UTF-16 in base64 (',' for '/') between '&'
// and '-'.
#pragma once

#include <string>

// The UTF-8 of a name as the server sends it; a malformed run is kept as it came.
std::string DecodeMailboxName(const std::string& wire);
std::string EncodeMailboxName(const std::string& utf8);
