/*
 * Builds folder trees from a test store and checks their shape, identifiers and visible row
 * counts. The tests first prepare folders in the store, then open a session, and BuildFolderTree
 * fills a top node from an open folder. Describe turns the result into one line of text to search.
 * Besides plain nesting, the cases cover a search root that must stay out and a loop of parents in
 * the database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapiex.h"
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
  std::wstring BuildTree(const wchar_t* account, CFolderNode& top) {
    // The session ends with this call, so the tree must stay usable without it.
    CMAPIEX mapi;
    EXPECT_TRUE(mapi.Logon());
    EXPECT_TRUE(mapi.OpenStore(account));
    EXPECT_NE(mapi.OpenRootFolder(true), nullptr);
    ClearFolderTree(&top);
    BuildFolderTree(mapi.GetCurrentFolder(), &top);
    return Describe(top);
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

}  // namespace
