// UTF-8 at the database boundary, wide text inside.
#pragma once

#include <string>

std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const char* text, size_t length);
std::wstring Utf8ToWide(const std::string& text);
// Characters the UTF-8 text decodes to, and the decoding into a buffer of that many
// characters plus the terminator.
size_t Utf8Length(const std::string& text);
void Utf8Decode(const std::string& text, wchar_t* out, size_t length);
