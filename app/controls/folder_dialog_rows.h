// The rows of a folder tree as the folder dialog shows them (the same order and numbering as
// CountVisibleFolders and FindVisibleFolder), with each row's depth and the level holding it,
// and the dialog's record of which folders are open, kept by entry identifier so that it
// survives a rebuild of the tree.
#pragma once

#include <functional>
#include <vector>

#include "app/store/entry_id.h"
#include "app/store/folder_tree.h"

struct FolderRow {
  FOLDERENTRY* pEntry = nullptr;
  CFolderNode* pNode = nullptr;  // the level that holds the entry
  int nDepth = 0;                // 0 at the top level
};

// Calls fnVisit(row, folder) for every shown row in order until it answers false.
void ForEachVisibleFolder(CFolderNode* pTree,
                          const std::function<bool(int nRow, const FolderRow& row)>& fnVisit);
// The folder at nRow; false (and row untouched) when no row has that number.
bool FindFolderRow(CFolderNode* pTree, int nRow, FolderRow* pRow);
// The row that shows the folder with that identifier, or -1 when it is not shown.
int FindRowOfFolder(CFolderNode* pTree, const CEntryID& entryID);
// The entry whose subfolders pNode holds; null for the top level (or a node not in a tree).
FOLDERENTRY* ContainingEntry(const CFolderNode* pNode);

// Identifiers of the open folders of the tree, in tree order.
std::vector<CEntryID> OpenFolders(const CFolderNode* pTree);
// Opens exactly the folders (with subfolders) whose identifiers are listed; the rest close.
void SetOpenFolders(CFolderNode* pTree, const std::vector<CEntryID>& openFolders);
