#include "platform/mapi/text.h"

#include <algorithm>

std::string WideToUtf8(const wchar_t* text) {
  return text != nullptr ? WideToUtf8(std::wstring(text)) : std::string();
}

std::wstring Utf8ToWide(const char* text, size_t length) {
  return text != nullptr ? Utf8ToWide(std::string(text, length)) : std::wstring();
}

namespace {
bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

// Most stored texts are ASCII: those skip the decoder and its allocation.
size_t Utf8Length(const std::string& text) {
  if (IsAscii(text)) return text.size();
  return Utf8ToWide(text).size();
}

void Utf8Decode(const std::string& text, wchar_t* out, size_t length) {
  if (length == text.size() && IsAscii(text)) {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
  } else {
    std::wstring wide = Utf8ToWide(text);
    length = std::min(length, wide.size());
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), out);
  }
  out[length] = 0;
}
