/*
 * Builds the account rows inside the store enumeration's callback, so that a row is filled while
 * its store is the open one on mapi.
 */
#include "app/list/account_rows.h"

#include "app/resources/resource_ids.h"
#include "app/store/mapiex.h"
#include "app/store/store_text.h"

bool EnumerateAccounts(CMAPIEX& mapi, std::vector<MessageItem>& accounts) {
  return mapi.EnumerateStores([&](const StoreListing& store) {
    MessageItem item;
    // Stays the raw store name even where the title is replaced, because AccountIconName compares
    // it.
    item.strName = store.strDisplayName;
    item.strTitle = store.strDisplayName;
    item.nCount = store.nUnread;
    if (store.strDisplayName == L"ActiveSync") {
      item.strTitle = LoadStoreString(IDS_OUTLOOK_EMAIL);
    } else if (store.strDisplayName == L"SMS") {
      item.strTitle = LoadStoreString(IDS_MESSAGES);
    } else {
      mapi.GetStoreEmailAddress(item.strDetail);  // of the store just opened
    }
    item.SetEntryID(store.cbEntryID, store.lpEntryID);
    accounts.push_back(std::move(item));
  });
}
