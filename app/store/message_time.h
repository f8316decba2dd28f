// The list's time text of a message: the time of day for today, the date otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mapi/mapi.h"

// Reads the UTC file time ulPropTag of pMessage and formats it in local time: "hh:mm:ss"
// in 24 hours when it falls on today's date, else "yy/MM/dd". False (text untouched) when
// the property cannot be read.
bool FormatMessageTime(IMAPIProp* pMessage, ULONG ulPropTag, std::wstring& strText);
// The text of a UTC file time, converted on its own; false when it has no local time.
bool FormatMessageFileTime(const FILETIME& ftUtc, std::wstring& strText);

// The same texts for message after message. A local-time conversion per message costs the
// zone's rules each time; here the zone's offset is looked up once per UTC day, at both ends
// of the day, and taken for the whole day when the two agree (no change of offset falls
// inside it); a day with a change is looked up hour by hour the same way, and an hour with
// a change is converted message by message. What was looked up is forgotten when TZ
// changes and after a second, as the platform itself looks the zone up again at most once a
// second.
class CMessageTimeFormatter {
 public:
  bool Format(IMAPIProp* pMessage, ULONG ulPropTag, std::wstring& strText);
  // False (text untouched) when the time has no local time.
  bool FormatFileTime(const FILETIME& ftUtc, std::wstring& strText);

 private:
  // The zone's offset over one UTC day or hour, when it is the same throughout.
  struct ZoneOffset {
    int64_t nKey = -1;  // UTC days or hours since 1601; -1: empty
    bool bUniform = false;
    int64_t nOffsetTicks = 0;
  };
  static constexpr size_t CACHED_DAYS = 16;
  static constexpr size_t CACHED_HOURS = 64;

  // pDay and pHour: where the offsets are kept, or null for the shared caches.
  bool ToLocal(uint64_t utcTicks, uint64_t* pLocalTicks, ZoneOffset* pDay, ZoneOffset* pHour);
  // nowTicks: the wall clock, which also measures the second (going back forgets as well).
  void ForgetWhenStale(uint64_t nowTicks);

  ZoneOffset m_days[CACHED_DAYS];
  ZoneOffset m_hours[CACHED_HOURS];
  // The clock's own: messages of the day or hour that shares its place never push it out.
  ZoneOffset m_nowDay, m_nowHour;
  std::string m_strZone;
  bool m_bHadZone = false;
  bool m_bFilled = false;
  uint64_t m_nFilledTicks = 0;
};
