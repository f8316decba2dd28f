#include "platform/import/text_bound.h"

#include <cstring>

const char kImportedTextCutMark[] = "\n\n[\xE2\x80\xA6 cut here: the text is longer than 1 MB]";
const char kImportedLineCutMark[] = "\xE2\x80\xA6";

bool CutUtf8Text(std::string* text, size_t maxBytes, const char* mark) {
  if (text->size() <= maxBytes) return false;
  size_t markBytes = std::strlen(mark);
  size_t end = maxBytes > markBytes ? maxBytes - markBytes : 0;
  // Back to the first byte of a character: continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80) --end;
  text->resize(end);
  text->append(mark, markBytes);
  return true;
}
