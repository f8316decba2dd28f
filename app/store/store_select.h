// Finding a message store in the session's stores table, shared by CMAPIEX and
// CStoreSession.
#pragma once

#include "platform/mapi/mapi.h"

// With a name: the store whose display name equals it, or else the first (in table order)
// whose display name contains it (case-sensitive). Without a name (null): the default
// store. When one matches, rpMsgStore is released and the matching store opened into it;
// when none matches, rpMsgStore is left as it was. True when a store was opened.
bool SelectMsgStore(IMAPISession* pSession, LPCWSTR szAccountName, IMsgStore*& rpMsgStore);

// The session's stores table with the columns display name, entry identifier and
// default-store flag, or null.
IMAPITable* OpenStoresTable(IMAPISession* pSession);
