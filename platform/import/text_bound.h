// The bounds of the texts an import keeps: a message's text is cut with a mark where it
// passes them, so that no row of the store, the list or the viewer holds an unbounded text.
#pragma once

#include <cstddef>
#include <string>

// A message's text (a mail's body, a text message's text): 1 MiB of UTF-8.
constexpr size_t kMaxImportedTextBytes = 1u << 20;
// A one-line field (a subject, a sender's name or address).
constexpr size_t kMaxImportedLineBytes = 4096;

// What ends a text cut at kMaxImportedTextBytes, and a field cut at kMaxImportedLineBytes.
extern const char kImportedTextCutMark[];
extern const char kImportedLineCutMark[];

// Cuts valid UTF-8 to at most maxBytes, the mark included, at a character boundary; the mark
// ends what is left. False, the text untouched, when it is not longer than maxBytes.
bool CutUtf8Text(std::string* text, size_t maxBytes, const char* mark);
