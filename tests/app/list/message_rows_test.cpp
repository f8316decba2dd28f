/*
 * Exercises CMessageRows, which a loading thread fills while the window's thread reads and changes
 * it, using rows built in memory and no window or message store. The load tests share one order of
 * calls: BeginLoad gives a number, TakeSetAside fills a RowPublication with rows to reuse, and
 * Publish hands over rows one at a time under that number. Calls with a number that was dropped,
 * or followed by a newer load, must change nothing.
 */
#include "app/list/message_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Only the first byte varies, so equal arguments give equal IDs and different arguments give IDs
// that do not match.
CEntryID Id(BYTE b) {
  const BYTE bytes[4] = {b, 0x10, 0x20, 0x30};
  CEntryID id;
  id.Assign(sizeof(bytes), bytes);
  return id;
}

MessageItem Row(BYTE b, const wchar_t* subject, DWORD flags = 0) {
  MessageItem item;
  // The length 4 has to agree with the array in Id. The temporary ID lives until the end of this
  // statement, so its bytes can be read only during the call.
  item.SetEntryID(4, Id(b).Bytes());
  item.strSubject = subject;
  item.dwFlags = flags;
  return item;
}

std::vector<std::wstring> Subjects(const CMessageRows& rows) {
  std::vector<std::wstring> subjects;
  // ReadRows lends the vector by reference, so the subjects are copied out and compared after it
  // has returned.
  rows.ReadRows([&](const std::vector<MessageItem>& all) {
    for (const MessageItem& row : all) subjects.push_back(row.strSubject);
  });
  return subjects;
}

class MessageRowsTest : public ::testing::Test {
 protected:
  // Index 0 starts unread and index 1 read. SetRows leaves the item and unread counts at 0; they
  // are set separately.
  void SetUp() override { rows.SetRows({Row(1, L"one"), Row(2, L"two", MSGFLAG_READ_BIT)}); }
  CMessageRows rows;
};

TEST(MessageRowsEmptyTest, HasNoRowsAndZeroCounts) {
  CMessageRows rows;
  MessageItem item;
  EXPECT_EQ(rows.RowCount(), 0);
  EXPECT_EQ(rows.ItemCount(), 0);
  EXPECT_EQ(rows.UnreadCount(), 0);
  EXPECT_FALSE(rows.GetRow(0, item));
  EXPECT_EQ(rows.FindRow(Id(1)), -1);
}

TEST(MessageRowsSelectionTest, KeepsTheSelectionOnARow) {
  // The result is the nearest valid index: 7 of 3 rows gives 2, and -1 gives 0. An empty list also
  // gives 0, which is no row there, so the result alone does not prove that a row exists.
  const struct {
    int nSelection, nRows, nExpected;
  } cases[] = {
      {0, 3, 0}, {2, 3, 2},  {3, 3, 2},  // a removed last row leaves the index at the count
      {7, 3, 2}, {-1, 3, 0}, {0, 0, 0}, {2, 0, 0}, {1, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CMessageRows::ClampSelection(c.nSelection, c.nRows), c.nExpected)
        << c.nSelection << " of " << c.nRows;
}

TEST_F(MessageRowsTest, GivesCopiesOfRowsInRange) {
  MessageItem item;
  ASSERT_TRUE(rows.GetRow(1, item));
  EXPECT_EQ(item.strSubject, L"two");
  // Changing the copy must not reach the stored row, which the next line reads again.
  item.strSubject = L"changed";
  EXPECT_EQ(Subjects(rows), (std::vector<std::wstring>{L"one", L"two"}));
  EXPECT_FALSE(rows.GetRow(2, item));
  EXPECT_FALSE(rows.GetRow(-1, item));
  EXPECT_EQ(rows.RowCount(), 2);
}

TEST_F(MessageRowsTest, FindsRowsByEntryID) {
  EXPECT_EQ(rows.FindRow(Id(1)), 0);
  EXPECT_EQ(rows.FindRow(Id(2)), 1);
  EXPECT_EQ(rows.FindRow(Id(3)), -1);
  EXPECT_TRUE(rows.HasRow(Id(2)));
  EXPECT_FALSE(rows.HasRow(CEntryID()));
}

TEST_F(MessageRowsTest, RemovesARowAndTellsWhichOne) {
  int nIndex = -1;
  MessageItem removed;
  ASSERT_TRUE(rows.RemoveRow(Id(2), &nIndex, &removed));
  EXPECT_EQ(nIndex, 1);
  EXPECT_EQ(removed.strSubject, L"two");
  EXPECT_EQ(Subjects(rows), (std::vector<std::wstring>{L"one"}));
  // A second removal with the same ID finds nothing, returns false and leaves the other row in
  // place.
  EXPECT_FALSE(rows.RemoveRow(Id(2), &nIndex, nullptr));
  EXPECT_EQ(rows.RowCount(), 1);
}

TEST_F(MessageRowsTest, MarksTheMatchingRowOnly) {
  EXPECT_TRUE(rows.MarkRead(Id(1), true));
  // Row 2 starts read, so this clears its flag: the call works in both directions. An ID without a
  // row gives false.
  EXPECT_TRUE(rows.MarkRead(Id(2), false));
  EXPECT_FALSE(rows.MarkRead(Id(9), true));
  MessageItem first, second;
  ASSERT_TRUE(rows.GetRow(0, first));
  ASSERT_TRUE(rows.GetRow(1, second));
  EXPECT_TRUE(first.IsRead());
  EXPECT_FALSE(second.IsRead());
}

TEST_F(MessageRowsTest, MendsTextsFlagsAndStatusButKeepsTheRest) {
  // A single row replaces the two of the fixture, so Id(2) is unknown when it is mended below.
  rows.SetRows({Row(1, L"one")});
  MessageItem fresh;
  fresh.strName = L"Ann";
  fresh.strSubject = L"fresh";
  fresh.strTime = L"10:00";
  fresh.strAddress = L"ann@example.org";
  fresh.strClass = L"IPM.Note";
  fresh.dwFlags = MSGFLAG_READ_BIT;
  fresh.dwStatus = 5;
  fresh.nSimIndex = 9;
  ASSERT_TRUE(rows.MendRow(Id(1), fresh));
  EXPECT_FALSE(rows.MendRow(Id(2), fresh));
  MessageItem row;
  ASSERT_TRUE(rows.GetRow(0, row));
  EXPECT_EQ(row.strName, L"Ann");
  EXPECT_EQ(row.strSubject, L"fresh");
  EXPECT_EQ(row.strTime, L"10:00");
  EXPECT_EQ(row.strAddress, L"ann@example.org");
  EXPECT_EQ(row.strClass, L"IPM.Note");
  EXPECT_EQ(row.dwFlags, MSGFLAG_READ_BIT);
  EXPECT_EQ(row.dwStatus, 5u);
  // The 9 in the fresh item is not taken over. The row also keeps its own entry ID, although the
  // fresh item has none set.
  EXPECT_EQ(row.nSimIndex, 0);
  EXPECT_TRUE(row.MatchesEntryID(4, Id(1).Bytes()));
}

TEST(MessageRowsCountTest, KeepsTheItemCountWhenTheFolderHasNone) {
  CMessageRows rows;
  rows.SetCounts(7, 3);
  EXPECT_EQ(rows.ItemCount(), 7);
  EXPECT_EQ(rows.UnreadCount(), 3);
  // A count of -1 leaves the item count at 7, while the unread count passed with it still goes
  // from 3 to 2.
  rows.SetCounts(-1, 2);
  EXPECT_EQ(rows.ItemCount(), 7);
  EXPECT_EQ(rows.UnreadCount(), 2);
  rows.SetItemCount(1);
  rows.SetUnreadCount(0);
  EXPECT_EQ(rows.ItemCount(), 1);
  EXPECT_EQ(rows.UnreadCount(), 0);
}

TEST_F(MessageRowsTest, ALoadReusesTheRowsSetAsideAndPublishesItsOwn) {
  rows.SetItemCount(5);
  // The rows leave the visible list at once but are kept for the next load. The 5 set before is
  // what the publication later gives as nExpected.
  rows.SetAside();
  EXPECT_EQ(rows.RowCount(), 0);
  LONG nLoad = rows.BeginLoad();
  RowPublication publication;
  rows.TakeSetAside(publication);
  EXPECT_EQ(publication.previous.size(), 2u);
  EXPECT_EQ(publication.nExpected, 5u);
  // nReused is the index of the next old row to reuse, so it moves on with each one taken;
  // otherwise a row already moved from would be used again.
  MessageItem item = std::move(publication.previous[publication.nReused++]);
  item.strSubject = L"new";
  rows.Publish(nLoad, &item, publication);
  EXPECT_TRUE(publication.bStarted);
  EXPECT_EQ(Subjects(rows), (std::vector<std::wstring>{L"new"}));
  EXPECT_TRUE(rows.SetItemCountFor(nLoad, 1));
  EXPECT_TRUE(rows.SetUnreadCountFor(nLoad, 1));
  EXPECT_EQ(rows.ItemCount(), 1);
  EXPECT_EQ(rows.UnreadCount(), 1);
}

// A sort starts from the rows of the order before: the first row read replaces them, and
// they are lent on to the rows still to come.
TEST_F(MessageRowsTest, TheFirstPublicationReplacesTheRowsShown) {
  LONG nLoad = rows.BeginLoad();
  RowPublication publication;
  // Nothing was set aside, so there is nothing to lend yet and the two old rows stay visible until
  // the first Publish.
  rows.TakeSetAside(publication);
  EXPECT_TRUE(publication.previous.empty());
  MessageItem item = Row(3, L"three");
  rows.Publish(nLoad, &item, publication);
  EXPECT_EQ(Subjects(rows), (std::vector<std::wstring>{L"three"}));
  // The first Publish moved the two replaced rows into the publication, with nReused still 0, so
  // both are free for reuse. The second Publish appends.
  EXPECT_EQ(publication.previous.size(), 2u);
  EXPECT_EQ(publication.nReused, 0u);
  MessageItem next = Row(4, L"four");
  rows.Publish(nLoad, &next, publication);
  EXPECT_EQ(Subjects(rows), (std::vector<std::wstring>{L"three", L"four"}));
}

TEST_F(MessageRowsTest, AnEmptyFolderStillReplacesTheRowsShown) {
  LONG nLoad = rows.BeginLoad();
  RowPublication publication;
  rows.TakeSetAside(publication);
  // A null item adds no row but still counts as the first publication, which is what clears the
  // old rows.
  rows.Publish(nLoad, nullptr, publication);
  EXPECT_EQ(rows.RowCount(), 0);
}

TEST_F(MessageRowsTest, ADroppedOrFollowedLoadPublishesNothing) {
  LONG nFirst = rows.BeginLoad();
  LONG nSecond = rows.BeginLoad();
  EXPECT_NE(nFirst, nSecond);
  EXPECT_EQ(rows.LoadNumber(), nSecond);
  // Now neither number is valid: the first was overtaken by the second, and the second is dropped
  // here.
  rows.DropLoad();
  for (LONG nLoad : {nFirst, nSecond}) {
    RowPublication publication;
    MessageItem item = Row(3, L"late");
    rows.Publish(nLoad, &item, publication);
    EXPECT_EQ(item.strSubject, L"late");  // not taken
    EXPECT_FALSE(rows.SetItemCountFor(nLoad, 9));
    EXPECT_FALSE(rows.SetUnreadCountFor(nLoad, 9));
  }
  EXPECT_EQ(Subjects(rows), (std::vector<std::wstring>{L"one", L"two"}));
  EXPECT_EQ(rows.ItemCount(), 0);
  EXPECT_EQ(rows.UnreadCount(), 0);
}

TEST_F(MessageRowsTest, ALoadThatDoesNotStartReleasesTheRowsSetAside) {
  rows.SetAside();
  // The rows set aside are given up, so the load that follows gets none to reuse and the list
  // stays empty.
  rows.ReleaseSetAside();
  LONG nLoad = rows.BeginLoad();
  RowPublication publication;
  rows.TakeSetAside(publication);
  EXPECT_TRUE(publication.previous.empty());
  rows.Publish(nLoad, nullptr, publication);
  EXPECT_EQ(rows.RowCount(), 0);
}

// The load thread publishes while the window's thread reads and mends; the rows stay whole.
TEST(MessageRowsThreadTest, PublishingWhileReadingKeepsRowsWhole) {
  CMessageRows rows;
  const int kRows = 2000;
  LONG nLoad = rows.BeginLoad();
  std::thread loader([&] {
    RowPublication publication;
    rows.TakeSetAside(publication);
    for (int i = 0; i < kRows; ++i) {
      // The remainder keeps the value within a byte. Each ID therefore occurs ten times in the
      // 2000 rows, and Id(1) has a match from the second row on.
      MessageItem item = Row(static_cast<BYTE>(i % 200), L"row");
      rows.Publish(nLoad, &item, publication);
    }
    rows.SetItemCountFor(nLoad, kRows);
  });
  int nSeen = 0;
  // Only the loader adds rows and nothing removes them, so a count once read stays a lower bound:
  // row nSeen - 1 must exist, and the later ReadRows must see at least nSeen rows.
  while (nSeen < kRows) {
    nSeen = rows.RowCount();
    MessageItem item;
    if (nSeen > 0) {
      ASSERT_TRUE(rows.GetRow(nSeen - 1, item));
      EXPECT_EQ(item.strSubject, L"row");
    }
    rows.MarkRead(Id(1), true);
    rows.ReadRows([&](const std::vector<MessageItem>& all) {
      EXPECT_GE(static_cast<int>(all.size()), nSeen);
    });
  }
  // The loader sets the item count after its last row, possibly after the loop above has ended, so
  // the count is checked only once the thread has finished.
  loader.join();
  EXPECT_EQ(rows.ItemCount(), kRows);
}

}  // namespace
