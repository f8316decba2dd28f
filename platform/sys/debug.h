// The platform's debug output. A desktop program keeps its terminal quiet, so the lines go to
// a log file of their own, $XDG_STATE_HOME/morvane/debug.log, kept below a size bound (past
// it the file moves to debug.log.1 and a new one begins); to standard error with --log - or
// MORVANE_DEBUG=1 in the environment; to FILE with --log FILE.
#pragma once

#include <functional>
#include <string>

#include "platform/sys/types.h"

// The file name of the default log, and the size past which it is moved aside.
#define DEBUG_LOG_FILE_NAME "debug.log"
#define DEBUG_LOG_LIMIT_BYTES (1L << 20)

// Writes the text as one whole line (a line break is added unless the text ends with one).
void OutputDebugStringW(LPCWSTR text);

// A line the user must see (a folder refused, a store damaged, a font missing): standard error
// and, in its place among the other lines, the debug output.
void PlatformTellUser(LPCWSTR text);

// Where the debug output goes now: a file's path, or "-" for standard error.
std::string PlatformDebugOutputPath();

// Tests capture the lines here instead; an empty function restores the normal output.
// The sink receives each text as given, without the added line break.
void PlatformSetDebugSink(std::function<void(const std::wstring&)> sink);
