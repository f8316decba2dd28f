/*
 * Checks the platform's Windows-style time calls against dates, tick counts and formatted texts
 * worked out beforehand. A broken-down SYSTEMTIME goes to FILETIME ticks of 100 nanoseconds and
 * back, through the local zone, and into time and date pictures. The helpers build inputs and turn
 * results into values that compare directly. Tests that depend on the zone or on a fixed wall
 * clock share process-wide state, so they use the fixture, which resets both; the tick count test
 * installs a backend of its own and removes it at the end.
 */
#include "platform/sys/systime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/headless.h"
#include "platform/sys/error.h"
#include "platform/sys/filetime.h"

namespace {

// Stores the numbers unchecked, so the refusal tests can build impossible dates such as month 13.
// The day of the week stays 0 whatever the date is.
SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
// undefined.
uint64_t Ticks(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// EXPECT rather than ASSERT: a fatal assertion returns without a value and compiles only in a
// function returning void.
FILETIME ToFileTime(const SYSTEMTIME& st) {
  FILETIME ft = {};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return ft;
}

// The formatter's count includes the terminating null, so the text is one character shorter: 9 for
// "14:05:09". A result of 0 is reported as a failure and gives an empty string instead of a length
// of -1.
std::wstring Time(DWORD flags, const SYSTEMTIME& st, const wchar_t* picture) {
  wchar_t buffer[64];
  int n = GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, flags, &st, picture, buffer, 64);
  EXPECT_GT(n, 0);
  return n > 0 ? std::wstring(buffer, n - 1) : L"";
}

std::wstring Date(DWORD flags, const SYSTEMTIME& st, const wchar_t* picture) {
  wchar_t buffer[64];
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, buffer, 64);
  EXPECT_GT(n, 0);
  return n > 0 ? std::wstring(buffer, n - 1) : L"";
}

// The TZ variable and the fixed wall time belong to the whole process; without the reset in
// TearDown they would leak into whichever test runs next.
class ZoneTest : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    // The C library takes up the changed TZ here; setenv alone need not affect later local time
    // conversions.
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
    PlatformSetFixedWallTime(nullptr);
  }
};

}  // namespace

// The ticks count from 1601: 1970 lies 11,644,473,600 seconds later, times 10,000,000 ticks a
// second. In the 2000 case the 999 milliseconds are the final 9,990,000 ticks. Days of the week
// count from Sunday as 0, so 1601 began on a Monday.
TEST(FileTimeTest, KnownDatesConvertBothWays) {
  struct Case {
    SYSTEMTIME st;
    uint64_t ticks;
    int dayOfWeek;
  } cases[] = {
      {Make(1601, 1, 1), 0, 1},
      {Make(1970, 1, 1), 116444736000000000ull, 4},
      {Make(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ull, 2},
      {Make(2008, 10, 21, 14, 5, 9), 128690715090000000ull, 2},
  };
  for (const Case& c : cases) {
    FILETIME ft = ToFileTime(c.st);
    EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
    SYSTEMTIME back = {};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    // Make left the input's day at 0, so the expected one can only come from the conversion back.
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
  }
}

// In turn: February 29 outside a leap year, month 13, April 31, the day before the 1601 epoch,
// hour 24 and minute 60.
TEST(FileTimeTest, InvalidValuesAreRefused) {
  FILETIME ft = {};
  SYSTEMTIME bad[] = {Make(2009, 2, 29),  Make(2008, 13, 1),    Make(2008, 4, 31),
                      Make(1600, 12, 31), Make(2008, 1, 1, 24), Make(2008, 1, 1, 0, 60)};
  for (const SYSTEMTIME& st : bad) EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wMonth;
  // With the top bit set the 64-bit value is 2^63 or more, past the last FILETIME that converts.
  ft.dwHighDateTime = 0x80000000u;
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
}

TEST_F(ZoneTest, LocalTimeUsesTheOffsetOfTheMomentItself) {
  // POSIX zone strings count the offset westward, so CET-1 is an hour ahead of UTC. Summer time
  // runs from the last Sunday of March to the last Sunday of October: noon UTC is 13 in January
  // and 14 in July, whatever the season is when the test runs.
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    SYSTEMTIME utc;
    int localHour;
  } cases[] = {{Make(2008, 1, 15, 12), 13}, {Make(2008, 7, 15, 12), 14}};
  for (const Case& c : cases) {
    FILETIME utc = ToFileTime(c.utc), local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(st.wHour, c.localHour);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(utc));
  }
}

TEST_F(ZoneTest, FixedWallTimeDrivesSystemAndLocalTime) {
  // December is outside this zone's summer time, so local time is five hours behind UTC: 20:04
  // becomes 15:04.
  SetZone("EST5EDT,M3.2.0,M11.1.0");
  FILETIME fixed = ToFileTime(Make(2026, 12, 22, 20, 4, 5, 250));
  PlatformSetFixedWallTime(&fixed);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(Ticks(now), Ticks(fixed));
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wHour, 20);
  EXPECT_EQ(local.wHour, 15);
  EXPECT_EQ(local.wMinute, 4);
  EXPECT_EQ(local.wMilliseconds, 250);
  // Today's message time: 24 hours even for a locale that shows 12, whatever the clock says.
  wchar_t text[256];
  ASSERT_EQ(
      GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, TIME_FORCE24HOURFORMAT, &local, L"hh:mm:ss", text, 256),
      9);
  EXPECT_STREQ(text, L"15:04:05");
  // A null time means the current local time, here the fixed one. The result of 12 is eleven
  // characters and the null.
  EXPECT_EQ(GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, nullptr, L"hh:mm:ss tt", text, 256), 12);
  EXPECT_STREQ(text, L"03:04:05 PM");
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, nullptr, L"yy/MM/dd", text, 256), 9);
  EXPECT_STREQ(text, L"26/12/22");
}

// A stored time may hold any 64-bit number: the conversions answer every one of them without
// an overflow, and refuse what is no FILETIME, or what the zone's offset carries out of range.
TEST_F(ZoneTest, ExtremeTimesConvertWithoutOverflow) {
  // Expected seconds are the ticks divided by 10,000,000, less 11,644,473,600, rounded down: one
  // tick before 1970 gives -1, not 0. Stored values with the top bit set count as large unsigned
  // numbers, so 0xFFFFFFFFFFFFFFFF lies far in the future and not just before 1601.
  struct Case {
    uint64_t ticks;
    time_t seconds;
  } seconds[] = {
      {0, -11644473600},
      {kUnixEpochTicks - 1, -1},
      {kUnixEpochTicks, 0},
      {kUnixEpochTicks + kTicksPerSecond - 1, 0},
      {0x7FFFFFFFFFFFFFFFull, 910692730085},
      {0x8000000000000000ull, 910692730085},   // INT64_MIN as stored
      {0xFFFFFFFFFFFFFFFFull, 1833029933770},  // -1 as stored
  };
  for (const Case& c : seconds) EXPECT_EQ(TicksToUnixSeconds(c.ticks), c.seconds) << c.ticks;
  EXPECT_EQ(TicksToLocalText(0x8000000000000000ull), "");
  EXPECT_EQ(TicksToLocalText(0xFFFFFFFFFFFFFFFFull), "");
  EXPECT_EQ(TicksToLocalText(kUnixEpochTicks).substr(0, 4), "1970");

  SetZone("CET-1");  // an hour ahead the whole year
  // The row 3,600 seconds below the maximum lands exactly on 0x7FFFFFFFFFFFFFFF once the hour is
  // added, the last value that still converts.
  struct Local {
    uint64_t ticks;
    bool converts;
  } locals[] = {
      {0x7FFFFFFFFFFFFFFFull, false},  // an hour ahead lies past the range
      {0x8000000000000000ull, false},
      {0xFFFFFFFFFFFFFFFFull, false},
      {0x7FFFFFFFFFFFFFFFull - 3600 * kTicksPerSecond, true},
      {0, true},
  };
  for (const Local& c : locals) {
    FILETIME utc = TicksToFileTime(c.ticks), local = {};
    EXPECT_EQ(FileTimeToLocalFileTime(&utc, &local), c.converts ? TRUE : FALSE) << c.ticks;
    if (c.converts) {
      EXPECT_EQ(Ticks(local), c.ticks + 3600 * kTicksPerSecond) << c.ticks;
    }
  }
  SetZone("EST5");
  FILETIME first = TicksToFileTime(0), local;
  EXPECT_FALSE(FileTimeToLocalFileTime(&first, &local));  // five hours before the range
}

// Lowercase h follows the 12-hour clock unless the 24-hour flag is set, so midnight is 12 and 14
// is 02; uppercase H ignores the flag. Quoted text is copied and a doubled quote gives one quote.
// Dropping seconds or minutes also drops the separator before them, and a null picture takes the
// locale's own.
TEST(TimeFormatTest, Pictures) {
  SYSTEMTIME morning = Make(2008, 10, 21, 0, 5, 9);
  SYSTEMTIME afternoon = Make(2008, 10, 21, 14, 5, 9);
  EXPECT_EQ(Time(TIME_FORCE24HOURFORMAT, afternoon, L"hh:mm:ss"), L"14:05:09");
  EXPECT_EQ(Time(TIME_FORCE24HOURFORMAT, morning, L"hh:mm:ss"), L"00:05:09");
  EXPECT_EQ(Time(0, afternoon, L"hh:mm:ss"), L"02:05:09");
  EXPECT_EQ(Time(0, morning, L"h:mm tt"), L"12:05 AM");
  EXPECT_EQ(Time(0, afternoon, L"H:m:s t"), L"14:5:9 P");
  EXPECT_EQ(Time(0, afternoon, L"'at' HH'h'mm ''"), L"at 14h05 '");
  EXPECT_EQ(Time(0, afternoon, nullptr), L"2:05:09 PM");
  EXPECT_EQ(Time(TIME_NOTIMEMARKER, afternoon, nullptr), L"2:05:09");
  EXPECT_EQ(Time(TIME_NOSECONDS, afternoon, L"HH:mm:ss"), L"14:05");
  EXPECT_EQ(Time(TIME_NOMINUTESORSECONDS, afternoon, L"HH:mm:ss"), L"14");
}

// A single y gives the year without a leading zero, 9 for 2009, where yy gives 09. With a null
// picture the flag picks the locale's short or long form.
TEST(DateFormatTest, Pictures) {
  SYSTEMTIME date = Make(2008, 10, 21, 14, 5, 9);
  date.wDayOfWeek = 6;  // wrong on purpose: the formatter works out the day itself
  EXPECT_EQ(Date(0, date, L"yy/MM/dd"), L"08/10/21");
  EXPECT_EQ(Date(0, Make(2009, 3, 4), L"yy/MM/dd"), L"09/03/04");
  EXPECT_EQ(Date(0, Make(2009, 3, 4), L"y/M/d"), L"9/3/4");
  EXPECT_EQ(Date(0, date, L"dddd, MMMM d, yyyy"), L"Tuesday, October 21, 2008");
  EXPECT_EQ(Date(0, date, L"ddd dd MMM"), L"Tue 21 Oct");
  EXPECT_EQ(Date(DATE_SHORTDATE, date, nullptr), L"10/21/2008");
  EXPECT_EQ(Date(DATE_LONGDATE, date, nullptr), L"Tuesday, October 21, 2008");
}

TEST(TimeFormatTest, BufferSizes) {
  SYSTEMTIME t = Make(2008, 10, 21, 14, 5, 9);
  wchar_t buffer[9];
  // A size of 0 only asks for the room needed: eight characters and the null.
  EXPECT_EQ(GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, L"HH:mm:ss", nullptr, 0), 9);
  EXPECT_EQ(GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, L"HH:mm:ss", buffer, 9), 9);
  // Cleared first, so an error code left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, L"HH:mm:ss", buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, L"yy/MM/dd", buffer, 8), 0);
  SYSTEMTIME bad = Make(2008, 2, 30);
  // The buffer is large enough here, so the 0 comes from February 30 alone.
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &bad, L"yy/MM/dd", buffer, 9), 0);
}

TEST(TickCountTest, FollowsTheVirtualClock) {
  SetBackend(std::make_unique<HeadlessBackend>(240, 400, false));
  HeadlessBackend* headless = GetHeadlessBackend();
  ASSERT_NE(headless, nullptr);
  DWORD before = GetTickCount();
  // Moves the virtual clock without sleeping, so the difference is exact. DWORD subtraction also
  // stays right if the counter wraps between the two readings.
  headless->AdvanceClock(1234);
  EXPECT_EQ(GetTickCount() - before, 1234u);
  SetBackend(nullptr);
}
