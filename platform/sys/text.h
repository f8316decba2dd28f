// Conversions between the program's wide texts (one wchar_t per code point) and UTF-8,
// the form of every file, socket and library boundary.
#pragma once

#include <string>

// Code points that UTF-8 cannot carry (surrogates, values above U+10FFFF) become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// Malformed sequences become U+FFFD, one per offending byte.
std::wstring Utf8ToWide(const std::string& text);
// The text itself when it is valid UTF-8; else each offending byte becomes U+FFFD.
std::string ValidUtf8(const std::string& text);
