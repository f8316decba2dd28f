#include "app/controls/folder_dialog_rows.h"

namespace {

bool IsShownParent(const FOLDERENTRY& entry) {
  return entry.nKind == FOLDER_KIND_PARENT && entry.bExpanded == 1 && entry.pChild != nullptr;
}

// Answers false once the visitor asked to stop.
bool Walk(CFolderNode* pNode, int nDepth, int* pnRow,
          const std::function<bool(int, const FolderRow&)>& fnVisit) {
  for (FOLDERENTRY& entry : pNode->entries) {
    FolderRow row;
    row.pEntry = &entry;
    row.pNode = pNode;
    row.nDepth = nDepth;
    if (!fnVisit((*pnRow)++, row)) return false;
    if (IsShownParent(entry) && !Walk(entry.pChild.get(), nDepth + 1, pnRow, fnVisit)) return false;
  }
  return true;
}

bool Listed(const std::vector<CEntryID>& ids, const CEntryID& id) {
  for (const CEntryID& listed : ids)
    if (listed.Equals(id)) return true;
  return false;
}

void CollectOpen(const CFolderNode* pNode, std::vector<CEntryID>* pIds) {
  for (const FOLDERENTRY& entry : pNode->entries) {
    if (entry.nKind != FOLDER_KIND_PARENT || entry.pChild == nullptr) continue;
    if (entry.bExpanded == 1) pIds->push_back(entry.entryID);
    CollectOpen(entry.pChild.get(), pIds);
  }
}

}  // namespace

void ForEachVisibleFolder(CFolderNode* pTree,
                          const std::function<bool(int, const FolderRow&)>& fnVisit) {
  if (pTree == nullptr) return;
  int nRow = 0;
  Walk(pTree, 0, &nRow, fnVisit);
}

bool FindFolderRow(CFolderNode* pTree, int nRow, FolderRow* pRow) {
  if (nRow < 0) return false;
  bool bFound = false;
  ForEachVisibleFolder(pTree, [&](int n, const FolderRow& row) {
    if (n != nRow) return true;
    *pRow = row;
    bFound = true;
    return false;
  });
  return bFound;
}

int FindRowOfFolder(CFolderNode* pTree, const CEntryID& entryID) {
  if (entryID.IsEmpty()) return -1;
  int nFound = -1;
  ForEachVisibleFolder(pTree, [&](int n, const FolderRow& row) {
    if (!row.pEntry->entryID.Equals(entryID)) return true;
    nFound = n;
    return false;
  });
  return nFound;
}

FOLDERENTRY* ContainingEntry(const CFolderNode* pNode) {
  if (pNode == nullptr || pNode->pParent == nullptr) return nullptr;
  for (FOLDERENTRY& entry : pNode->pParent->entries)
    if (entry.pChild.get() == pNode) return &entry;
  return nullptr;
}

std::vector<CEntryID> OpenFolders(const CFolderNode* pTree) {
  std::vector<CEntryID> ids;
  if (pTree != nullptr) CollectOpen(pTree, &ids);
  return ids;
}

void SetOpenFolders(CFolderNode* pTree, const std::vector<CEntryID>& openFolders) {
  if (pTree == nullptr) return;
  for (FOLDERENTRY& entry : pTree->entries) {
    if (entry.nKind != FOLDER_KIND_PARENT || entry.pChild == nullptr) continue;
    entry.bExpanded = Listed(openFolders, entry.entryID) ? 1 : 0;
    SetOpenFolders(entry.pChild.get(), openFolders);
  }
}
