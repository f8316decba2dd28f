#include "platform/mapi/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Widens the bytes into wide characters when all are ASCII, sixteen at a time; false (out
// partly written) at the first that is not.
bool WidenAscii(const unsigned char* in, size_t n, wchar_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(wchar_t) == 4, "wide characters of four bytes");
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(bytes) != 0) return false;
    __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 12), _mm_unpackhi_epi16(high, zero));
  }
#endif
  for (; i < n; ++i) {
    if (in[i] >= 0x80) return false;
    out[i] = in[i];
  }
  return true;
}
}  // namespace

// Most stored texts are ASCII: those skip the decoder and its allocation.
size_t Utf8Length(const std::string& text) {
  if (IsAscii(text)) return text.size();
  return Utf8ToWide(text).size();
}

void Utf8Decode(const std::string& text, wchar_t* out, size_t length) {
  bool bWidened = length == text.size() &&
                  WidenAscii(reinterpret_cast<const unsigned char*>(text.data()), length, out);
  if (!bWidened) {
    std::wstring wide = Utf8ToWide(text);
    length = std::min(length, wide.size());
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), out);
  }
  out[length] = 0;
}
