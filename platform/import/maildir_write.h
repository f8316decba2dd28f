// Writing Maildir++ trees: folder names in IMAP's modified UTF-7, and message files delivered
// through tmp/ into cur/ with the read state in their names.
#pragma once

#include <cstdint>
#include <string>

// A folder name as a Maildir++ path part: '&' as "&-", and every character that is not
// printable ASCII, or is the tree's separator '.' or '/', in modified base64 of UTF-16.
std::string EncodeMaildirName(const std::string& utf8);
// Makes dir with cur/, new/ and tmp/ (and the folders above it); false with a reason.
bool MakeMaildir(const std::string& dir, std::string* error);
// Writes the message into dir/tmp, then moves it to dir/cur as "UNIQUE:2,S" (read) or
// "UNIQUE:2," with the file's time set to the message's; false with a reason.
bool WriteMaildirMessage(const std::string& dir, const std::string& unique,
                         const std::string& message, bool read, int64_t time, std::string* error);
