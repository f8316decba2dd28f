#include "app/list/action_folder.h"

#include "app/store/mapi_util.h"

namespace {

// Rows of the contents table asked for at once while the identifiers are read.
constexpr LONG kRowsAtOnce = 256;

}  // namespace

CActionFolder::CActionFolder(CStoreSession& session, const CEntryID& folderID) {
  if (folderID.IsEmpty()) return;
  ULONG ulObjType = 0;
  IMAPIProp* pEntry =
      session.OpenStoreEntry(folderID.Size(), folderID.Bytes(), &ulObjType, MAPI_MODIFY);
  if (pEntry == nullptr) return;
  if (ulObjType == MAPI_FOLDER)
    m_pFolder = static_cast<IMAPIFolder*>(pEntry);
  else
    pEntry->Release();
}

CActionFolder::~CActionFolder() {
  ReleaseInterface(m_pFolder);
}

bool CActionFolder::ReadMessageIDs(bool bReadOnly, std::vector<CEntryID>& ids) const {
  ids.clear();
  if (m_pFolder == nullptr) return false;
  IMAPITable* pTable = nullptr;
  if (FAILED(m_pFolder->GetContentsTable(0, &pTable)) || pTable == nullptr) return false;
  PropTags2 columns(PR_ENTRYID, PR_MESSAGE_FLAGS);
  bool bRead = SUCCEEDED(pTable->SetColumns(columns.Get(), 0));
  while (bRead) {
    CRowSet rows;
    if (FAILED(pTable->QueryRows(kRowsAtOnce, 0, rows.Receive()))) {
      bRead = false;
      break;
    }
    LPSRowSet pRows = rows.Get();
    if (pRows == nullptr || pRows->cRows == 0) break;
    for (ULONG i = 0; i < pRows->cRows; ++i) {
      const SPropValue* pEntryID = FindInRow(pRows->aRow[i], PR_ENTRYID);
      if (pEntryID == nullptr) continue;
      const SPropValue* pFlags = FindInRow(pRows->aRow[i], PR_MESSAGE_FLAGS);
      if (bReadOnly && (pFlags == nullptr || (pFlags->Value.ul & MSGFLAG_READ) == 0)) continue;
      ids.emplace_back();
      ids.back().Assign(pEntryID->Value.bin.cb, pEntryID->Value.bin.lpb);
    }
  }
  pTable->Release();
  return bRead;
}

HRESULT CActionFolder::DeleteForGood(const std::vector<CEntryID>& ids) const {
  if (m_pFolder == nullptr) return MAPI_E_NOT_FOUND;
  if (ids.empty()) return S_OK;
  std::vector<SBinary> entries;
  entries.reserve(ids.size());
  for (const CEntryID& id : ids) entries.push_back(AsBinary(id.Size(), id.Bytes()));
  ENTRYLIST list = {static_cast<ULONG>(entries.size()), entries.data()};
  return m_pFolder->DeleteMessages(&list, 0, nullptr, 0);
}

HRESULT CActionFolder::MoveTo(const CEntryID& id, LPVOID pDestination) const {
  if (m_pFolder == nullptr || pDestination == nullptr) return MAPI_E_NOT_FOUND;
  SBinary entry = AsBinary(id.Size(), id.Bytes());
  ENTRYLIST list = {1, &entry};
  return m_pFolder->CopyMessages(&list, nullptr, pDestination, 0, nullptr, MESSAGE_MOVE);
}

bool StoreRefusedChange(HRESULT hr) {
  return FAILED(hr) && hr != MAPI_E_NOT_FOUND && hr != MAPI_E_OBJECT_DELETED &&
         hr != MAPI_E_INVALID_ENTRYID;
}
