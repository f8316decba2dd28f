#include "app/store/folder_tree.h"

#include <utility>

FOLDERENTRY::~FOLDERENTRY() = default;

void AddFolder(CFolderNode* pNode, DWORD cbEntryID, const BYTE* lpEntryID,
               const std::wstring& strName) {
  if (pNode == nullptr) return;
  FOLDERENTRY entry;
  entry.nKind = FOLDER_KIND_PLAIN;
  entry.entryID.Assign(cbEntryID, lpEntryID);
  entry.strName = strName;
  pNode->entries.push_back(std::move(entry));
}

void AddFolderWithChildren(CFolderNode* pNode, std::unique_ptr<CFolderNode> pChild, DWORD cbEntryID,
                           const BYTE* lpEntryID, const std::wstring& strName, LONG bExpanded) {
  if (pNode == nullptr || pChild == nullptr) return;
  pChild->pParent = pNode;
  FOLDERENTRY entry;
  entry.nKind = FOLDER_KIND_PARENT;
  entry.entryID.Assign(cbEntryID, lpEntryID);
  entry.strName = strName;
  entry.bExpanded = bExpanded;
  entry.pChild = std::move(pChild);
  pNode->entries.push_back(std::move(entry));
}

void ClearFolderTree(CFolderNode* pNode) {
  if (pNode == nullptr) return;
  for (FOLDERENTRY& entry : pNode->entries) {
    if (entry.pChild == nullptr) continue;
    ClearFolderTree(entry.pChild.get());
    entry.pChild.reset();
  }
  pNode->entries.clear();
}

namespace {

bool IsOpenParent(const FOLDERENTRY& entry) {
  return entry.nKind == FOLDER_KIND_PARENT && entry.bExpanded == 1 && entry.pChild != nullptr;
}

// Depth-first walk sharing one running row number across the recursion.
FOLDERENTRY* FindRow(CFolderNode* pNode, int nRow, int* pnCurrent) {
  for (FOLDERENTRY& entry : pNode->entries) {
    if (*pnCurrent == nRow) return &entry;
    ++*pnCurrent;
    if (!IsOpenParent(entry)) continue;
    if (FOLDERENTRY* found = FindRow(entry.pChild.get(), nRow, pnCurrent)) return found;
  }
  return nullptr;
}

}  // namespace

int CountVisibleFolders(const CFolderNode* pNode) {
  if (pNode == nullptr) return 0;
  int nCount = 0;
  for (const FOLDERENTRY& entry : pNode->entries) {
    nCount += 1;
    if (IsOpenParent(entry)) nCount += CountVisibleFolders(entry.pChild.get());
  }
  return nCount;
}

FOLDERENTRY* FindVisibleFolder(CFolderNode* pNode, int nRow) {
  if (pNode == nullptr || nRow < 0) return nullptr;
  int nCurrent = 0;
  return FindRow(pNode, nRow, &nCurrent);
}
