#include "app/store/message_time.h"

#include "app/store/mapi_util.h"
#include "platform/sys/systime.h"

namespace {

// The default locale, as the phone's inbox names it.
constexpr LCID MESSAGE_TIME_LOCALE = 0x0800;
constexpr int MESSAGE_TIME_CHARS = 256;

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

}  // namespace

bool FormatMessageTime(IMAPIProp* pMessage, ULONG ulPropTag, std::wstring& strText) {
  CMapiBuffer props;
  if (FAILED(ReadSingleProp(pMessage, ulPropTag, props))) return false;
  FILETIME ftLocal = {};
  SYSTEMTIME stLocal = {};
  if (!FileTimeToLocalFileTime(&props.Get()[0].Value.ft, &ftLocal) ||
      !FileTimeToSystemTime(&ftLocal, &stLocal))
    return false;
  SYSTEMTIME stNow = {};
  GetLocalTime(&stNow);

  WCHAR buffer[MESSAGE_TIME_CHARS] = {0};
  // Today's messages show the time of day in 24 hours whatever the locale prefers.
  int nChars = SameDay(stLocal, stNow)
                   ? GetTimeFormatW(MESSAGE_TIME_LOCALE, TIME_FORCE24HOURFORMAT, &stLocal,
                                    L"hh:mm:ss", buffer, MESSAGE_TIME_CHARS)
                   : GetDateFormatW(MESSAGE_TIME_LOCALE, 0, &stLocal, L"yy/MM/dd", buffer,
                                    MESSAGE_TIME_CHARS);
  strText = nChars > 0 ? buffer : L"";
  return true;
}
