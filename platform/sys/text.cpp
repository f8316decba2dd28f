/*
 * Converts wide text to UTF-8 and back, and repairs byte strings that are not valid UTF-8. Both
 * functions that read UTF-8 step through it with DecodeOne, whose answer 0 marks a malformed
 * position; they then write U+FFFD and move on by a single byte, so the loop advances and can pick
 * up at the next good sequence. Writing goes through AppendUtf8, which replaces values UTF-8
 * cannot carry before it encodes them.
 */
#include "platform/sys/text.h"

#include <cstdint>

namespace {

const char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t cp) {
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (!IsScalarValue(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the sequence a lead byte announces and the bits it contributes; 0 = not a lead.
int SequenceLength(uint8_t lead, char32_t* bits) {
  if (lead < 0x80) {
    *bits = lead;
    return 1;
  }
  // C0 and C1 are left out because they could only begin overlong forms of ASCII; likewise F5 and
  // above would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    *bits = lead & 0x1F;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    *bits = lead & 0x0F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    *bits = lead & 0x07;
    return 4;
  }
  return 0;
}

// Decodes one sequence at text[i]; answers its length, or 0 when malformed.
size_t DecodeOne(const std::string& text, size_t i, char32_t* cp) {
  char32_t value = 0;
  int length = SequenceLength(static_cast<uint8_t>(text[i]), &value);
  // Checked before the loop, so a sequence cut off by the end of the text is malformed instead of
  // being read past the end.
  if (length == 0 || i + length > text.size()) return 0;
  for (int k = 1; k < length; ++k) {
    uint8_t b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  static const char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms and surrogates: E0 80 80 decodes to 0, below the 0x800 a three-byte
  // form must reach, and ED A0 80 decodes to 0xD800.
  if (value < kMinimum[length] || !IsScalarValue(value)) return 0;
  *cp = value;
  return static_cast<size_t>(length);
}

}  // namespace

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t ch : text) AppendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(ch)));
  return out;
}

std::string ValidUtf8(const std::string& text) {
  size_t i = 0;
  char32_t cp = 0;
  size_t length = 0;
  while (i < text.size() && (length = DecodeOne(text, i, &cp)) != 0) i += length;
  if (i == text.size()) return text;
  std::string out = text.substr(0, i);
  while (i < text.size()) {
    length = DecodeOne(text, i, &cp);
    if (length == 0) {
      AppendUtf8(out, kReplacement);
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  // Enough room in every case, since each step consumes at least one byte and appends one
  // character.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    size_t length = DecodeOne(text, i, &cp);
    if (length == 0) {
      out += static_cast<wchar_t>(kReplacement);
      ++i;
    } else {
      out += static_cast<wchar_t>(cp);
      i += length;
    }
  }
  return out;
}
