// The account rows: one row per message store, as the account page and the account
// dropdown show them.
#pragma once

#include <vector>

#include "app/list/message_item.h"

class CMAPIEX;

// Appends one account row per named store of mapi's session, in the stores table's order: the
// store's name, its title ("Messages" for "SMS", "Outlook E-mail" for "ActiveSync", else the
// name), an e-mail store's address as the second line, the inbox's unread count and a copy of
// the store's entry identifier. The outcome of the last store row read (false for none); the
// last listed store and its inbox stay open on mapi.
bool EnumerateAccounts(CMAPIEX& mapi, std::vector<MessageItem>& accounts);
