// Composed texts of the shell (menu items, the status strip) live in buffers of 260
// characters: whatever a long account or folder name makes of them is cut there.
#pragma once

#include <string>

#include "platform/sys/types.h"

#define SHELL_TEXT_CHARS 260

// The text cut to SHELL_TEXT_CHARS - 1 characters (room for the terminator), never inside
// a surrogate pair.
std::wstring BoundText(std::wstring strText);
// printf-style composition (%s takes LPCWSTR, %d int), cut like BoundText however long the
// arguments are; empty only when the format itself is unusable.
std::wstring FormatBounded(LPCWSTR szFormat, ...);
// The same for a buffer of cchBuffer characters (the text is cut to cchBuffer - 1).
std::wstring FormatBoundedTo(size_t cchBuffer, LPCWSTR szFormat, ...);
// Copies the bounded text into a buffer of cchBuffer characters, cut to fit and terminated.
void CopyBounded(const std::wstring& strText, LPWSTR szBuffer, int cchBuffer);
