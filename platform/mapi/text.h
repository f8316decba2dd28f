// UTF-8 at the database boundary, wide text inside: the platform's conversions plus the
// forms the store's property code reads with.
#pragma once

#include <string>

#include "platform/sys/text.h"

std::string WideToUtf8(const wchar_t* text);
std::wstring Utf8ToWide(const char* text, size_t length);
// Characters the UTF-8 text decodes to, and the decoding into a buffer of that many
// characters plus the terminator.
size_t Utf8Length(const std::string& text);
void Utf8Decode(const std::string& text, wchar_t* out, size_t length);
