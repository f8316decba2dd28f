// The time texts of the list made message after message must be the texts of each time
// converted on its own, across midnight, changes to and from summer time, zones whose offset
// is not whole hours and changes of zone.
#include "app/store/message_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/sys/filetime.h"
#include "platform/sys/systime.h"
#include "tests/support/store_test_support.h"

namespace {

class MessageTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    m_bHadTz = tz != nullptr;
    if (tz != nullptr) m_strOldTz = tz;
  }
  void TearDown() override {
    if (m_bHadTz)
      setenv("TZ", m_strOldTz.c_str(), 1);
    else
      unsetenv("TZ");
    PlatformSetFixedWallTime(nullptr);
  }
  static void SetZone(const char* tz) { setenv("TZ", tz, 1); }
  static void SetNowUtc(const FILETIME& now) { PlatformSetFixedWallTime(&now); }

  std::string m_strOldTz;
  bool m_bHadTz = false;
};

TEST_F(MessageTimeTest, TextsMatchTheTimeConvertedOnItsOwn) {
  const struct {
    const char* tz;
    FILETIME from;  // UTC; three days from here are walked
  } zones[] = {
      {"UTC0", UtcFileTime(2026, 12, 21, 0, 0, 0)},
      // Summer time begins and ends at 01:00 UTC.
      {"CET-1CEST,M3.5.0,M10.5.0/3", UtcFileTime(2026, 3, 28, 0, 0, 0)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", UtcFileTime(2026, 10, 24, 0, 0, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", UtcFileTime(2026, 3, 7, 0, 0, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", UtcFileTime(2026, 10, 31, 0, 0, 0)},
      // Half an hour of summer time, changed at half past the UTC hour.
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", UtcFileTime(2026, 4, 3, 0, 0, 0)},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", UtcFileTime(2026, 10, 2, 0, 0, 0)},
      // A change at an odd second of the hour.
      {"<+0545>-5:45:17<+0645>-6:45:17,M6.1.0/0:00:05,M9.1.0", UtcFileTime(2026, 6, 6, 0, 0, 0)},
      {"<+0545>-5:45", UtcFileTime(2026, 12, 21, 0, 0, 0)},
  };
  CMessageTimeFormatter formatter;  // one for all: a change of zone must not leave old hours
  for (const auto& zone : zones) {
    SetZone(zone.tz);
    uint64_t from = FileTimeTicks(zone.from);
    // "Now" before, inside and after the walked days, so that today falls on each side.
    const uint64_t nowOffsets[] = {0, 30 * 3600, 47 * 3600 + 59 * 60 + 59, 200 * 3600};
    for (uint64_t nowOffset : nowOffsets) {
      SetNowUtc(TicksToFileTime(from + nowOffset * kTicksPerSecond));
      // Every 7 min 13 s over three days, and each second around each UTC hour's turn.
      for (uint64_t s = 0; s < 72 * 3600; s += 433) {
        for (uint64_t t : {s, s - s % 3600, s - s % 3600 + 1799, s - s % 3600 + 3599}) {
          FILETIME utc = TicksToFileTime(from + t * kTicksPerSecond + 1234567);
          std::wstring expected, actual;
          ASSERT_TRUE(FormatMessageFileTime(utc, expected));
          ASSERT_TRUE(formatter.FormatFileTime(utc, actual));
          ASSERT_EQ(actual, expected) << zone.tz << " at +" << t << " s, now +" << nowOffset;
        }
      }
    }
  }
}

TEST_F(MessageTimeTest, TodayGoesByTheLocalDayAcrossSummerTime) {
  const struct {
    const char* tz;
    FILETIME delivered;  // UTC
    FILETIME now;        // UTC
    const wchar_t* text;
  } cases[] = {
      // 00:59:59 UTC is 01:59:59 winter time, 01:00:00 UTC already 03:00:00 summer time.
      {"CET-1CEST,M3.5.0,M10.5.0/3", UtcFileTime(2026, 3, 29, 0, 59, 59),
       UtcFileTime(2026, 3, 29, 12, 0, 0), L"01:59:59"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", UtcFileTime(2026, 3, 29, 1, 0, 0),
       UtcFileTime(2026, 3, 29, 12, 0, 0), L"03:00:00"},
      // 22:30 UTC on the last summer day is 00:30 local of the next day.
      {"CET-1CEST,M3.5.0,M10.5.0/3", UtcFileTime(2026, 10, 24, 22, 30, 0),
       UtcFileTime(2026, 10, 25, 8, 0, 0), L"00:30:00"},
      // The same time seen from the day before is a date.
      {"CET-1CEST,M3.5.0,M10.5.0/3", UtcFileTime(2026, 10, 24, 22, 30, 0),
       UtcFileTime(2026, 10, 24, 21, 59, 59), L"26/10/25"},
      {"EST5EDT,M3.2.0,M11.1.0", UtcFileTime(2026, 11, 1, 5, 30, 0),
       UtcFileTime(2026, 11, 1, 20, 0, 0), L"01:30:00"},
      {"EST5EDT,M3.2.0,M11.1.0", UtcFileTime(2026, 11, 1, 6, 30, 0),
       UtcFileTime(2026, 11, 1, 20, 0, 0), L"01:30:00"},
  };
  CMessageTimeFormatter formatter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetZone(c.tz);
    SetNowUtc(c.now);
    std::wstring text;
    ASSERT_TRUE(formatter.FormatFileTime(c.delivered, text));
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
