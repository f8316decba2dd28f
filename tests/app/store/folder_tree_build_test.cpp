#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"
#include "tests/support/folder_loop_damage.h"
#include "tests/support/store_test_support.h"

namespace {

class FolderTreeBuildTest : public StoreTest {
 protected:
  // Every entry as "name" or "name+" (has children), depth-first with children in brackets.
  static std::wstring Describe(const CFolderNode& node) {
    // Inbox holding Work and Home, with Old inside Work, gives Inbox+[Work+[Old] Home]. The walk
    // also checks that each child node links back to its parent and starts collapsed.
    std::wstring text;
    for (const FOLDERENTRY& entry : node.entries) {
      if (!text.empty()) text += L" ";
      text += entry.strName;
      if (entry.nKind == FOLDER_KIND_PARENT) {
        text += L"+[" + Describe(*entry.pChild) + L"]";
        // The link is compared with the node's address, so BuildTree fills the caller's node in
        // place; a copied top would leave its children pointing at the old one.
        EXPECT_EQ(entry.pChild->pParent, &node);
        EXPECT_EQ(entry.bExpanded, 0);
      }
    }
    return text;
  }

  // Builds the tree of the account the way the message list does.
  std::wstring BuildTree(const wchar_t* account, CFolderNode& top, bool* pbSound = nullptr) {
    CMAPIEX mapi;
    EXPECT_TRUE(mapi.Logon());
    EXPECT_TRUE(mapi.OpenStore(account));
    EXPECT_NE(mapi.OpenRootFolder(true), nullptr);
    ClearFolderTree(&top);
    bool bSound = BuildFolderTree(mapi.GetCurrentFolder(), &top);
    if (pbSound != nullptr) *pbSound = bSound;
    return Describe(top);
  }

  // Walks down the hierarchy tables as a program without a bound of its own would, counting
  // the folders met; stops at nLimit.
  static int WalkDown(IMAPIFolder* pFolder, int nLimit) {
    IMAPITable* pTable = nullptr;
    int nMet = 0;
    if (FAILED(pFolder->GetHierarchyTable(0, &pTable))) return 0;
    for (;;) {
      LPSRowSet pRows = nullptr;
      if (nMet >= nLimit || FAILED(pTable->QueryRows(1, 0, &pRows)) || pRows->cRows != 1) {
        if (pRows != nullptr) FreeProws(pRows);
        break;
      }
      const SPropValue* pEntryID = FindInRow(pRows->aRow[0], PR_ENTRYID);
      IUnknown* pChild = nullptr;
      ULONG ulType = 0;
      if (pEntryID != nullptr &&
          SUCCEEDED(pFolder->OpenEntry(pEntryID->Value.bin.cb, AsEntryID(pEntryID->Value.bin.lpb),
                                       nullptr, 0, &ulType, &pChild))) {
        nMet += 1 + WalkDown(static_cast<IMAPIFolder*>(pChild), nLimit - nMet - 1);
        pChild->Release();
      }
      FreeProws(pRows);
    }
    pTable->Release();
    return nMet;
  }

  // Accepts null, so the result of AddSubfolder can be passed straight in.
  void Release(IMAPIFolder* pFolder) {
    if (pFolder != nullptr) pFolder->Release();
  }
};

TEST_F(FolderTreeBuildTest, ReadsTheStoreFoldersWithoutTheSearchRoot) {
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  IMAPIFolder* pWork = AddSubfolder(pInbox, L"Work");
  ASSERT_NE(pWork, nullptr);
  Release(AddSubfolder(pWork, L"Old"));
  Release(AddSubfolder(pInbox, L"Home"));
  Release(pWork);
  Release(pInbox);

  CFolderNode top;
  std::wstring tree = BuildTree(L"SMS", top);
  EXPECT_EQ(tree.find(L"IPM.SRRoot"), std::wstring::npos) << tree;
  EXPECT_NE(tree.find(L"Inbox+[Work+[Old] Home]"), std::wstring::npos) << tree;
  for (const wchar_t* standard : {L"Outbox", L"Sent Items", L"Deleted Items", L"Drafts"})
    EXPECT_NE(tree.find(standard), std::wstring::npos) << standard;

  // Entries carry the folders' identifiers; a fresh tree shows the top level only.
  int nTop = static_cast<int>(top.entries.size());
  EXPECT_EQ(CountVisibleFolders(&top), nTop);
  FOLDERENTRY* inbox = nullptr;
  for (FOLDERENTRY& entry : top.entries)
    if (entry.strName == L"Inbox") inbox = &entry;
  ASSERT_NE(inbox, nullptr);
  EXPECT_TRUE(inbox->entryID.Equals(SpecialFolderID(L"SMS", PR_STORE_INBOX_ENTRYID)));
  inbox->bExpanded = 1;
  // Expanding the Inbox reveals Work and Home; Old stays hidden because Work is still collapsed.
  EXPECT_EQ(CountVisibleFolders(&top), nTop + 2);
  ClearFolderTree(&top);
}

TEST_F(FolderTreeBuildTest, SearchRootAndItsSubtreeNeverAppear) {
  IMAPIFolder* pDrafts = OpenSpecialFolder(L"ActiveSync", PR_IPM_DRAFTS_ENTRYID);
  ASSERT_NE(pDrafts, nullptr);
  IMAPIFolder* pRoot = AddSubfolder(pDrafts, L"IPM.SRRoot");
  ASSERT_NE(pRoot, nullptr);
  Release(AddSubfolder(pRoot, L"Hidden"));
  Release(pRoot);

  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"ActiveSync"));
  CEntryID drafts = SpecialFolderID(L"ActiveSync", PR_IPM_DRAFTS_ENTRYID);
  std::unique_ptr<CMapiFolder> folder(mapi.OpenFolder(drafts.Size(), drafts.Bytes(), false));
  ASSERT_NE(folder, nullptr);
  CFolderNode top;
  BuildFolderTree(folder.get(), &top);
  // Hidden must not move up into the place of its skipped parent, so no row is left and even row 0
  // has no entry.
  EXPECT_EQ(CountVisibleFolders(&top), 0);
  EXPECT_EQ(FindVisibleFolder(&top, 0), nullptr);
  Release(pDrafts);
}

TEST_F(FolderTreeBuildTest, FoldersThatLoopBackStillGiveAFiniteTree) {
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  Release(AddSubfolder(pInbox, L"Work"));
  Release(pInbox);
  // A damaged file: the top of the tree is the Inbox's child.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((m_dir + "/store.db").c_str(), &db), SQLITE_OK);
  // The Inbox already lies below the top folder, so after this update each is an ancestor of the
  // other, and an unguarded walk down the children would never end.
  const char* kDamage =
      "UPDATE folders SET parent_id = (SELECT id FROM folders WHERE role = 2 AND store_id = 1)"
      " WHERE role = 1 AND store_id = 1";
  ASSERT_EQ(sqlite3_exec(db, kDamage, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  CFolderNode top;
  std::wstring tree = BuildTree(L"SMS", top);
  // Work is the Inbox's only entry: the top folder, now its child as well, is not entered a second
  // time.
  EXPECT_NE(tree.find(L"Inbox+[Work]"), std::wstring::npos) << tree;
  ClearFolderTree(&top);
}

// The Inbox's subfolder Inner is marked as a top folder and made the parent of the real top:
// the walk down from the top comes back to it through Inner. The hierarchy tables end, and
// the tree holds every folder once, with the damage told.
TEST_F(FolderTreeBuildTest, ALoopThroughAFolderFalselyMarkedAsTheTopEndsWithWhatCanBeShown) {
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  IMAPIFolder* pWork = AddSubfolder(pInbox, L"Work");
  ASSERT_NE(pWork, nullptr);
  Release(AddSubfolder(pWork, L"Inner"));
  Release(pWork);
  Release(pInbox);
  LoopFoldersThroughFalseTop(m_dir + "/store.db", "SMS", "Inner");

  IMAPIFolder* pTop = OpenSpecialFolder(L"SMS", PR_IPM_SUBTREE_ENTRYID);
  ASSERT_NE(pTop, nullptr);
  EXPECT_LT(WalkDown(pTop, 1000), 1000);
  Release(pTop);

  CFolderNode top;
  bool bSound = true;
  std::wstring tree = BuildTree(L"SMS", top, &bSound);
  EXPECT_FALSE(bSound);
  EXPECT_EQ(tree, L"Inbox+[Work+[Inner]] Outbox Sent Items Deleted Items Drafts");
  ClearFolderTree(&top);
}

// As deep as the store reads is built whole, each level one below the other.
TEST_F(FolderTreeBuildTest, ATreeAsDeepAsTheStoreReadsIsBuiltWhole) {
  IMAPIFolder* pFolder = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pFolder, nullptr);
  for (int nLevel = 2; nLevel <= 256; ++nLevel) {
    IMAPIFolder* pChild = AddSubfolder(pFolder, L"L" + std::to_wstring(nLevel));
    ASSERT_NE(pChild, nullptr) << nLevel;
    Release(pFolder);
    pFolder = pChild;
  }
  EXPECT_EQ(AddSubfolder(pFolder, L"L257"), nullptr);  // the store makes no deeper one
  Release(pFolder);

  CFolderNode top;
  bool bSound = false;
  BuildTree(L"SMS", top, &bSound);
  EXPECT_TRUE(bSound);
  int nDepth = 0;
  const CFolderNode* pNode = &top;
  std::wstring strLast;
  while (pNode != nullptr && !pNode->entries.empty()) {
    ++nDepth;
    strLast = pNode->entries.front().strName;
    pNode = pNode->entries.front().pChild.get();
  }
  EXPECT_EQ(nDepth, 256);
  EXPECT_EQ(strLast, L"L256");
  ClearFolderTree(&top);
}

}  // namespace
