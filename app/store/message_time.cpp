/*
 * Turns a UTC file time into the short time or date text of a message, by two routes. The free
 * functions convert each value by itself and let the locale functions write the text.
 * CMessageTimeFormatter adds a remembered zone offset and writes the eight characters itself, with
 * FormatLocal as its fallback. Its FormatFileTime first drops stale offsets, then sends the
 * message time and the clock through ToLocal, which fills the caches as it goes. The caches have
 * no lock, so one formatter serves one thread at a time.
 */
#include "app/store/message_time.h"

#include <cstdlib>

#include "app/store/mapi_util.h"
#include "platform/sys/filetime.h"
#include "platform/sys/systime.h"

namespace {

// The default locale, as the phone's inbox names it.
constexpr LCID MESSAGE_TIME_LOCALE = 0x0800;
constexpr int MESSAGE_TIME_CHARS = 256;

constexpr uint64_t TICKS_PER_HOUR = 3600 * kTicksPerSecond;
constexpr uint64_t TICKS_PER_DAY = 24 * TICKS_PER_HOUR;

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

bool FormatLocal(const SYSTEMTIME& stLocal, const SYSTEMTIME& stNow, std::wstring& strText) {
  WCHAR buffer[MESSAGE_TIME_CHARS] = {0};
  // Today's messages show the time of day in 24 hours whatever the locale prefers.
  int nChars = SameDay(stLocal, stNow)
                   ? GetTimeFormatW(MESSAGE_TIME_LOCALE, TIME_FORCE24HOURFORMAT, &stLocal,
                                    L"hh:mm:ss", buffer, MESSAGE_TIME_CHARS)
                   : GetDateFormatW(MESSAGE_TIME_LOCALE, 0, &stLocal, L"yy/MM/dd", buffer,
                                    MESSAGE_TIME_CHARS);
  // A format call that fails returns 0, which gives an empty text and not a false answer.
  strText = nChars > 0 ? buffer : L"";
  return true;
}

// Writes exactly two characters, 7 as "07". Higher digits are dropped, and no terminating zero is
// added.
void PutTwoDigits(wchar_t* p, unsigned value) {
  p[0] = static_cast<wchar_t>(L'0' + value / 10 % 10);
  p[1] = static_cast<wchar_t>(L'0' + value % 10);
}

}  // namespace

bool FormatMessageTime(IMAPIProp* pMessage, ULONG ulPropTag, std::wstring& strText) {
  CMapiBuffer props;
  // ulPropTag must name a time property: Value.ft is read without a look at the type that came
  // back.
  if (FAILED(ReadSingleProp(pMessage, ulPropTag, props))) return false;
  return FormatMessageFileTime(props.Get()[0].Value.ft, strText);
}

bool FormatMessageFileTime(const FILETIME& ftUtc, std::wstring& strText) {
  FILETIME ftLocal = {};
  SYSTEMTIME stLocal = {};
  if (!FileTimeToLocalFileTime(&ftUtc, &ftLocal) || !FileTimeToSystemTime(&ftLocal, &stLocal))
    return false;
  SYSTEMTIME stNow = {};
  GetLocalTime(&stNow);
  return FormatLocal(stLocal, stNow, strText);
}

bool CMessageTimeFormatter::Format(IMAPIProp* pMessage, ULONG ulPropTag, std::wstring& strText) {
  CMapiBuffer props;
  if (FAILED(ReadSingleProp(pMessage, ulPropTag, props))) return false;
  return FormatFileTime(props.Get()[0].Value.ft, strText);
}

bool CMessageTimeFormatter::FormatFileTime(const FILETIME& ftUtc, std::wstring& strText) {
  uint64_t local = 0, nowLocal = 0;
  FILETIME ftNow = {};
  GetSystemTimeAsFileTime(&ftNow);
  // Comes before both ToLocal calls, so that the message and the clock are converted under the
  // same zone setting.
  ForgetWhenStale(FileTimeTicks(ftNow));
  if (!ToLocal(FileTimeTicks(ftUtc), &local, nullptr, nullptr)) return false;
  FILETIME ftLocal = TicksToFileTime(local);
  SYSTEMTIME stLocal = {};
  if (!FileTimeToSystemTime(&ftLocal, &stLocal)) return false;
  bool bNow = ToLocal(FileTimeTicks(ftNow), &nowLocal, &m_nowDay, &m_nowHour);
  // Years of four digits are written here; anything else takes the general formatting.
  if (!bNow || stLocal.wYear > 9999) {
    SYSTEMTIME stNow = {};
    GetLocalTime(&stNow);
    return FormatLocal(stLocal, stNow, strText);
  }
  wchar_t text[8];
  // Both counts start at midnight on 1 January 1601, so the quotient steps up at each local
  // midnight and equal quotients mean the same date.
  if (local / TICKS_PER_DAY == nowLocal / TICKS_PER_DAY) {
    PutTwoDigits(text, stLocal.wHour);
    PutTwoDigits(text + 3, stLocal.wMinute);
    PutTwoDigits(text + 6, stLocal.wSecond);
    text[2] = text[5] = L':';
  } else {
    PutTwoDigits(text, stLocal.wYear % 100);
    PutTwoDigits(text + 3, stLocal.wMonth);
    PutTwoDigits(text + 6, stLocal.wDay);
    text[2] = text[5] = L'/';
  }
  // The length is given because text holds no terminating zero.
  strText.assign(text, 8);
  return true;
}

void CMessageTimeFormatter::ForgetWhenStale(uint64_t nowTicks) {
  const char* zone = std::getenv("TZ");
  // The flag beside the string tells an unset TZ from one that is set but empty.
  bool bStale = !m_bFilled || m_bHadZone != (zone != nullptr) ||
                (zone != nullptr && m_strZone != zone) || nowTicks < m_nFilledTicks ||
                nowTicks - m_nFilledTicks >= kTicksPerSecond;
  if (!bStale) return;
  for (ZoneOffset& day : m_days) day = ZoneOffset();
  for (ZoneOffset& hour : m_hours) hour = ZoneOffset();
  m_nowDay = m_nowHour = ZoneOffset();
  m_bHadZone = zone != nullptr;
  m_strZone = zone != nullptr ? zone : "";
  m_bFilled = true;
  m_nFilledTicks = nowTicks;
}

namespace {
// The zone's offset over a span of UTC ticks, when it is the same at its first and its last
// second (the zone's rules go by seconds).
bool UniformOffset(uint64_t first, uint64_t span, int64_t* pOffset) {
  // The start of the last second, not the last tick: for a day beginning at 00:00:00 this is
  // 23:59:59.
  uint64_t last = first + span - kTicksPerSecond;
  FILETIME ftFirst = TicksToFileTime(first), ftLast = TicksToFileTime(last), ftLocalFirst,
           ftLocalLast;
  if (!FileTimeToLocalFileTime(&ftFirst, &ftLocalFirst) ||
      !FileTimeToLocalFileTime(&ftLast, &ftLocalLast))
    return false;
  // When local time is behind UTC the unsigned difference wraps, and the cast makes it the
  // negative offset: one hour behind gives -36,000,000,000 ticks of 100 ns.
  int64_t offsetFirst = static_cast<int64_t>(FileTimeTicks(ftLocalFirst) - first);
  int64_t offsetLast = static_cast<int64_t>(FileTimeTicks(ftLocalLast) - last);
  *pOffset = offsetFirst;
  return offsetFirst == offsetLast;
}
}  // namespace

bool CMessageTimeFormatter::ToLocal(uint64_t utcTicks, uint64_t* pLocalTicks, ZoneOffset* pDay,
                                    ZoneOffset* pHour) {
  // Larger values do not fit a signed tick count, and FileTimeToSystemTime refuses them too.
  if (utcTicks > 0x7FFFFFFFFFFFFFFFull) return false;
  // A time 50.5 hours after the start of 1601 falls in hour 50 and day 2.
  int64_t nHour = static_cast<int64_t>(utcTicks / TICKS_PER_HOUR), nDay = nHour / 24;
  // Most days hold no change of offset: one look at both ends of the UTC day serves all its
  // messages. A day with a change is looked at hour by hour.
  ZoneOffset& day = pDay != nullptr ? *pDay : m_days[static_cast<uint64_t>(nDay) % CACHED_DAYS];
  // Days 16 apart share a place in m_days, so the key tells whose offset is held; the empty key -1
  // matches no day, as nDay is not negative. The key is also set for a day that is not uniform, so
  // that finding is remembered too.
  if (day.nKey != nDay) {
    day.nKey = nDay;
    day.bUniform = UniformOffset(static_cast<uint64_t>(nDay) * TICKS_PER_DAY, TICKS_PER_DAY,
                                 &day.nOffsetTicks);
  }
  const ZoneOffset* pUsed = &day;
  if (!day.bUniform) {
    ZoneOffset& hour =
        pHour != nullptr ? *pHour : m_hours[static_cast<uint64_t>(nHour) % CACHED_HOURS];
    if (hour.nKey != nHour) {
      hour.nKey = nHour;
      hour.bUniform = UniformOffset(static_cast<uint64_t>(nHour) * TICKS_PER_HOUR, TICKS_PER_HOUR,
                                    &hour.nOffsetTicks);
    }
    pUsed = &hour;
  }
  // Also reached when the conversion at either end of the hour failed, as UniformOffset answers
  // false for that as well.
  if (!pUsed->bUniform) {
    FILETIME ftUtc = TicksToFileTime(utcTicks), ftLocal;
    if (!FileTimeToLocalFileTime(&ftUtc, &ftLocal)) return false;
    *pLocalTicks = FileTimeTicks(ftLocal);
    return true;
  }
  int64_t nOffset = pUsed->nOffsetTicks;
  // With an offset of -5 hours, a time 3 hours after the start of 1601 would wrap to a huge
  // number, so it has no local time. For later times, adding the negative offset as unsigned comes
  // out as a plain subtraction.
  if (nOffset < 0 && utcTicks < static_cast<uint64_t>(-nOffset)) return false;
  *pLocalTicks = utcTicks + static_cast<uint64_t>(nOffset);
  return true;
}
