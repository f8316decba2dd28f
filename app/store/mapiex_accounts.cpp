// Listing the message stores, and a store's e-mail address.
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"
#include "app/store/store_select.h"

namespace {

// "Name <address>" gives "address". A value without "<" is taken as the address itself.
std::wstring AddressOfEmailValue(const std::wstring& strValue) {
  size_t nOpen = strValue.find(L'<');
  if (nOpen == std::wstring::npos) return strValue;
  size_t nFirst = nOpen + 1;
  size_t nEnd = strValue.size() - 1;  // the closing ">" is the last character
  if (nFirst >= nEnd) return std::wstring();
  return strValue.substr(nFirst, nEnd - nFirst);
}

}  // namespace

void CMAPIEX::GetStoreEmailAddress(std::wstring& strAddress) {
  CMapiBuffer props;
  if (m_pMsgStore == nullptr || FAILED(ReadSingleProp(m_pMsgStore, PR_EMAIL_ADDRESS_W, props)))
    return;
  strAddress = AddressOfEmailValue(PropText(props.Get()[0]));
}

bool CMAPIEX::EnumerateStores(const StoreVisitor& fnVisit) {
  IMAPITable* pTable = OpenStoresTable(m_pSession);
  if (pTable == nullptr) return false;
  bool bOutcome = false;
  for (;;) {
    CRowSet rows;
    if (FAILED(pTable->QueryRows(1, 0, rows.Receive())) || !rows.HasOneRow()) break;
    const SPropValue* pName = rows.Find(PR_DISPLAY_NAME_W);
    StoreListing store;
    if (pName != nullptr) store.strDisplayName = PropText(*pName);
    // A store without a name is not listed (an empty name would select any store).
    bOutcome = !store.strDisplayName.empty();
    if (!bOutcome) continue;
    if (const SPropValue* pEntryID = rows.Find(PR_ENTRYID)) {
      store.cbEntryID = pEntryID->Value.bin.cb;
      store.lpEntryID = pEntryID->Value.bin.lpb;
    }
    OpenStore(store.strDisplayName.c_str());
    CMapiFolder* pInbox = OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
    if (pInbox != nullptr) {
      GetContentsTable();
      store.nUnread = pInbox->GetUnreadCount();
    }
    fnVisit(store);
  }
  ReleaseInterface(pTable);
  return bOutcome;
}
