// The folders of one account as a tree whose folders with subfolders can be opened and
// closed, and the walks that map a shown row number to a folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/store/entry_id.h"
#include "platform/sys/types.h"

class CFolderNode;
class CMapiFolder;

// nKind values.
constexpr LONG FOLDER_KIND_PLAIN = 0;
constexpr LONG FOLDER_KIND_PARENT = 1;

// One folder. Entries move but do not copy: each owns its own identifier bytes and subtree.
struct FOLDERENTRY {
  LONG nKind = FOLDER_KIND_PLAIN;
  CEntryID entryID;
  std::wstring strName;
  LONG bExpanded = 0;                   // only meaningful when nKind is 1
  std::unique_ptr<CFolderNode> pChild;  // present exactly when nKind is 1

  FOLDERENTRY() = default;
  FOLDERENTRY(FOLDERENTRY&&) noexcept = default;
  FOLDERENTRY& operator=(FOLDERENTRY&&) noexcept = default;
  FOLDERENTRY(const FOLDERENTRY&) = delete;
  FOLDERENTRY& operator=(const FOLDERENTRY&) = delete;
  ~FOLDERENTRY();
};

// One level of the tree, in the order of the store's hierarchy table.
class CFolderNode {
 public:
  std::vector<FOLDERENTRY> entries;
  CFolderNode* pParent = nullptr;  // the node holding the entry whose children these are
};

void AddFolder(CFolderNode* pNode, DWORD cbEntryID, const BYTE* lpEntryID,
               const std::wstring& strName);
// The entry takes over pChild and becomes its parent's holder.
void AddFolderWithChildren(CFolderNode* pNode, std::unique_ptr<CFolderNode> pChild, DWORD cbEntryID,
                           const BYTE* lpEntryID, const std::wstring& strName, LONG bExpanded);
// Destroys every subtree below pNode and empties it; pNode itself stays.
void ClearFolderTree(CFolderNode* pNode);
// Appends the open folder's subfolders to pNode, recursively; "IPM.SRRoot" and nameless
// folders are left out. False when the store's folders are damaged (they loop back on
// themselves or nest past any real tree): pNode then holds what can still be shown.
bool BuildFolderTree(CMapiFolder* pFolder, CFolderNode* pNode);
// A folder with subfolders: it shows an expander.
bool HasSubfolders(const FOLDERENTRY& entry);
// One whose subfolders are open: their rows follow its own.
bool ShowsSubfolders(const FOLDERENTRY& entry);

// One shown row: the entry, the level that holds it, and its depth (0 for the entries of the
// node the walk starts at, one more per opened level).
struct FolderRow {
  FOLDERENTRY* pEntry = nullptr;
  CFolderNode* pNode = nullptr;
  int nDepth = 0;
};
using FolderRowVisitor = std::function<bool(int nRow, const FolderRow& row)>;

// The walk over the rows the tree shows below pTree (0 = its first entry), depth first:
// calls fnVisit for every row in order until it answers false.
void ForEachVisibleFolder(CFolderNode* pTree, const FolderRowVisitor& fnVisit);
// Rows the tree shows below pNode: every entry, plus the rows of opened subtrees.
int CountVisibleFolders(const CFolderNode* pNode);
// The entry shown at row nRow, or null.
FOLDERENTRY* FindVisibleFolder(CFolderNode* pNode, int nRow);
// The row nRow; false (and row untouched) when no row has that number.
bool FindFolderRow(CFolderNode* pTree, int nRow, FolderRow* pRow);
// The row that shows the folder with that identifier, or -1 when it is not shown (or the
// identifier is empty).
int FindRowOfFolder(CFolderNode* pTree, const CEntryID& entryID);
// The entry whose subfolders pNode holds, or null for a top-level node (or a node its holder
// no longer lists).
FOLDERENTRY* ParentEntryOf(const CFolderNode* pNode);
