// GetTimeFormatW and GetDateFormatW for the one locale the platform knows: English names,
// "h:mm:ss tt" for times, "M/d/yyyy" short and "dddd, MMMM d, yyyy" long dates.
#include <string>

#include "platform/sys/error.h"
#include "platform/sys/systime.h"

namespace {

// Indexed by wDayOfWeek, so Sunday must stay at 0.
const wchar_t* const kDayNames[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                     L"Thursday", L"Friday", L"Saturday"};
// January sits at 0, so lookups use wMonth - 1.
const wchar_t* const kMonthNames[12] = {L"January",   L"February", L"March",    L"April",
                                        L"May",       L"June",     L"July",     L"August",
                                        L"September", L"October",  L"November", L"December"};

// Digits written here: std::to_wstring goes through the wide printf and its locale, which
// the inbox would pay for every message time it lists.
std::wstring Number(unsigned value, size_t minDigits) {
  // Filled from the lowest digit up and then read backwards; a 32-bit value needs ten places at
  // most. The do loop runs once even for 0, which gives "0". Padding only widens: Number(5, 2) is
  // "05", while Number(2024, 2) keeps its four digits.
  wchar_t digits[16];
  size_t n = 0;
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::wstring text(minDigits > n ? minDigits - n : 0, L'0');
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

// Walks a picture: literal text (quoted or not) goes to `literal`, each run of one picture
// letter to `field(letter, runLength)`.
template <typename Literal, typename Field>
void WalkPicture(const std::wstring& picture, const wchar_t* letters, Literal literal,
                 Field field) {
  size_t i = 0;
  while (i < picture.size()) {
    wchar_t c = picture[i];
    // This test must come before the one for a single quote, or the pair would open and close an
    // empty quoted text and write nothing.
    if (c == L'\'' && i + 1 < picture.size() && picture[i + 1] == L'\'') {
      literal(L'\'');  // '' outside quoted text is one quote
      i += 2;
      continue;
    }
    if (c == L'\'') {
      ++i;
      // Inside quotes picture letters lose their meaning. A quote that is not closed runs to the
      // end of the picture and is not an error.
      while (i < picture.size()) {
        if (picture[i] == L'\'' && i + 1 < picture.size() && picture[i + 1] == L'\'') {
          literal(L'\'');
          i += 2;
        } else if (picture[i] == L'\'') {
          ++i;
          break;
        } else {
          literal(picture[i++]);
        }
      }
      continue;
    }
    // Letters belonging to the other kind of picture are plain text here: an h in a date picture
    // is copied as it stands.
    if (std::wstring(letters).find(c) == std::wstring::npos) {
      literal(c);
      ++i;
      continue;
    }
    // The whole run makes one field, so "dddd" is a single call with 4 and not four calls with 1.
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    field(c, run);
    i += run;
  }
}

// Runs longer than two count as two. The caller must have checked the ranges of the time already.
std::wstring TimeField(wchar_t letter, size_t run, const SYSTEMTIME& t, bool force24) {
  size_t digits = run >= 2 ? 2 : 1;
  switch (letter) {
    case L'h':
      // Midnight and noon both show as 12; 13 becomes 1. With force24 the same letter shows 0 to
      // 23, so pictures need no rewriting for that flag.
      if (!force24) return Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, digits);
      return Number(t.wHour, digits);
    case L'H':
      return Number(t.wHour, digits);
    case L'm':
      return Number(t.wMinute, digits);
    case L's':
      return Number(t.wSecond, digits);
    default: {  // 't': the time marker
      std::wstring marker = t.wHour < 12 ? L"AM" : L"PM";
      return run >= 2 ? marker : marker.substr(0, 1);
    }
  }
}

// Hours are not dropped by any flag. Leaving out the minutes takes the seconds along.
bool IsDroppedTimeField(wchar_t letter, DWORD flags) {
  if (letter == L't') return (flags & TIME_NOTIMEMARKER) != 0;
  if (letter == L's') return (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
  if (letter == L'm') return (flags & TIME_NOMINUTESORSECONDS) != 0;
  return false;
}

// Builds the text field by field and counts the literals since the last field, so that a dropped
// field can take them back. "h:mm:ss tt" at 13:05:09 with TIME_NOSECONDS: after "1:05" the second
// colon is written, the seconds erase it, then " PM" follows and gives "1:05 PM".
std::wstring FormatTime(const std::wstring& picture, DWORD flags, const SYSTEMTIME& t) {
  std::wstring out;
  size_t pendingLiteral = 0;  // literal characters written since the last field
  bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
  WalkPicture(
      picture, L"hHmst",
      [&](wchar_t c) {
        out += c;
        ++pendingLiteral;
      },
      [&](wchar_t letter, size_t run) {
        if (IsDroppedTimeField(letter, flags)) {
          // The separator before a dropped field goes with it ("1:05 PM" -> "1:05").
          out.erase(out.size() - pendingLiteral);
        } else {
          out += TimeField(letter, run, t, force24);
        }
        // Reset after dropped fields too; otherwise the next erase would count characters already
        // gone and cut into the field before.
        pendingLiteral = 0;
      });
  return out;
}

// The month and weekday index the name tables unchecked, so they must be 1 to 12 and 0 to 6.
// GetDateFormatW sees to that by converting the date to a FILETIME and back first.
std::wstring DateField(wchar_t letter, size_t run, const SYSTEMTIME& d) {
  switch (letter) {
    case L'd':
      if (run <= 2) return Number(d.wDay, run);
      return run == 3 ? std::wstring(kDayNames[d.wDayOfWeek]).substr(0, 3)
                      : kDayNames[d.wDayOfWeek];
    case L'M':
      if (run <= 2) return Number(d.wMonth, run);
      return run == 3 ? std::wstring(kMonthNames[d.wMonth - 1]).substr(0, 3)
                      : kMonthNames[d.wMonth - 1];
    default:  // 'y'
      // The year 2005 gives "5" for y, "05" for yy and "2005" for longer runs.
      if (run == 1) return Number(d.wYear % 100, 1);
      if (run == 2) return Number(d.wYear % 100, 2);
      return Number(d.wYear, 4);
  }
}

std::wstring FormatDate(const std::wstring& picture, const SYSTEMTIME& d) {
  std::wstring out;
  WalkPicture(
      picture, L"dMy", [&](wchar_t c) { out += c; },
      [&](wchar_t letter, size_t run) { out += DateField(letter, run, d); });
  return out;
}

// Copies with the terminator; answers the count or 0 (too small).
int CopyOut(const std::wstring& text, LPWSTR buffer, int count) {
  // The terminator counts, so "1:05 PM" needs 8. The test for count 0 comes before any use of the
  // buffer, which may be null in that case.
  int needed = static_cast<int>(text.size()) + 1;
  if (count == 0) return needed;
  if (count < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return needed;
}

// Any other locale makes both public functions fail with ERROR_INVALID_PARAMETER; there is no
// falling back to English.
bool IsKnownLocale(LCID locale) {
  return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0x0409;
}

}  // namespace

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR buffer,
                   int count) {
  if (!IsKnownLocale(locale) || count < 0 || (count > 0 && buffer == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SYSTEMTIME t;
  if (time != nullptr) {
    t = *time;
  } else {
    GetLocalTime(&t);
  }
  // Only the time of day is checked, because no time field reads the date; a caller may leave the
  // date members unset.
  if (t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring text = FormatTime(picture != nullptr ? picture : L"h:mm:ss tt", flags, t);
  return CopyOut(text, buffer, count);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR buffer,
                   int count) {
  if (!IsKnownLocale(locale) || count < 0 || (count > 0 && buffer == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SYSTEMTIME d;
  // The caller's structure is copied and its time of day cleared, so that stray values there take
  // no part in the conversion below.
  if (date != nullptr) {
    d = *date;
    d.wHour = d.wMinute = d.wSecond = d.wMilliseconds = 0;
  } else {
    GetLocalTime(&d);
  }
  // Validating through the conversion also yields the right day of the week.
  FILETIME ft;
  if (!SystemTimeToFileTime(&d, &ft) || !FileTimeToSystemTime(&ft, &d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The flags matter only without a picture. DATE_LONGDATE wins if both are set, and no flag at
  // all means the short form.
  std::wstring defaultPicture = (flags & DATE_LONGDATE) != 0 ? L"dddd, MMMM d, yyyy" : L"M/d/yyyy";
  std::wstring text = FormatDate(picture != nullptr ? picture : defaultPicture, d);
  return CopyOut(text, buffer, count);
}
