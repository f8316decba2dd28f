// The list's time text of a message: the time of day for today, the date otherwise.
#pragma once

#include <string>

#include "platform/mapi/mapi.h"

// Reads the UTC file time ulPropTag of pMessage and formats it in local time: "hh:mm:ss"
// in 24 hours when it falls on today's date, else "yy/MM/dd". False (text untouched) when
// the property cannot be read.
bool FormatMessageTime(IMAPIProp* pMessage, ULONG ulPropTag, std::wstring& strText);
