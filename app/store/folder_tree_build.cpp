// Walking a store's folders into the folder tree.
#include <memory>

#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"

namespace {

// The store's hidden search root; it and everything below it stay out of the tree.
const wchar_t kSearchRootName[] = L"IPM.SRRoot";

void AddChild(CMapiFolder& child, const std::wstring& strName, CFolderNode* pNode) {
  child.GetHierarchyTable();
  const CEntryID& id = child.GetEntryID();
  if (child.HasChildFolder()) {
    auto pChildNode = std::make_unique<CFolderNode>();
    BuildFolderTree(&child, pChildNode.get());
    AddFolderWithChildren(pNode, std::move(pChildNode), id.Size(), id.Bytes(), strName, 0);
  } else {
    AddFolder(pNode, id.Size(), id.Bytes(), strName);
  }
}

}  // namespace

void BuildFolderTree(CMapiFolder* pFolder, CFolderNode* pNode) {
  if (pFolder == nullptr || pNode == nullptr) return;
  CMapiFolder working;
  pFolder->GetHierarchyTable();
  std::wstring strName;
  while (pFolder->NextChildFolder(working, strName)) {
    if (strName.empty() || strName == kSearchRootName) continue;
    AddChild(working, strName, pNode);
  }
}
