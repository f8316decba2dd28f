// The manage mode's menu: enabling its items, and creating, renaming and deleting folders.
#include <cwctype>

#include "app/controls/folder_dialog.h"
#include "app/controls/folder_dialog_rows.h"
#include "app/controls/folder_name_dialog.h"
#include "app/list/inbox_context.h"
#include "app/resources/menus.h"
#include "app/resources/resource_ids.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/store_session.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/msgbox.h"

namespace {

// Deleting a folder already in Deleted Items: messages and subfolders go too.
constexpr ULONG DELETE_FOLDER_FLAGS = DEL_MESSAGES | DEL_FOLDERS;

// Texts of the string table go through buffers of 260 characters.
std::wstring LoadText(HINSTANCE hInstance, UINT nId) {
  WCHAR szText[MAX_PATH] = {0};
  if (LoadStringW(hInstance, nId, szText, MAX_PATH) <= 0) return std::wstring();
  return szText;
}

bool OnlySpaces(const std::wstring& strText) {
  for (wchar_t ch : strText)
    if (!std::iswspace(static_cast<wint_t>(ch))) return false;
  return true;
}

// The folder that holds the folder at pNode's level: its containing entry's folder, or the
// root of the store for the top level. The caller owns the answer.
CMapiFolder* OpenContainer(CMAPIEX& mapi, const CFolderNode* pNode) {
  const FOLDERENTRY* pHolder = ParentEntryOf(pNode);
  if (pHolder == nullptr) return mapi.OpenRootFolder(false);
  return mapi.OpenFolder(pHolder->entryID.Size(), pHolder->entryID.Bytes(), false);
}

// Whether the folder lies somewhere below the folder with identifier ancestorID.
bool LiesWithin(const CFolderNode* pNode, const CEntryID& ancestorID) {
  if (ancestorID.IsEmpty()) return false;
  for (const CFolderNode* pLevel = pNode; pLevel != nullptr; pLevel = pLevel->pParent) {
    const FOLDERENTRY* pHolder = ParentEntryOf(pLevel);
    if (pHolder != nullptr && pHolder->entryID.Equals(ancestorID)) return true;
  }
  return false;
}

}  // namespace

// ---- Menu -----------------------------------------------------------------------------------

bool CFolderDialog::IsSpecialFolder(const CEntryID& folderID) {
  CMapiObject folder;
  // A folder that no longer opens cannot be renamed or deleted either.
  if (!folder.Open(&m_mapi, folderID.Size(), folderID.Bytes())) return true;
  const ULONG ulType = static_cast<ULONG>(folder.GetLong(PR_FOLDER_TYPE, 0));
  return (ulType & FOLDER_TYPE_SPECIAL_MASK) != 0;
}

INT_PTR CFolderDialog::OnInitMenuPopup(WPARAM wParam) {
  HMENU hMenu = reinterpret_cast<HMENU>(wParam);
  CEntryID folderID;
  const bool bChangeable = FocusedFolder(&folderID) && !IsSpecialFolder(folderID);
  const UINT uState = bChangeable ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(hMenu, IDM_FOLDER_RENAME, MF_BYCOMMAND | uState);
  EnableMenuItem(hMenu, IDM_FOLDER_DELETE, MF_BYCOMMAND | uState);
  EnableMenuItem(hMenu, IDM_FOLDER_NEW, MF_BYCOMMAND | MF_ENABLED);
  return TRUE;
}

// ---- New, rename, delete ----------------------------------------------------------------------

std::wstring CFolderDialog::AskFolderName(UINT nTitleId, const std::wstring& strInitial) {
  CFolderNameDialog dialog(LoadText(m_hInstance, nTitleId), strInitial);
  // Only the question's Done gives a name; a cancelled or failed question gives none, and the
  // text an earlier question left behind is no answer to this one.
  if (dialog.Run(m_hInstance, GetActiveWindow()) != IDOK) return std::wstring();
  std::wstring strName = GetInboxContext().strFolderNameText.substr(0, FOLDER_NAME_STORE_CHARS);
  if (OnlySpaces(strName)) strName.clear();
  return strName;
}

void CFolderDialog::NewFolder() {
  CEntryID parentID;
  // Without a session nothing could be made: the user is not asked for a name in vain.
  if (!m_bLoggedOn || !FocusedFolder(&parentID)) return;
  const std::wstring strName = AskFolderName(IDS_NEW_FOLDER, std::wstring());
  // A folder without a name would not even show in the tree.
  if (strName.empty()) return;
  CMapiFolder* pParent = m_mapi.OpenFolder(parentID.Size(), parentID.Bytes(), false);
  if (pParent != nullptr) {
    delete pParent->CreateChildFolder(strName);
    delete pParent;
  }
  // The new folder shows under its parent.
  bool bListed = false;
  for (const CEntryID& id : m_openFolders) bListed = bListed || id.Equals(parentID);
  if (!bListed) m_openFolders.push_back(parentID);
  ReloadTree(true);
  Repaint();
}

void CFolderDialog::RenameFolder() {
  CEntryID folderID;
  if (!FocusedFolder(&folderID)) return;
  CMapiFolder* pFolder = m_mapi.OpenFolder(folderID.Size(), folderID.Bytes(), false);
  if (pFolder == nullptr) return;
  const std::wstring strOldName = pFolder->RefreshName();
  delete pFolder;
  const std::wstring strName = AskFolderName(IDS_RENAME_FOLDER, strOldName);
  if (!strName.empty() && strName != strOldName) {
    // Opened again: the tree or the store may have changed while the question was open.
    pFolder = m_mapi.OpenFolder(folderID.Size(), folderID.Bytes(), false);
    if (pFolder != nullptr && pFolder->GetMapiProp() != nullptr) {
      SPropValue value = {};
      value.ulPropTag = PR_DISPLAY_NAME_W;
      value.Value.lpszW = const_cast<LPWSTR>(strName.c_str());
      pFolder->GetMapiProp()->SetProps(1, &value, nullptr);
    }
    delete pFolder;
  }
  ReloadTree(true);
  Repaint();
}

void CFolderDialog::DeleteFolder() {
  CEntryID folderID;
  if (!FocusedFolder(&folderID)) return;
  CStoreSession session(m_strAccountName.empty() ? nullptr : m_strAccountName.c_str());
  const CEntryID deletedID = session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
  FolderRow row;
  if (!FindFolderRow(&GetInboxContext().folderTree, m_scroller.selection, &row)) return;
  const bool bInDeletedItems = LiesWithin(row.pNode, deletedID);
  CMapiFolder* pContainer = OpenContainer(m_mapi, row.pNode);
  IMAPIFolder* pFrom = pContainer != nullptr ? pContainer->GetFolder() : nullptr;
  if (pFrom != nullptr) {
    if (bInDeletedItems) {
      // Already in Deleted Items: the next step is for good, so the user is asked first.
      const std::wstring strText = LoadText(m_hInstance, IDS_DELETE_ITEM_PERMANENTLY);
      const std::wstring strCaption = LoadText(m_hInstance, IDS_CONFIRMATION);
      if (MessageBoxW(m_hWnd, strText.c_str(), strCaption.c_str(), MB_YESNO | MB_ICONEXCLAMATION) ==
          IDYES)
        pFrom->DeleteFolder(folderID.Size(), AsEntryID(folderID.Bytes()), 0, nullptr,
                            DELETE_FOLDER_FLAGS);
    } else if (session.GetFolder() != nullptr &&
               SUCCEEDED(pFrom->CopyFolder(folderID.Size(), AsEntryID(folderID.Bytes()), nullptr,
                                           session.GetFolder(), nullptr, 0, nullptr,
                                           FOLDER_MOVE))) {
      // Whatever a move left behind goes; a failed move deletes nothing, or the folder's
      // messages would be lost.
      pFrom->DeleteFolder(folderID.Size(), AsEntryID(folderID.Bytes()), 0, nullptr,
                          DELETE_FOLDER_FLAGS);
    }
  }
  delete pContainer;
  ReloadTree(true);
  Repaint();
}
