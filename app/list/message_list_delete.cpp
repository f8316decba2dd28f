// Delete mode's one-row delete: the message moves to Deleted Items after a question, or goes
// for good when it already is there. The row leaves through the store's notification.
#include "app/list/action_folder.h"
#include "app/list/message_list.h"
#include "app/resources/resource_ids.h"
#include "app/store/store_session.h"
#include "app/store/store_text.h"
#include "platform/win/shellui/msgbox.h"

HRESULT CMessageList::DeleteRow(int nRow) {
  MessageItem row;
  // What the question is about is copied before it is asked: while it is up a message may
  // arrive or a start request come, and the reload that follows replaces the rows and the
  // list's own folder. The answer then applies to this message in this folder, or to nothing
  // when it has gone.
  if (!GetRow(nRow, row)) return S_OK;
  const CEntryID messageID(row.cbEntryID(), row.lpEntryID());
  const CEntryID folderID = CurrentFolderID();
  const std::wstring strFolderName = m_strFolderName;
  CStoreSession session(m_strAccountName.c_str());
  const CEntryID deletedItems = session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
  const bool bForGood = !deletedItems.IsEmpty() && folderID.Equals(deletedItems);
  // Anything but Yes is a No, also a question ended by DismissConfirmation.
  if (bForGood) {
    if (Ask(Parent(), LoadStoreString(IDS_DELETE_ITEM_PERMANENTLY), strFolderName, MB_YESNO) !=
        IDYES)
      return S_OK;
  } else if (Ask(Parent(), LoadStoreString(IDS_DELETE_SELECTED_MESSAGE), m_strConfirmation,
                 MB_YESNO) != IDYES) {
    return S_OK;
  }
  CActionFolder folder(session, folderID);
  if (folder.Get() == nullptr) return MAPI_E_NOT_FOUND;
  HRESULT hr =
      bForGood ? folder.DeleteForGood({messageID}) : folder.MoveTo(messageID, session.GetFolder());
  TellRefusedChange(hr, strFolderName);
  return hr;
}
