/*
 * Walks the folder tree recursively, either gathering the identifiers of expanded entries or
 * setting each expanded flag by looking its entry up in such a list.
 */
#include "app/controls/folder_dialog_rows.h"

namespace {

bool Listed(const std::vector<CEntryID>& ids, const CEntryID& id) {
  for (const CEntryID& listed : ids)
    if (listed.Equals(id)) return true;
  return false;
}

// Descends into closed folders too, so a folder left open inside a closed one is still recorded.
void CollectOpen(const CFolderNode* pNode, std::vector<CEntryID>* pIds) {
  for (const FOLDERENTRY& entry : pNode->entries) {
    if (!HasSubfolders(entry)) continue;
    if (entry.bExpanded == 1) pIds->push_back(entry.entryID);
    CollectOpen(entry.pChild.get(), pIds);
  }
}

}  // namespace

std::vector<CEntryID> OpenFolders(const CFolderNode* pTree) {
  std::vector<CEntryID> ids;
  if (pTree != nullptr) CollectOpen(pTree, &ids);
  return ids;
}

void SetOpenFolders(CFolderNode* pTree, const std::vector<CEntryID>& openFolders) {
  if (pTree == nullptr) return;
  for (FOLDERENTRY& entry : pTree->entries) {
    if (!HasSubfolders(entry)) continue;
    // An empty list therefore closes every folder.
    entry.bExpanded = Listed(openFolders, entry.entryID) ? 1 : 0;
    SetOpenFolders(entry.pChild.get(), openFolders);
  }
}
