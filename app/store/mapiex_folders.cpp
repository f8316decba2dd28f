// The current folder of CMAPIEX and its contents operations.
#include "app/store/mapi_folder.h"
#include "app/store/mapi_message.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"

// Settles ownership for the folder openers. Replacing deletes the old folder, so pointers to it
// from GetCurrentFolder or an earlier call die with it. A null pFolder returns first, which keeps
// the current folder when an open fails.
CMapiFolder* CMAPIEX::AdoptFolder(CMapiFolder* pFolder, bool bReplace) {
  if (pFolder == nullptr || !bReplace) return pFolder;
  if (m_pFolder != nullptr) {
    m_pFolder->Close();
    delete m_pFolder;
  }
  m_pFolder = pFolder;
  return m_pFolder;
}

CMapiFolder* CMAPIEX::OpenFolder(ULONG cbEntryID, const BYTE* lpEntryID, bool bReplace) {
  if (m_pMsgStore == nullptr) return nullptr;
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  HRESULT hr =
      m_pMsgStore->OpenEntry(cbEntryID, AsEntryID(lpEntryID), nullptr, 0, &ulObjType, &pUnknown);
  if (FAILED(hr) || pUnknown == nullptr) return nullptr;
  if (ulObjType != MAPI_FOLDER) {  // an identifier of something else is no folder to show
    pUnknown->Release();
    return nullptr;
  }
  // The reference from OpenEntry is handed to the folder object and not released here. The type
  // had to be checked before, as the cast itself checks nothing.
  auto* pFolder = new CMapiFolder(this, static_cast<IMAPIFolder*>(pUnknown), std::wstring());
  return AdoptFolder(pFolder, bReplace);
}

CMapiFolder* CMAPIEX::OpenStoreFolder(ULONG ulPropTag, bool bReplace) {
  CMapiBuffer props;
  // Just S_OK passes: a success code that carries a warning also gives null, so an error value is
  // not read as an identifier.
  if (m_pMsgStore == nullptr || ReadSingleProp(m_pMsgStore, ulPropTag, props) != S_OK)
    return nullptr;
  const SBinary& bin = props.Get()[0].Value.bin;
  // bin points into props, which lives until OpenFolder has returned.
  return OpenFolder(bin.cb, bin.lpb, bReplace);
}

CMapiFolder* CMAPIEX::OpenRootFolder(bool bReplace) {
  return OpenStoreFolder(PR_IPM_SUBTREE_ENTRYID, bReplace);
}

IMAPITable* CMAPIEX::GetContentsTable() {
  return m_pFolder != nullptr ? m_pFolder->GetContentsTable() : nullptr;
}

// 0 can also mean that no folder is current; GetCurrentFolder tells the two apart.
int CMAPIEX::GetItemCount() {
  return m_pFolder != nullptr ? m_pFolder->GetItemCount() : 0;
}

bool CMAPIEX::SortContents(ULONG nOrder, ULONG ulPropTag) {
  return m_pFolder != nullptr && m_pFolder->SortContents(nOrder, ulPropTag);
}

bool CMAPIEX::NextMessage(CMapiMessage& message, bool bUnreadOnly) {
  return m_pFolder != nullptr && m_pFolder->NextMessage(message, bUnreadOnly);
}

bool CMAPIEX::ContentsDamaged() const {
  return m_pFolder != nullptr && m_pFolder->ContentsDamaged();
}
