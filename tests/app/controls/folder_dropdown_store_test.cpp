// The folder dropdown over the tree of a real store: the folder a tap picks is the one the
// store opens by the identifier the inbox context then holds.
#include <gtest/gtest.h>

#include "app/controls/folder_dropdown.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapiex.h"
#include "tests/app/controls/dropdown_rig.h"
#include "tests/support/store_test_support.h"

namespace {

class FolderDropdownStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetInboxContext();
  }
  void TearDown() override {
    ResetInboxContext();
    StoreTest::TearDown();
  }
};

TEST_F(FolderDropdownStoreTest, APickedSubfolderIsTheFolderTheStoreOpensByTheStoredIdentifier) {
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  IMAPIFolder* pWork = AddSubfolder(pInbox, L"Work & play");
  ASSERT_NE(pWork, nullptr);
  pWork->Release();
  pInbox->Release();

  CInboxContext& context = GetInboxContext();
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  ASSERT_NE(mapi.OpenRootFolder(true), nullptr);
  BuildFolderTree(mapi.GetCurrentFolder(), &context.folderTree);
  CMapiFolder* pCurrent = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  ASSERT_NE(pCurrent, nullptr);
  const CEntryID inboxID = SpecialFolderID(L"SMS", PR_STORE_INBOX_ENTRYID);
  context.SetFolderEntryID(inboxID.Size(), inboxID.Bytes());

  CDropdownRig<CFolderDropDown> rig(240, 400);
  rig.Open();
  // The Inbox is selected where the store lists it; its arrow opens it.
  const int nInboxRow = rig.dropdown.Scroller().selection;
  ASSERT_GE(nInboxRow, 0);
  ASSERT_EQ(FindVisibleFolder(&context.folderTree, nInboxRow)->strName, L"Inbox");
  rig.Tap(20, nInboxRow * 49 + 24);
  ASSERT_EQ(FindVisibleFolder(&context.folderTree, nInboxRow + 1)->strName, L"Work & play");
  rig.Tap(100, (nInboxRow + 1) * 49 + 24);

  ASSERT_EQ(rig.owner.reports.size(), 1u);
  EXPECT_EQ(context.strFolderName, L"Work & play");
  EXPECT_EQ(context.nFolderIndex, nInboxRow + 1);
  CMapiFolder* pPicked =
      mapi.OpenFolder(context.folderEntryID.Size(), context.folderEntryID.Bytes(), false);
  ASSERT_NE(pPicked, nullptr);
  EXPECT_EQ(pPicked->RefreshName(), L"Work & play");
  delete pPicked;
}

}  // namespace
