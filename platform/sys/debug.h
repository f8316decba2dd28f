// The platform's debug output: standard error, or the file named by --log.
#pragma once

#include <functional>
#include <string>

#include "platform/sys/types.h"

// Writes the text as one whole line (a line break is added unless the text ends with one).
void OutputDebugStringW(LPCWSTR text);

// Tests capture the lines here instead; an empty function restores the normal output.
// The sink receives each text as given, without the added line break.
void PlatformSetDebugSink(std::function<void(const std::wstring&)> sink);
