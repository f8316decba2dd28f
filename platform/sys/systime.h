// Tick count and sleep, wall time and its conversions, and the locale's date and time texts.
#pragma once

#include "platform/sys/types.h"

// Milliseconds from the platform clock (virtual under the headless backend).
DWORD GetTickCount();
// Waits real time, so that processes and threads meet; 0 only yields the processor.
void Sleep(DWORD milliseconds);

void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// Local time follows the TZ environment variable, read again on every call.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
struct TIME_ZONE_INFORMATION;
// Only the current zone (timeZone null) is known.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                     const SYSTEMTIME* universalTime, SYSTEMTIME* localTime);

// Tests fix the wall clock here; null returns to the real time.
void PlatformSetFixedWallTime(const FILETIME* time);

// ---- Date and time texts ---------------------------------------------------------------
typedef DWORD LCID;
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002

// Pictures: h hh H HH m mm s ss t tt for times; d dd ddd dddd M MM MMM MMMM y yy yyyy for
// dates; text in single quotes is copied. A null picture takes the locale's own. A null
// time means now (local). The answer counts the characters written with the terminator;
// with count 0 it is the room needed; 0 with ERROR_INSUFFICIENT_BUFFER when too small.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR buffer,
                   int count);
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR buffer,
                   int count);
