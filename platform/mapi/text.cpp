#include "platform/mapi/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

std::string WideToUtf8(const wchar_t* text) {
  return text != nullptr ? WideToUtf8(std::wstring(text)) : std::string();
}

std::wstring Utf8ToWide(const char* text, size_t length) {
  return text != nullptr ? Utf8ToWide(std::string(text, length)) : std::wstring();
}

namespace {
// Eight bytes at a time: list reads convert several texts of every message.
bool IsAscii(const std::string& text) {
  const char* p = text.data();
  size_t n = text.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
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
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < length; ++i) out[i] = in[i];
  } else {
    std::wstring wide = Utf8ToWide(text);
    length = std::min(length, wide.size());
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), out);
  }
  out[length] = 0;
}
