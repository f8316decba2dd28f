// Listing the message stores as account rows.
#include "app/resources/resource_ids.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"
#include "app/store/store_select.h"
#include "app/store/store_text.h"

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

bool CMAPIEX::AddAccountRow(const std::wstring& strDisplayName, const SPropValue* pEntryID,
                            std::vector<MessageItem>& accounts) {
  if (strDisplayName.empty()) return false;
  MessageItem item;
  item.strName = strDisplayName;
  item.strTitle = strDisplayName;
  OpenStore(strDisplayName.c_str());
  CMapiFolder* pInbox = OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  if (pInbox != nullptr) {
    GetContentsTable();
    item.nCount = pInbox->GetUnreadCount();
  }
  if (strDisplayName == L"ActiveSync") {
    item.strTitle = LoadStoreString(IDS_OUTLOOK_EMAIL);
  } else if (strDisplayName == L"SMS") {
    item.strTitle = LoadStoreString(IDS_MESSAGES);
  } else {
    GetStoreEmailAddress(item.strDetail);
  }
  if (pEntryID != nullptr) item.SetEntryID(pEntryID->Value.bin.cb, pEntryID->Value.bin.lpb);
  accounts.push_back(std::move(item));
  return true;
}

bool CMAPIEX::EnumerateAccounts(std::vector<MessageItem>& accounts) {
  IMAPITable* pTable = OpenStoresTable(m_pSession);
  if (pTable == nullptr) return false;
  bool bOutcome = false;
  for (;;) {
    CRowSet rows;
    if (FAILED(pTable->QueryRows(1, 0, rows.Receive())) || !rows.HasOneRow()) break;
    const SPropValue* pName = rows.Find(PR_DISPLAY_NAME_W);
    std::wstring strName = pName != nullptr ? PropText(*pName) : std::wstring();
    bOutcome = AddAccountRow(strName, rows.Find(PR_ENTRYID), accounts);
  }
  ReleaseInterface(pTable);
  return bOutcome;
}
