// The dialog's walks over the folder tree: rows and depths in the numbering that
// FindVisibleFolder uses, finding a folder's row, the containing folder, and the record of
// open folders that outlives a rebuild.
#include "app/controls/folder_dialog_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One byte is enough to tell the folders of this tree apart, and lets a test case name a folder by
// its number.
CEntryID Id(BYTE b) {
  return CEntryID(1, &b);
}

// Inbox (1) { Work (2) { Projects (3) }, Home (4) }, Sent (5)
class FolderRowsTest : public ::testing::Test {
 protected:
  // Built from the inside out, because each finished child node is moved into the entry that will
  // own it: "Projects" first, then "Work" with it, then the Inbox with both.
  void SetUp() override {
    auto work = std::make_unique<CFolderNode>();
    const BYTE projects = 3, workId = 2, home = 4, inbox = 1, sent = 5;
    AddFolder(work.get(), 1, &projects, L"Projects");
    auto inboxChildren = std::make_unique<CFolderNode>();
    AddFolderWithChildren(inboxChildren.get(), std::move(work), 1, &workId, L"Work", 0);
    AddFolder(inboxChildren.get(), 1, &home, L"Home");
    AddFolderWithChildren(&m_tree, std::move(inboxChildren), 1, &inbox, L"Inbox", 0);
    AddFolder(&m_tree, 1, &sent, L"Sent");
  }
  void TearDown() override { ClearFolderTree(&m_tree); }
  // Looked up at each call and not stored, as rebuilding the tree replaces its entries.
  FOLDERENTRY& Inbox() { return m_tree.entries[0]; }
  FOLDERENTRY& Work() { return Inbox().pChild->entries[0]; }

  // Gives each row as its depth and name, "1Work" for example, and checks at every row that the
  // walk and FindVisibleFolder number the folders alike.
  std::vector<std::wstring> Shown() {
    std::vector<std::wstring> rows;
    ForEachVisibleFolder(&m_tree, [&](int n, const FolderRow& row) {
      EXPECT_EQ(static_cast<int>(rows.size()), n);
      EXPECT_EQ(row.pEntry, FindVisibleFolder(&m_tree, n));
      rows.push_back(std::to_wstring(row.nDepth) + row.pEntry->strName);
      return true;
    });
    return rows;
  }
  CFolderNode m_tree;
};

TEST_F(FolderRowsTest, RowsFollowTheOpenFoldersWithTheirDepth) {
  EXPECT_EQ((std::vector<std::wstring>{L"0Inbox", L"0Sent"}), Shown());
  Inbox().bExpanded = 1;
  EXPECT_EQ((std::vector<std::wstring>{L"0Inbox", L"1Work", L"1Home", L"0Sent"}), Shown());
  Work().bExpanded = 1;
  EXPECT_EQ((std::vector<std::wstring>{L"0Inbox", L"1Work", L"2Projects", L"1Home", L"0Sent"}),
            Shown());
  EXPECT_EQ(CountVisibleFolders(&m_tree), static_cast<int>(Shown().size()));
}

TEST_F(FolderRowsTest, FindingRowsAndFolders) {
  Inbox().bExpanded = 1;
  struct {
    BYTE id;
    int nRow;
  } cases[] = {{1, 0}, {2, 1}, {3, -1}, {4, 2}, {5, 3}, {9, -1}};
  // "Projects" (3) exists but has no row, since "Work" is closed; 9 is not in the tree at all.
  // Both give -1.
  for (const auto& c : cases) EXPECT_EQ(c.nRow, FindRowOfFolder(&m_tree, Id(c.id))) << int(c.id);
  EXPECT_EQ(-1, FindRowOfFolder(&m_tree, CEntryID()));
  FolderRow row;
  EXPECT_FALSE(FindFolderRow(&m_tree, -1, &row));
  // With the Inbox open there are four rows, 0 to 3, so 4 is the first number past the end.
  EXPECT_FALSE(FindFolderRow(&m_tree, 4, &row));
  ASSERT_TRUE(FindFolderRow(&m_tree, 2, &row));
  EXPECT_EQ(L"Home", row.pEntry->strName);
  EXPECT_EQ(1, row.nDepth);
  EXPECT_EQ(&Inbox(), ParentEntryOf(row.pNode));
  ASSERT_TRUE(FindFolderRow(&m_tree, 3, &row));
  EXPECT_EQ(nullptr, ParentEntryOf(row.pNode));  // the top level
}

TEST_F(FolderRowsTest, TheOpenFoldersRecordRestoresARebuiltTree) {
  Inbox().bExpanded = 1;
  Work().bExpanded = 1;
  // The record holds entry IDs and not pointers into the tree, which is why it can be applied
  // after the tree has been cleared and built anew.
  std::vector<CEntryID> open = OpenFolders(&m_tree);
  ASSERT_EQ(2u, open.size());
  TearDown();
  SetUp();  // rebuilt: all closed
  EXPECT_EQ(2u, Shown().size());
  SetOpenFolders(&m_tree, open);
  EXPECT_EQ(5u, Shown().size());
  // The list replaces the open state and does not add to it: the Inbox is missing from it and
  // closes, leaving two rows.
  SetOpenFolders(&m_tree, {Id(2)});  // Work stays open inside the closed Inbox
  EXPECT_EQ(2u, Shown().size());
  EXPECT_EQ(1, Work().bExpanded);
}

}  // namespace
