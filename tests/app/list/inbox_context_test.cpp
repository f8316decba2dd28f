/*
 * Checks that the shared inbox context starts empty and keeps its own copy of the folder
 * identifier. Both tests work on the same instance, and the second leaves the identifier empty, as
 * the first expects it.
 */
#include "app/list/inbox_context.h"

#include <gtest/gtest.h>

namespace {

TEST(InboxContextTest, StartsEmptyAndIsOneInstance) {
  CInboxContext& context = GetInboxContext();
  EXPECT_EQ(&context, &GetInboxContext());
  EXPECT_EQ(context.nAccountIndex, 0);
  EXPECT_EQ(context.nFolderIndex, 0);
  EXPECT_TRUE(context.strAccountName.empty());  // the first start request relies on this
  EXPECT_TRUE(context.strFolderName.empty());
  EXPECT_TRUE(context.strFolderNameText.empty());
  EXPECT_TRUE(context.accountRows.empty());
  EXPECT_TRUE(context.folderEntryID.IsEmpty());
  EXPECT_EQ(CountVisibleFolders(&context.folderTree), 0);
}

TEST(InboxContextTest, FolderIdentifierIsAPrivateCopy) {
  CInboxContext& context = GetInboxContext();
  BYTE first[] = {1, 2, 3, 4};
  context.SetFolderEntryID(sizeof first, first);
  // Would show up in the context if it had kept the pointer.
  first[0] = 9;
  const BYTE expected[] = {1, 2, 3, 4};
  EXPECT_TRUE(context.folderEntryID.Equals(sizeof expected, expected));
  const BYTE second[] = {7, 7};
  context.SetFolderEntryID(sizeof second, second);
  EXPECT_TRUE(context.folderEntryID.Equals(2, second));
  // A size of zero clears the identifier even with a valid pointer.
  context.SetFolderEntryID(0, second);
  EXPECT_TRUE(context.folderEntryID.IsEmpty());
}

}  // namespace
