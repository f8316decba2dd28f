// Arithmetic on FILETIME values: 100-nanosecond ticks since 1601-01-01.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/sys/types.h"

const uint64_t kTicksPerSecond = 10000000ull;
// Ticks from 1601-01-01 to 1970-01-01.
const uint64_t kUnixEpochTicks = 116444736000000000ull;

inline uint64_t FileTimeTicks(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME TicksToFileTime(uint64_t ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Whole seconds since 1970 (rounded down) of a tick count.
inline time_t TicksToUnixSeconds(uint64_t ticks) {
  int64_t since = static_cast<int64_t>(ticks) - static_cast<int64_t>(kUnixEpochTicks);
  int64_t seconds = since / static_cast<int64_t>(kTicksPerSecond);
  if (since % static_cast<int64_t>(kTicksPerSecond) < 0) --seconds;
  return static_cast<time_t>(seconds);
}

// The tick count of whole seconds since 1970.
inline int64_t UnixSecondsToTicks(int64_t seconds) {
  return seconds * static_cast<int64_t>(kTicksPerSecond) + static_cast<int64_t>(kUnixEpochTicks);
}

// "YYYY-MM-DD HH:MM" of a tick count, in local time.
inline std::string TicksToLocalText(uint64_t ticks) {
  time_t seconds = TicksToUnixSeconds(ticks);
  struct tm local;
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}
