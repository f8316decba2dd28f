// The program file and modules loaded beside it.
#pragma once

#include "platform/sys/types.h"

// Cast to the export's own type before calling.
typedef void (*FARPROC)();

// The full path of a module loaded with LoadLibraryW; null or any other handle (the
// program's instance) gives the program file (from /proc/self/exe). The program's files lie
// beside it: an installed program (PREFIX/bin/morvane, its skin in PREFIX/share/morvane/inbox)
// is named as PREFIX/share/morvane/morvane, so that what it reads from its own folder is found.
// Answers the characters copied without the terminator; a short buffer gets the text cut
// with ERROR_INSUFFICIENT_BUFFER and the answer equals `size`.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// A bare name ("mms.dll") is looked for in the program's folder (installed: PREFIX/lib/ARCH/morvane),
// as "mms.so" and then as given; a name with a folder is taken as it is.
HMODULE LoadLibraryW(LPCWSTR fileName);
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

// Tests: the folder bare module names are looked for in instead of the program's (empty
// string = the program's folder again).
void PlatformSetModuleFolder(const wchar_t* folder);
