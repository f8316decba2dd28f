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
FOLDERENTRY* FindRow(CFolderNode* pNode, int nRow, int nDepth, int* pnCurrent,
                     CFolderNode** ppContainer, int* pnDepth) {
  for (FOLDERENTRY& entry : pNode->entries) {
    if (*pnCurrent == nRow) {
      *ppContainer = pNode;
      *pnDepth = nDepth;
      return &entry;
    }
    ++*pnCurrent;
    if (!IsOpenParent(entry)) continue;
    if (FOLDERENTRY* found =
            FindRow(entry.pChild.get(), nRow, nDepth + 1, pnCurrent, ppContainer, pnDepth))
      return found;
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
  return FindVisibleFolderAt(pNode, nRow, nullptr, nullptr);
}

FOLDERENTRY* FindVisibleFolderAt(CFolderNode* pNode, int nRow, CFolderNode** ppContainer,
                                 int* pnDepth) {
  CFolderNode* pContainer = nullptr;
  int nDepth = -1;
  FOLDERENTRY* pFound = nullptr;
  if (pNode != nullptr && nRow >= 0) {
    int nCurrent = 0;
    pFound = FindRow(pNode, nRow, 0, &nCurrent, &pContainer, &nDepth);
  }
  if (ppContainer != nullptr) *ppContainer = pFound != nullptr ? pContainer : nullptr;
  if (pnDepth != nullptr) *pnDepth = pFound != nullptr ? nDepth : -1;
  return pFound;
}

FOLDERENTRY* ParentEntryOf(const CFolderNode* pNode) {
  if (pNode == nullptr || pNode->pParent == nullptr) return nullptr;
  for (FOLDERENTRY& entry : pNode->pParent->entries)
    if (entry.pChild.get() == pNode) return &entry;
  return nullptr;
}
