/*
 * Builds a tree of folders and reads it as the flat list of rows a user would see. Each node owns
 * its entries and an entry owns its child node, while pParent only points back up. Counting and
 * both searches run through ForEachVisibleFolder, so they agree on row numbers and skip what lies
 * under a collapsed folder.
 */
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
  // The node itself stays where it is when its owning pointer moves into the entry, so this link
  // and the links of its own children remain valid.
  pChild->pParent = pNode;
  FOLDERENTRY entry;
  entry.nKind = FOLDER_KIND_PARENT;
  entry.entryID.Assign(cbEntryID, lpEntryID);
  entry.strName = strName;
  entry.bExpanded = bExpanded;
  entry.pChild = std::move(pChild);
  pNode->entries.push_back(std::move(entry));
}

// Empties the node from the deepest level up; the node passed in is not freed and can be filled
// again.
void ClearFolderTree(CFolderNode* pNode) {
  if (pNode == nullptr) return;
  for (FOLDERENTRY& entry : pNode->entries) {
    if (entry.pChild == nullptr) continue;
    ClearFolderTree(entry.pChild.get());
    entry.pChild.reset();
  }
  pNode->entries.clear();
}

bool HasSubfolders(const FOLDERENTRY& entry) {
  return entry.nKind == FOLDER_KIND_PARENT && entry.pChild != nullptr;
}

bool ShowsSubfolders(const FOLDERENTRY& entry) {
  // Only the value 1 counts as expanded; any other value hides the children.
  return HasSubfolders(entry) && entry.bExpanded == 1;
}

namespace {

// Shares one running row number across the recursion; false once the visitor asked to stop.
bool Walk(CFolderNode* pNode, int nDepth, int* pnRow, const FolderRowVisitor& fnVisit) {
  // Parents come before their children. With A expanded over B and C, followed by D, the rows are
  // A 0, B 1, C 2, D 3; with A collapsed, D is row 1. The visitor must not add or remove entries,
  // since this loop is running over them.
  for (FOLDERENTRY& entry : pNode->entries) {
    FolderRow row;
    row.pEntry = &entry;
    row.pNode = pNode;
    row.nDepth = nDepth;
    if (!fnVisit((*pnRow)++, row)) return false;
    // A stop inside a subtree is passed up, so it ends the whole walk and not just this level.
    if (ShowsSubfolders(entry) && !Walk(entry.pChild.get(), nDepth + 1, pnRow, fnVisit))
      return false;
  }
  return true;
}

}  // namespace

void ForEachVisibleFolder(CFolderNode* pTree, const FolderRowVisitor& fnVisit) {
  if (pTree == nullptr) return;
  int nRow = 0;
  Walk(pTree, 0, &nRow, fnVisit);
}

// Counts below pNode whether or not the entry that owns pNode is expanded; a null node gives 0.
int CountVisibleFolders(const CFolderNode* pNode) {
  int nCount = 0;
  // The walk only reads the tree; this visitor changes nothing either.
  ForEachVisibleFolder(const_cast<CFolderNode*>(pNode), [&](int, const FolderRow&) {
    ++nCount;
    return true;
  });
  return nCount;
}

FOLDERENTRY* FindVisibleFolder(CFolderNode* pNode, int nRow) {
  FolderRow row;
  return FindFolderRow(pNode, nRow, &row) ? row.pEntry : nullptr;
}

// Walks from the top until the number matches, so the cost grows with nRow. When the row does not
// exist, *pRow is left untouched.
bool FindFolderRow(CFolderNode* pTree, int nRow, FolderRow* pRow) {
  if (nRow < 0) return false;
  bool bFound = false;
  ForEachVisibleFolder(pTree, [&](int n, const FolderRow& row) {
    // For the walk, true means go on and false means stop.
    if (n != nRow) return true;
    *pRow = row;
    bFound = true;
    return false;
  });
  return bFound;
}

// Finds visible rows only: a folder under a collapsed parent gives -1, just like an unknown or
// empty identifier. If an identifier occurs twice, the upper row wins.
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

// A node knows its parent node but not the entry that owns it, so the parent's entries are
// searched for the one holding this node. The top node has no such entry and gives null.
FOLDERENTRY* ParentEntryOf(const CFolderNode* pNode) {
  if (pNode == nullptr || pNode->pParent == nullptr) return nullptr;
  for (FOLDERENTRY& entry : pNode->pParent->entries)
    if (entry.pChild.get() == pNode) return &entry;
  return nullptr;
}
