#include "app/shell/bounded_text.h"

#include <cstdarg>
#include <cwchar>

namespace {

size_t CleanCut(const std::wstring& strText, size_t cchMax) {
  if (strText.size() <= cchMax) return strText.size();
  size_t cch = cchMax;
  // Never leave the first half of a pair behind.
  if (cch > 0 && strText[cch - 1] >= 0xD800 && strText[cch - 1] <= 0xDBFF) --cch;
  return cch;
}

}  // namespace

std::wstring BoundText(std::wstring strText) {
  strText.resize(CleanCut(strText, SHELL_TEXT_CHARS - 1));
  return strText;
}

namespace {

std::wstring FormatBoundedV(size_t cchBuffer, LPCWSTR szFormat, va_list args) {
  if (szFormat == nullptr || cchBuffer == 0) return std::wstring();
  // Composed here rather than by a wide printf: that fails outright when the buffer is too
  // small, and reads %s as a narrow string.
  std::wstring strText;
  for (LPCWSTR p = szFormat; *p != 0 && strText.size() < cchBuffer; ++p) {
    if (*p != L'%') {
      strText += *p;
      continue;
    }
    ++p;
    if (*p == L's') {
      LPCWSTR szArg = va_arg(args, LPCWSTR);
      if (szArg != nullptr) strText.append(szArg, wcsnlen(szArg, cchBuffer));
    } else if (*p == L'd') {
      strText += std::to_wstring(va_arg(args, int));
    } else if (*p == L'%') {
      strText += L'%';
    } else {
      break;  // an unknown conversion: what follows cannot be read safely
    }
  }
  strText.resize(CleanCut(strText, cchBuffer - 1));
  return strText;
}

}  // namespace

std::wstring FormatBounded(LPCWSTR szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  std::wstring strText = FormatBoundedV(SHELL_TEXT_CHARS, szFormat, args);
  va_end(args);
  return strText;
}

std::wstring FormatBoundedTo(size_t cchBuffer, LPCWSTR szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  std::wstring strText = FormatBoundedV(cchBuffer, szFormat, args);
  va_end(args);
  return strText;
}

void CopyBounded(const std::wstring& strText, LPWSTR szBuffer, int cchBuffer) {
  if (szBuffer == nullptr || cchBuffer <= 0) return;
  size_t cch = CleanCut(strText, size_t(cchBuffer) - 1);
  strText.copy(szBuffer, cch);
  szBuffer[cch] = 0;
}
