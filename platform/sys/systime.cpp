#include "platform/sys/systime.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend/clock.h"
#include "platform/sys/error.h"
#include "platform/sys/filetime.h"

namespace {

std::atomic<bool> g_bFixedWallTime{false};
std::atomic<uint64_t> g_fixedWallTicks{0};

const int64_t kDaysFrom1601To1970 = 134774;

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. 1970-01-01 becomes year 1969: era 4, year 369 of the era, day 306 of the year, day
  // 135080 of the era. 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 becomes 719468, which is era 4 and day 135080; that gives
// year 369, day 306 and month index 10, so January 1st, and the last line adds the year back to
// reach 1970.
void CivilFromDays(int64_t z, int* year, unsigned* month, unsigned* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Taking the leap days out first leaves years of 365 days: (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*month <= 2));
}

uint64_t WallTicksNow() {
  if (g_bFixedWallTime.load()) return g_fixedWallTicks.load();
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochTicks + static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond +
         static_cast<uint64_t>(ts.tv_nsec / 100);
}

// Looks the time zone up again when TZ has changed, and at most once a second otherwise:
// tzset reads the zone file's status on every call, which would cost a file system lookup
// per converted time (the inbox converts two per message it lists).
void RefreshTimeZone() {
  static std::mutex lock;
  static bool bLooked = false, bHadTz = false;
  static std::string strLastTz;
  static std::chrono::steady_clock::time_point lastLook;
  std::lock_guard<std::mutex> guard(lock);
  const char* tz = std::getenv("TZ");
  auto now = std::chrono::steady_clock::now();
  // A TZ that appears or goes away counts as a change, as does a new value. The statics are read
  // and written under the lock, since several threads may convert times at once.
  bool changed = !bLooked || bHadTz != (tz != nullptr) || (tz != nullptr && strLastTz != tz) ||
                 now - lastLook >= std::chrono::seconds(1);
  if (!changed) return;
  tzset();
  bLooked = true;
  bHadTz = tz != nullptr;
  strLastTz = tz != nullptr ? tz : "";
  lastLook = now;
}

// The zone's offset from UTC, in seconds, at the given moment.
long UtcOffsetAt(time_t when) {
  // Must come first, because localtime_r is not required to notice a changed TZ by itself. If the
  // conversion fails, the offset is 0 and the time is treated as UTC.
  RefreshTimeZone();
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace

DWORD GetTickCount() {
  // The cast keeps the low 32 bits, which wrap after about 49.7 days of milliseconds, so measure
  // spans by unsigned subtraction and not by comparing two readings.
  return static_cast<DWORD>(PlatformClockNowMs());
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void PlatformSetFixedWallTime(const FILETIME* time) {
  // The ticks are stored before the flag, so a reader that sees the flag go up also finds the
  // ticks. Null returns to the real clock.
  if (time != nullptr) g_fixedWallTicks.store(FileTimeTicks(*time));
  g_bFixedWallTime.store(time != nullptr);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time != nullptr) *time = TicksToFileTime(WallTicksNow());
}

void GetSystemTime(SYSTEMTIME* time) {
  FILETIME now = TicksToFileTime(WallTicksNow());
  FileTimeToSystemTime(&now, time);
}

void GetLocalTime(SYSTEMTIME* time) {
  FILETIME now = TicksToFileTime(WallTicksNow()), local;
  FileTimeToLocalFileTime(&now, &local);
  FileTimeToSystemTime(&local, time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (fileTime == nullptr || systemTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t ticks = FileTimeTicks(*fileTime);
  if (ticks > kMaxFileTimeTicks) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t seconds = ticks / kTicksPerSecond;
  int64_t days1601 = static_cast<int64_t>(seconds / 86400);
  uint64_t secondOfDay = seconds % 86400;
  int year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days1601 - kDaysFrom1601To1970, &year, &month, &day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  // Sunday is 0, so day 0 gives 1; 1970-01-01 gives 134775 % 7 = 4, a Thursday.
  systemTime->wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7);  // 1601-01-01 was a Monday
  systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
  systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
  // A millisecond is 10000 ticks and the rest is dropped: 1234567 ticks into a second give 123.
  systemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime) {
  // The order matters: the month is checked before DaysInMonth uses it as an index. wDayOfWeek is
  // not read. 30827 is the last year that fits whole below kMaxFileTimeTicks.
  if (st == nullptr || fileTime == nullptr || st->wYear < 1601 || st->wYear > 30827 ||
      st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days1601 = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysFrom1601To1970;
  uint64_t seconds =
      static_cast<uint64_t>(days1601) * 86400 + st->wHour * 3600u + st->wMinute * 60u + st->wSecond;
  *fileTime = TicksToFileTime(seconds * kTicksPerSecond + st->wMilliseconds * 10000ull);
  return TRUE;
}

// The offset of the moment itself, not today's: a winter message keeps its winter time.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A time outside the FILETIME range, or one that the offset carries outside it, has no
  // local time: a stored time may hold any 64-bit number.
  uint64_t ticks = FileTimeTicks(*fileTime);
  if (ticks > kMaxFileTimeTicks) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t offset = static_cast<int64_t>(UtcOffsetAt(TicksToUnixSeconds(ticks))) *
                   static_cast<int64_t>(kTicksPerSecond);
  if ((offset < 0 && ticks < static_cast<uint64_t>(-offset)) ||
      (offset > 0 && kMaxFileTimeTicks - ticks < static_cast<uint64_t>(offset))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = TicksToFileTime(ticks + static_cast<uint64_t>(offset));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  SYSTEMTIME local;
  if (fileTime == nullptr || !FileTimeToSystemTime(localFileTime, &local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RefreshTimeZone();
  struct tm fields = {};
  fields.tm_year = local.wYear - 1900;
  fields.tm_mon = local.wMonth - 1;
  fields.tm_mday = local.wDay;
  fields.tm_hour = local.wHour;
  fields.tm_min = local.wMinute;
  fields.tm_sec = local.wSecond;
  // Minus one lets mktime decide whether summer time applies on that date. For an hour that occurs
  // twice when clocks go back, the choice is the library's.
  fields.tm_isdst = -1;
  time_t utc = mktime(&fields);
  // mktime works in whole seconds, so the part below a second is taken from the input ticks and
  // added back in full.
  uint64_t fraction = FileTimeTicks(*localFileTime) % kTicksPerSecond;
  int64_t ticks = static_cast<int64_t>(utc) * static_cast<int64_t>(kTicksPerSecond) +
                  static_cast<int64_t>(kUnixEpochTicks) + static_cast<int64_t>(fraction);
  // East of UTC, a local time early on 1601-01-01 lies before the first file time.
  if (ticks < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = TicksToFileTime(static_cast<uint64_t>(ticks));
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                     const SYSTEMTIME* universalTime, SYSTEMTIME* localTime) {
  FILETIME utc, local;
  // Only null, the current zone, is supported; the conversion then runs through file times and
  // stops at the first step that fails, whose error stands.
  if (timeZone != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SystemTimeToFileTime(universalTime, &utc) && FileTimeToLocalFileTime(&utc, &local) &&
         FileTimeToSystemTime(&local, localTime);
}
