// Reading a store's folders into the folder tree: the folder's whole subtree comes in one
// table, each row with its depth below the folder, instead of a table and an open per folder,
// so an account of 100,000 folders opens at once.
#include <memory>
#include <vector>

#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"

namespace {

// The store's hidden search root; it and everything below it stay out of the tree.
const wchar_t kSearchRootName[] = L"IPM.SRRoot";
// No real tree nests deeper (the store service reads no deeper either); the tree's walks
// recurse by level, so a deeper row is never taken in.
constexpr LONG kMaxTreeDepth = 256;
constexpr LONG kRowsAtOnce = 256;

// Builds the tree from the rows in the order they come: path[d] is the level that takes the
// rows of depth d, the last entry of path[d - 1] their parent.
class CTreeFiller {
 public:
  explicit CTreeFiller(CFolderNode* pTop) : m_path{pTop} {}

  // False when the row cannot be placed (a depth that skips a level).
  bool Take(const SRow& row) {
    const SPropValue* pDepth = FindInRow(row, PR_DEPTH);
    const SPropValue* pName = FindInRow(row, PR_DISPLAY_NAME_W);
    const SPropValue* pEntryID = FindInRow(row, PR_ENTRYID);
    if (pDepth == nullptr || pEntryID == nullptr) return false;
    const LONG nDepth = pDepth->Value.l;
    // Below a left-out folder: left out with it.
    if (m_nSkipBelow >= 0 && nDepth > m_nSkipBelow) return true;
    m_nSkipBelow = -1;
    if (nDepth < 0 || nDepth >= kMaxTreeDepth || static_cast<size_t>(nDepth) > m_path.size())
      return false;
    const std::wstring strName = pName != nullptr ? PropText(*pName) : std::wstring();
    if (strName.empty() || strName == kSearchRootName) {
      m_nSkipBelow = nDepth;
      if (static_cast<size_t>(nDepth) < m_path.size())
        m_path.resize(static_cast<size_t>(nDepth) + 1);
      return true;
    }
    if (static_cast<size_t>(nDepth) == m_path.size()) {
      // The first subfolder of the folder just placed one level up.
      CFolderNode* pUp = m_path.back();
      if (pUp->entries.empty()) return false;
      FOLDERENTRY& parent = pUp->entries.back();
      parent.nKind = FOLDER_KIND_PARENT;
      parent.bExpanded = 0;
      parent.pChild = std::make_unique<CFolderNode>();
      parent.pChild->pParent = pUp;
      m_path.push_back(parent.pChild.get());
    } else {
      m_path.resize(static_cast<size_t>(nDepth) + 1);
    }
    AddFolder(m_path.back(), pEntryID->Value.bin.cb, pEntryID->Value.bin.lpb, strName);
    return true;
  }

 private:
  std::vector<CFolderNode*> m_path;
  LONG m_nSkipBelow = -1;
};

}  // namespace

bool BuildFolderTree(CMapiFolder* pFolder, CFolderNode* pNode) {
  if (pFolder == nullptr || pNode == nullptr) return true;
  IMAPIFolder* pMapiFolder = pFolder->GetFolder();
  if (pMapiFolder == nullptr) return true;
  IMAPITable* pTable = nullptr;
  HRESULT hr = pMapiFolder->GetHierarchyTable(CONVENIENT_DEPTH, &pTable);
  if (FAILED(hr) || pTable == nullptr) return hr != MAPI_E_CORRUPT_STORE;
  PropTags3 columns(PR_DEPTH, PR_DISPLAY_NAME_W, PR_ENTRYID);
  bool bSound = true;
  if (SUCCEEDED(hr = pTable->SetColumns(columns.Get(), 0))) {
    CTreeFiller filler(pNode);
    CRowSet rows;
    while (SUCCEEDED(hr = pTable->QueryRows(kRowsAtOnce, 0, rows.Receive())) &&
           rows.Get() != nullptr && rows.Get()->cRows > 0) {
      for (ULONG i = 0; i < rows.Get()->cRows; ++i)
        bSound = filler.Take(rows.Get()->aRow[i]) && bSound;
    }
  }
  pTable->Release();
  return bSound && hr != MAPI_E_CORRUPT_STORE;
}
