/*
 * Builds a small folder tree by hand and checks how it is flattened into visible rows. A node
 * holds entries, a parent entry owns its child node, and the rows below an entry count only while
 * that entry and those above it are expanded. Counting, lookup by row number, the walk that adds
 * node and depth, and the search for a parent entry are held against the same fixture tree, so
 * their answers have to agree. No state is shared between tests, as each builds its own nodes.
 */
#include "app/store/folder_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The result points into the string's own buffer. For a literal such as Id("Work") that string is
// a temporary which dies at the end of the full expression, so the bytes must be used or copied
// before then.
const BYTE* Id(const std::string& s) {
  return reinterpret_cast<const BYTE*>(s.data());
}

// The identifier doubles as the display name, widened one char at a time, which suits ASCII only:
// "Old" gives three identifier bytes and the name L"Old".
void Add(CFolderNode* node, const std::string& id) {
  AddFolder(node, static_cast<DWORD>(id.size()), Id(id), std::wstring(id.begin(), id.end()));
}

// Inbox (Work (Old), Home), Sent; then a closed parent "Archive" (2008).
struct Tree {
  // Only top is held by value. The three pointers merely observe nodes owned by their parent
  // entries, so they dangle once ClearFolderTree has run.
  CFolderNode top;
  CFolderNode* inbox = nullptr;
  CFolderNode* work = nullptr;
  CFolderNode* archive = nullptr;

  // Nodes are filled from the bottom up, and each raw pointer is taken before std::move empties
  // the unique_ptr that owned the node.
  Tree() {
    auto workChild = std::make_unique<CFolderNode>();
    work = workChild.get();
    Add(work, "Old");
    auto inboxChild = std::make_unique<CFolderNode>();
    inbox = inboxChild.get();
    // The identifier length is written by hand and must match the literal: 4 for "Work", 5 for
    // "Inbox", 7 for "Archive". The final 0 leaves the entry closed.
    AddFolderWithChildren(inbox, std::move(workChild), 4, Id("Work"), L"Work", 0);
    Add(inbox, "Home");
    AddFolderWithChildren(&top, std::move(inboxChild), 5, Id("Inbox"), L"Inbox", 0);
    Add(&top, "Sent");
    auto archiveChild = std::make_unique<CFolderNode>();
    archive = archiveChild.get();
    Add(archive, "2008");
    AddFolderWithChildren(&top, std::move(archiveChild), 7, Id("Archive"), L"Archive", 0);
  }
  ~Tree() { ClearFolderTree(&top); }

  // Indexes follow the order of adding: in top 0 is Inbox, 1 Sent and 2 Archive; in inbox 0 is
  // Work and 1 Home.
  FOLDERENTRY& Entry(CFolderNode* node, size_t i) { return node->entries[i]; }
};

std::wstring NameAt(CFolderNode* node, int row) {
  FOLDERENTRY* entry = FindVisibleFolder(node, row);
  return entry != nullptr ? entry->strName : L"<none>";
}

TEST(FolderTreeTest, AddedEntriesOwnCopiesAndLinkParents) {
  Tree tree;
  std::string id = "Mine";
  AddFolder(&tree.top, 4, Id(id), L"Mine");
  id[0] = 'X';  // the entry must not see the caller's bytes change
  const FOLDERENTRY& mine = tree.top.entries.back();
  EXPECT_EQ(mine.nKind, FOLDER_KIND_PLAIN);
  EXPECT_TRUE(mine.entryID.Equals(4, Id("Mine")));
  EXPECT_EQ(mine.pChild, nullptr);

  const FOLDERENTRY& inbox = tree.Entry(&tree.top, 0);
  EXPECT_EQ(inbox.nKind, FOLDER_KIND_PARENT);
  EXPECT_EQ(inbox.bExpanded, 0);
  EXPECT_EQ(inbox.pChild.get(), tree.inbox);
  EXPECT_EQ(tree.inbox->pParent, &tree.top);
  EXPECT_EQ(tree.work->pParent, tree.inbox);
  EXPECT_EQ(tree.top.pParent, nullptr);
}

TEST(FolderTreeTest, VisibleRowsFollowOpenState) {
  // Three top rows always show. An open Inbox adds two, an open Work one more if Inbox is open
  // too, and an open Archive one: 3 + 2 + 1 + 1 = 7 with all open, but 3 + 1 = 4 when Work is open
  // under a closed Inbox.
  const struct {
    bool inboxOpen;
    bool workOpen;
    bool archiveOpen;
    int count;
    std::vector<const wchar_t*> rows;  // names at rows 0..count-1, then none
  } cases[] = {
      {false, false, false, 3, {L"Inbox", L"Sent", L"Archive"}},
      {true, false, false, 5, {L"Inbox", L"Work", L"Home", L"Sent", L"Archive"}},
      {true, true, false, 6, {L"Inbox", L"Work", L"Old", L"Home", L"Sent", L"Archive"}},
      // An opened folder under a closed one stays hidden.
      {false, true, true, 4, {L"Inbox", L"Sent", L"Archive", L"2008"}},
      {true, true, true, 7, {L"Inbox", L"Work", L"Old", L"Home", L"Sent", L"Archive", L"2008"}},
  };
  for (const auto& c : cases) {
    Tree tree;
    // The flags are written straight into the entries with no call to announce it, so counting and
    // lookup must go by their present values.
    tree.Entry(&tree.top, 0).bExpanded = c.inboxOpen;
    tree.Entry(tree.inbox, 0).bExpanded = c.workOpen;
    tree.Entry(&tree.top, 2).bExpanded = c.archiveOpen;
    SCOPED_TRACE(c.count);
    EXPECT_EQ(CountVisibleFolders(&tree.top), c.count);
    for (int row = 0; row < c.count; ++row) EXPECT_EQ(NameAt(&tree.top, row), c.rows[row]);
    // Rows start at 0, so c.count is the first number past the end.
    EXPECT_EQ(FindVisibleFolder(&tree.top, c.count), nullptr);
    EXPECT_EQ(FindVisibleFolder(&tree.top, -1), nullptr);
  }
}

// Every shown row with the node that holds it and its depth, agreeing with FindVisibleFolder.
TEST(FolderTreeTest, WalkGivesTheHoldingNodeAndDepth) {
  Tree tree;
  tree.Entry(&tree.top, 0).bExpanded = 1;   // Inbox
  tree.Entry(tree.inbox, 0).bExpanded = 1;  // Work
  tree.Entry(&tree.top, 2).bExpanded = 1;   // Archive
  // Rows run depth first: an entry, then everything shown below it, then its next sibling. Depth
  // starts at 0 for entries of the node passed in.
  const struct {
    const wchar_t* name;
    CFolderNode* container;
    int depth;
  } rows[] = {
      {L"Inbox", &tree.top, 0},   {L"Work", tree.inbox, 1}, {L"Old", tree.work, 2},
      {L"Home", tree.inbox, 1},   {L"Sent", &tree.top, 0},  {L"Archive", &tree.top, 0},
      {L"2008", tree.archive, 1},
  };
  int row = 0;
  for (const auto& expected : rows) {
    SCOPED_TRACE(row);
    FolderRow found;
    // No row has depth -5, so a matching depth below proves that the call wrote it.
    found.nDepth = -5;
    ASSERT_TRUE(FindFolderRow(&tree.top, row, &found));
    FOLDERENTRY* entry = found.pEntry;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, FindVisibleFolder(&tree.top, row));
    EXPECT_EQ(entry->strName, expected.name);
    EXPECT_EQ(found.pNode, expected.container);
    EXPECT_EQ(found.nDepth, expected.depth);
    // The entry lies in the node it names.
    EXPECT_TRUE(entry >= &found.pNode->entries.front() && entry <= &found.pNode->entries.back());
    ++row;
  }
  for (int missing : {-1, 7, 100}) {
    // Rows 0 to 6 exist, so 7 is the first missing one. A failed lookup must leave the caller's
    // struct alone: the two marks set here and the null pEntry it starts with.
    FolderRow untouched;
    untouched.pNode = &tree.top;
    untouched.nDepth = 3;
    EXPECT_FALSE(FindFolderRow(&tree.top, missing, &untouched));
    EXPECT_EQ(untouched.pEntry, nullptr);
    EXPECT_EQ(untouched.pNode, &tree.top);
    EXPECT_EQ(untouched.nDepth, 3);
  }
  // A closed level is skipped as by FindVisibleFolder.
  tree.Entry(&tree.top, 0).bExpanded = 0;
  // Closing Inbox hides Work, Old and Home, which moves Sent from row 4 to row 1, although Work's
  // own flag is still set.
  FolderRow sent;
  ASSERT_TRUE(FindFolderRow(&tree.top, 1, &sent));
  EXPECT_EQ(sent.pEntry->strName, L"Sent");
  EXPECT_FALSE(FindFolderRow(nullptr, 0, &sent));
}

TEST(FolderTreeTest, ParentEntryIsTheOneHoldingTheNode) {
  Tree tree;
  EXPECT_EQ(ParentEntryOf(&tree.top), nullptr);
  EXPECT_EQ(ParentEntryOf(nullptr), nullptr);
  ASSERT_NE(ParentEntryOf(tree.inbox), nullptr);
  EXPECT_EQ(ParentEntryOf(tree.inbox)->strName, L"Inbox");
  EXPECT_EQ(ParentEntryOf(tree.work)->strName, L"Work");
  EXPECT_EQ(ParentEntryOf(tree.archive)->strName, L"Archive");
  // A node whose holder no longer lists it has no parent entry.
  CFolderNode orphan;
  // The link upwards is not enough: none of top's entries has this node as pChild, so the search
  // through the holder's entries ends without a match.
  orphan.pParent = &tree.top;
  EXPECT_EQ(ParentEntryOf(&orphan), nullptr);
}

TEST(FolderTreeTest, HiddenSubfolderIsNeverFound) {
  Tree tree;
  tree.Entry(tree.inbox, 0).bExpanded = 1;  // Work open, Inbox closed
  // The tree has seven entries in all, so this range runs well past both ends whatever is open.
  for (int row = -1; row < 20; ++row) {
    FOLDERENTRY* entry = FindVisibleFolder(&tree.top, row);
    if (entry != nullptr) {
      EXPECT_NE(entry->strName, L"Old") << row;
    }
  }
}

TEST(FolderTreeTest, EmptyTreeHasNoRows) {
  CFolderNode empty;
  EXPECT_EQ(CountVisibleFolders(&empty), 0);
  EXPECT_EQ(FindVisibleFolder(&empty, 0), nullptr);
  EXPECT_EQ(CountVisibleFolders(nullptr), 0);
  EXPECT_EQ(FindVisibleFolder(nullptr, 0), nullptr);
}

TEST(FolderTreeTest, ClearEmptiesTopAndDestroysEveryLevel) {
  Tree tree;
  // A deeper, opened level: the sanitizer build reports it if clearing leaves it behind.
  auto deep = std::make_unique<CFolderNode>();
  Add(deep.get(), "Deeper");
  // The last argument, 1, adds the entry already open, three levels below top.
  AddFolderWithChildren(tree.work, std::move(deep), 4, Id("Deep"), L"Deep", 1);
  ClearFolderTree(&tree.top);
  EXPECT_TRUE(tree.top.entries.empty());
  EXPECT_EQ(CountVisibleFolders(&tree.top), 0);
  // The node stays usable.
  Add(&tree.top, "Again");
  EXPECT_EQ(NameAt(&tree.top, 0), L"Again");
}

}  // namespace
