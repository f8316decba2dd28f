// Delete mode's one-row delete: the message moves to Deleted Items after a question, or goes
// for good when it already is there. The row leaves through the store's notification.
#include "app/list/message_list.h"
#include "app/resources/resource_ids.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/store_session.h"
#include "app/store/store_text.h"
#include "platform/win/shellui/msgbox.h"

HRESULT CMessageList::DeleteRow(int nRow) {
  MessageItem row;
  // Copied before the question: the rows may change while it is up.
  if (!GetRow(nRow, row)) return S_OK;
  CStoreSession session(m_strAccountName.c_str());
  CEntryID deletedItems = session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
  SBinary entry = AsBinary(row.cbEntryID(), row.lpEntryID());
  ENTRYLIST list = {1, &entry};
  CMapiFolder* pCurrent = m_mapi.GetCurrentFolder();
  IMAPIFolder* pFolder = pCurrent != nullptr ? pCurrent->GetFolder() : nullptr;
  CEntryID current = CurrentFolderID();
  if (!deletedItems.IsEmpty() && current.Equals(deletedItems)) {
    if (Ask(Parent(), LoadStoreString(IDS_DELETE_ITEM_PERMANENTLY), m_strFolderName, MB_YESNO) !=
        IDYES)
      return S_OK;
    if (pFolder == nullptr) return E_FAIL;
    return pFolder->DeleteMessages(&list, 0, nullptr, 0);
  }
  // Anything but Yes is a No, also a question ended by DismissConfirmation.
  if (Ask(Parent(), LoadStoreString(IDS_DELETE_SELECTED_MESSAGE), m_strConfirmation, MB_YESNO) !=
      IDYES)
    return S_OK;
  if (pFolder == nullptr || session.GetFolder() == nullptr) return E_FAIL;
  return pFolder->CopyMessages(&list, nullptr, session.GetFolder(), 0, nullptr, MESSAGE_MOVE);
}
