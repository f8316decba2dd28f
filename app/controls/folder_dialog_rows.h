// The folder dialog's record of which folders are open, kept by entry identifier so that it
// survives a rebuild of the tree.
#pragma once

#include <vector>

#include "app/store/entry_id.h"
#include "app/store/folder_tree.h"

// Identifiers of the open folders of the tree, in tree order.
std::vector<CEntryID> OpenFolders(const CFolderNode* pTree);
// Opens exactly the folders (with subfolders) whose identifiers are listed; the rest close.
void SetOpenFolders(CFolderNode* pTree, const std::vector<CEntryID>& openFolders);
