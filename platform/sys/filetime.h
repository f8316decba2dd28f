// Arithmetic on FILETIME values: 100-nanosecond ticks since 1601-01-01.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/sys/types.h"

const uint64_t kTicksPerSecond = 10000000ull;
// Ticks from 1601-01-01 to 1970-01-01.
const uint64_t kUnixEpochTicks = 116444736000000000ull;
// The last tick a FILETIME may hold; the values above it are no time (a stored time read as a
// negative number comes out here).
const uint64_t kMaxFileTimeTicks = 0x7FFFFFFFFFFFFFFFull;

inline uint64_t FileTimeTicks(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME TicksToFileTime(uint64_t ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Whole seconds since 1970 (rounded down) of a tick count. Worked out unsigned: every tick
// count, however large, has its answer without an overflow.
inline time_t TicksToUnixSeconds(uint64_t ticks) {
  if (ticks >= kUnixEpochTicks)
    return static_cast<time_t>((ticks - kUnixEpochTicks) / kTicksPerSecond);
  uint64_t before = kUnixEpochTicks - ticks;
  return -static_cast<time_t>((before + kTicksPerSecond - 1) / kTicksPerSecond);
}

// The tick count of whole seconds since 1970.
inline int64_t UnixSecondsToTicks(int64_t seconds) {
  return seconds * static_cast<int64_t>(kTicksPerSecond) + static_cast<int64_t>(kUnixEpochTicks);
}

// "YYYY-MM-DD HH:MM" of a tick count, in local time; empty for a count that is no time.
inline std::string TicksToLocalText(uint64_t ticks) {
  if (ticks > kMaxFileTimeTicks) return std::string();
  time_t seconds = TicksToUnixSeconds(ticks);
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return std::string();
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}
