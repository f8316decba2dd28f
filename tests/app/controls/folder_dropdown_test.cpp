// The folder dropdown on the headless screen: the tree's rows and expanders, where the
// window goes as folders open and close, the scroll bar, and what a pick leaves in the
// inbox context and tells the owner.
#include "app/controls/folder_dropdown.h"

#include <gtest/gtest.h>

#include "tests/app/controls/dropdown_rig.h"

namespace {

constexpr int kRowPortrait = 49;

const ScreenSize kPortraitScreens[] = {{240, 400}, {240, 320}};
const ScreenSize kLandscapeScreens[] = {{400, 240}, {320, 240}};

class FolderRig : public CDropdownRig<CFolderDropDown> {
 public:
  using CDropdownRig::CDropdownRig;
  void TapRow(int nRow, int x) { Tap(x, nRow * dropdown.Scroller().RowHeight() + 24); }
};

class FolderDropdownTest : public DropdownTest {};

// Inbox (Work (Old), Home), Outbox, Sent Items; identifiers 1 to 6 in that order.
std::vector<TreeLine> SmallTree(LONG bInboxOpen, LONG bWorkOpen) {
  return {
      {0, L"Inbox", bInboxOpen}, {1, L"Work", bWorkOpen}, {2, L"Old"}, {1, L"Home"}, {0, L"Outbox"},
      {0, L"Sent Items"}};
}

TEST_F(FolderDropdownTest, ExpanderBandsOpenAndCloseFoldersAndTheRestOfTheRowPicks) {
  struct Case {
    const char* pszWhat;
    LONG bInboxOpen, bWorkOpen;
    int nRow, x;
    int nToggled;  // 1-based identifier of the folder that opens or closes, 0 for none
    int nPicked;   // 1-based identifier of the folder picked, 0 for none
  };
  const Case kCases[] = {
      {"closed, depth 0, left bound", 0, 0, 0, 15, 0, 1},
      {"closed, depth 0, first inside", 0, 0, 0, 16, 1, 0},
      {"closed, depth 0, on the arrow", 0, 0, 0, 20, 1, 0},
      {"closed, depth 0, last inside", 0, 0, 0, 25, 1, 0},
      {"closed, depth 0, right bound", 0, 0, 0, 26, 0, 1},
      {"closed, depth 0, just right", 0, 0, 0, 28, 0, 1},
      {"open, depth 0, x 28", 1, 0, 0, 28, 1, 0},
      {"open, depth 0, last inside", 1, 0, 0, 30, 1, 0},
      {"open, depth 0, right bound", 1, 0, 0, 31, 0, 1},
      {"closed, depth 1, left bound", 1, 0, 1, 25, 0, 2},
      {"closed, depth 1, first inside", 1, 0, 1, 26, 2, 0},
      {"closed, depth 1, last inside", 1, 0, 1, 35, 2, 0},
      {"closed, depth 1, right bound", 1, 0, 1, 36, 0, 2},
      {"open, depth 1, last inside", 1, 1, 1, 40, 2, 0},
      {"open, depth 1, right bound", 1, 1, 1, 41, 0, 2},
      {"plain folder on the arrow's place", 1, 0, 3, 20, 0, 5},
      {"plain subfolder at depth 2", 1, 1, 2, 30, 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    ResetInboxContext();
    BuildContextTree(SmallTree(c.bInboxOpen, c.bWorkOpen), 6);
    FolderRig rig(240, 400);
    rig.Open();
    CFolderNode& tree = GetInboxContext().folderTree;
    FOLDERENTRY& inbox = tree.entries[0];
    FOLDERENTRY& work = inbox.pChild->entries[0];
    rig.TapRow(c.nRow, c.x);

    EXPECT_EQ(inbox.bExpanded, (c.nToggled == 1) ? !c.bInboxOpen : c.bInboxOpen);
    EXPECT_EQ(work.bExpanded, (c.nToggled == 2) ? !c.bWorkOpen : c.bWorkOpen);
    EXPECT_EQ(rig.dropdown.Scroller().RowCount(), CountVisibleFolders(&tree));
    if (c.nPicked == 0) {
      EXPECT_TRUE(rig.owner.reports.empty());
      EXPECT_TRUE(rig.dropdown.IsOpen());
      // The pressed folder is focused, without the pressed look.
      EXPECT_EQ(rig.dropdown.Scroller().selection, c.nRow);
      EXPECT_FALSE(rig.dropdown.Scroller().tapPending);
    } else {
      ASSERT_EQ(rig.owner.reports.size(), 1u);
      EXPECT_TRUE(rig.owner.reports[0].folderEntryID.Equals(TestFolderID(c.nPicked)));
      EXPECT_FALSE(rig.dropdown.IsOpen());
    }
  }
}

// Portrait: the window is 3 pixels shorter at both ends while the rows overflow five; it
// moves only when a toggle crosses that line.
TEST_F(FolderDropdownTest, TogglesMoveThePortraitWindowByThreePixelsOnlyAcrossFiveRows) {
  const RECT kFull = {28, 45, 197, 290};
  const RECT kInset = {28, 48, 197, 287};
  struct Case {
    const char* pszWhat;
    std::vector<TreeLine> tree;
    int nRowsBefore, nRowsAfter;
    RECT rcBefore, rcAfter;
  };
  const Case kCases[] = {
      {"3 to 5 rows: stays",
       {{0, L"Inbox"}, {1, L"A"}, {1, L"B"}, {0, L"Outbox"}, {0, L"Sent"}},
       3,
       5,
       kFull,
       kFull},
      {"3 to 6 rows: inward",
       {{0, L"Inbox"}, {1, L"A"}, {1, L"B"}, {1, L"C"}, {0, L"Outbox"}, {0, L"Sent"}},
       3,
       6,
       kFull,
       kInset},
      {"6 to 3 rows: outward",
       {{0, L"Inbox", 1}, {1, L"A"}, {1, L"B"}, {1, L"C"}, {0, L"Outbox"}, {0, L"Sent"}},
       6,
       3,
       kInset,
       kFull},
      {"6 to 5 rows: outward",
       {{0, L"Inbox", 1}, {1, L"A"}, {0, L"B"}, {0, L"C"}, {0, L"D"}, {0, L"E"}},
       6,
       5,
       kInset,
       kFull},
      {"7 to 5 rows: outward",
       {{0, L"Inbox", 1}, {1, L"A"}, {1, L"B"}, {0, L"C"}, {0, L"D"}, {0, L"E"}, {0, L"F"}},
       7,
       5,
       kInset,
       kFull},
  };
  for (const ScreenSize& size : kPortraitScreens) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.pszWhat) + " on " + std::to_string(size.nHeight));
      ResetInboxContext();
      BuildContextTree(c.tree, 0);
      FolderRig rig(size.nWidth, size.nHeight);
      rig.Open();
      ASSERT_EQ(rig.dropdown.RowCount(), c.nRowsBefore);
      EXPECT_EQ(RectText(rig.Place()), RectText(CutToWorkArea(c.rcBefore, size)));
      rig.TapRow(0, 20);  // Inbox's arrow
      EXPECT_EQ(rig.dropdown.RowCount(), c.nRowsAfter);
      const RECT rcAfter = CutToWorkArea(c.rcAfter, size);
      EXPECT_EQ(RectText(rig.Place()), RectText(rcAfter));
      // The engine scrolls the area the window has now.
      EXPECT_EQ(rig.dropdown.Scroller().ViewHeight(), rcAfter.bottom - rcAfter.top);
    }
  }
}

// Inbox (A, B, C), Drafts (D1, D2), Outbox; Drafts closed.
std::vector<TreeLine> TwoParentsTree(LONG bInboxOpen) {
  return {{0, L"Inbox", bInboxOpen},
          {1, L"A"},
          {1, L"B"},
          {1, L"C"},
          {0, L"Drafts"},
          {1, L"D1"},
          {1, L"D2"},
          {0, L"Outbox"}};
}

TEST_F(FolderDropdownTest, OpeningAFolderInsideAnOverflowingListLeavesThePlaceAlone) {
  // 6 rows; opening another folder makes 8: the window stays inset (a move relative to its
  // last place would have pushed it out by 3 pixels).
  BuildContextTree(TwoParentsTree(1));
  FolderRig rig(240, 400);
  rig.Open();
  ASSERT_EQ(rig.dropdown.RowCount(), 6);
  const RECT rcStart = rig.Place();
  EXPECT_EQ(RectText(rcStart), RectText(RECT{28, 48, 197, 287}));
  rig.TapRow(4, 20);
  ASSERT_EQ(rig.dropdown.RowCount(), 8);
  EXPECT_EQ(RectText(rig.Place()), RectText(rcStart));
  rig.TapRow(4, 20);
  ASSERT_EQ(rig.dropdown.RowCount(), 6);
  EXPECT_EQ(RectText(rig.Place()), RectText(rcStart));
}

TEST_F(FolderDropdownTest, RepeatedExpandingAndCollapsingNeverDrifts) {
  BuildContextTree(TwoParentsTree(0));
  FolderRig rig(240, 400);
  rig.Open();
  const RECT rcStart = rig.Place();
  // Rows of Inbox and Drafts, toggled in turn: 3, 6, 8, 6, 3, 5, 8, 5 and back to 3 rows,
  // across the five-row line and on either side of it.
  const int kToggledRows[] = {0, 4, 4, 0, 1, 0, 0, 1};
  for (int nRound = 0; nRound < 5; ++nRound) {
    for (int nRow : kToggledRows) {
      SCOPED_TRACE("round " + std::to_string(nRound) + ", row " + std::to_string(nRow));
      rig.TapRow(nRow, 20);
      EXPECT_EQ(RectText(rig.Place()),
                RectText(CFolderDropDown::WindowRectFor(FALSE, rig.dropdown.RowCount())));
    }
    EXPECT_EQ(rig.dropdown.RowCount(), 3);
    EXPECT_EQ(RectText(rig.Place()), RectText(rcStart));
  }
  EXPECT_TRUE(rig.owner.reports.empty());
  for (FOLDERENTRY& entry : GetInboxContext().folderTree.entries) entry.bExpanded = 0;
  rig.Open();
  EXPECT_EQ(RectText(rig.Place()), RectText(rcStart));
}

TEST_F(FolderDropdownTest, LandscapeTogglesNeverMoveTheWindow) {
  for (const ScreenSize& size : kLandscapeScreens) {
    SCOPED_TRACE(size.nWidth);
    ResetInboxContext();
    BuildContextTree({{0, L"Inbox"}, {1, L"A"}, {1, L"B"}, {1, L"C"}, {0, L"Outbox"}});
    FolderRig rig(size.nWidth, size.nHeight);
    rig.Open();
    // Below the folder button, which on a 320-wide screen is further left.
    const RECT kLandscape = size.nWidth == 320 ? RECT{109, 42, 275, 186} : RECT{174, 42, 340, 186};
    EXPECT_EQ(RectText(rig.Place()), RectText(kLandscape));
    EXPECT_EQ(rig.dropdown.Scroller().RowHeight(), 36);
    rig.Tap(20, 18);
    ASSERT_EQ(rig.dropdown.RowCount(), 5);
    EXPECT_EQ(RectText(rig.Place()), RectText(kLandscape));
    rig.Tap(20, 18);
    ASSERT_EQ(rig.dropdown.RowCount(), 2);
    EXPECT_EQ(RectText(rig.Place()), RectText(kLandscape));
  }
}

TEST_F(FolderDropdownTest, ScrollBarOnlyAboveFiveRowsInPortraitAndFourInLandscape) {
  struct Case {
    ScreenSize size;
    int nRows;
    bool bBar;
  };
  // On a 320 x 240 screen the landscape place (x 174 to 340) reaches past the screen's right
  // edge, bar included, so landscape is looked at on the wide screen only.
  // On a 240 x 320 screen the window is cut at the owner's bottom (223 pixels): five rows no
  // longer fit whole, show the bar and ease to their end. They used to count as fitting, the
  // last row cut in half and out of reach.
  const Case kCases[] = {{{240, 400}, 5, false}, {{240, 400}, 6, true},  {{240, 320}, 5, true},
                         {{240, 320}, 6, true},  {{400, 240}, 4, false}, {{400, 240}, 5, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.size.nWidth) + "x" + std::to_string(c.size.nHeight) + ", " +
                 std::to_string(c.nRows) + " rows");
    ResetInboxContext();
    std::vector<TreeLine> lines;
    static const wchar_t* kNames[] = {L"F1", L"F2", L"F3", L"F4", L"F5", L"F6"};
    for (int i = 0; i < c.nRows; ++i) lines.push_back({0, kNames[i]});
    BuildContextTree(lines, 1);
    FolderRig rig(c.size.nWidth, c.size.nHeight);
    rig.Open();
    const bool bLandscape = c.size.nWidth > c.size.nHeight;
    // Row 1 is a plain row: the bar's place shows the row's background unless a bar is there.
    const int y = rig.dropdown.Scroller().RowHeight() + 10;
    const int xTrack = bLandscape ? 162 : 165;
    const POINT pTrack = rig.At(xTrack, y);
    const POINT pRow = rig.At(100, y);
    EXPECT_EQ(rig.screen.Pixel(pTrack.x, pTrack.y) != rig.screen.Pixel(pRow.x, pRow.y), c.bBar);
    // Dragged up and let go, rows that do not fit ease to their end, the others back to the
    // top.
    CKineticScroller& s = rig.dropdown.Scroller();
    const POINT p = rig.At(100, 2 * s.RowHeight() + 10);
    rig.screen.PenDown(p.x, p.y);
    rig.screen.PenMove(p.x, p.y - 20);
    rig.screen.PenMove(p.x, p.y - 40);
    rig.screen.PenUp(p.x, p.y - 40);
    rig.screen.Advance(1000);
    EXPECT_EQ(s.offset, c.bBar ? static_cast<float>(s.BottomLimit()) : 0.0f);
    EXPECT_EQ(s.BottomLimit() < 0, c.bBar);
  }
}

TEST_F(FolderDropdownTest, APickStoresTheFolderHidesTheDropdownAndThenTellsTheOwner) {
  BuildContextTree(SmallTree(1, 0), 5);  // Outbox current
  GetInboxContext().nFolderIndex = 3;
  FolderRig rig(240, 400);
  rig.Open();
  ASSERT_EQ(rig.dropdown.Scroller().selection, 3);
  rig.TapRow(2, 100);  // Home
  ASSERT_EQ(rig.owner.reports.size(), 1u);
  const DropdownReport& report = rig.owner.reports[0];
  EXPECT_EQ(report.uMsg, static_cast<UINT>(UM_FOLDER_PICKED));
  EXPECT_EQ(report.wParam, 0u);
  EXPECT_EQ(report.lParam, 0);
  EXPECT_FALSE(report.bSenderVisible);
  EXPECT_EQ(report.strFolderName, L"Home");
  EXPECT_EQ(report.nFolderIndex, 2);
  EXPECT_TRUE(report.folderEntryID.Equals(TestFolderID(4)));
  EXPECT_EQ(rig.dropdown.ChosenName(), L"Home");
  EXPECT_TRUE(rig.dropdown.ChosenEntry().Equals(TestFolderID(4)));
  EXPECT_FALSE(rig.dropdown.IsOpen());
}

TEST_F(FolderDropdownTest, PickingTheCurrentFolderKeepsTheDropdownOpenAndReportsNothing) {
  BuildContextTree(SmallTree(0, 0), 5);
  GetInboxContext().nFolderIndex = 1;
  FolderRig rig(240, 400);
  rig.Open();
  rig.TapRow(1, 100);  // Outbox, the current folder
  EXPECT_TRUE(rig.owner.reports.empty());
  EXPECT_TRUE(rig.dropdown.IsOpen());
  EXPECT_EQ(GetInboxContext().strFolderName, L"Outbox");
  EXPECT_EQ(GetInboxContext().nFolderIndex, 1);
}

TEST_F(FolderDropdownTest, EnterPicksTheSelectedRowAndTheActionKeyOnlyPresses) {
  BuildContextTree(SmallTree(0, 0), 5);
  GetInboxContext().nFolderIndex = 1;
  FolderRig rig(240, 400);
  rig.Open();
  SetFocus(rig.dropdown.m_hWnd);
  rig.screen.KeyDown(VK_ACTION);
  EXPECT_TRUE(rig.dropdown.Scroller().keyHeld);
  rig.screen.KeyUp(VK_ACTION);
  EXPECT_FALSE(rig.dropdown.Scroller().keyHeld);
  EXPECT_TRUE(rig.owner.reports.empty());
  rig.screen.Key(VK_DOWN);  // Sent Items
  rig.screen.Key(VK_RETURN);
  ASSERT_EQ(rig.owner.reports.size(), 1u);
  EXPECT_EQ(rig.owner.reports[0].strFolderName, L"Sent Items");
  EXPECT_EQ(rig.owner.reports[0].nFolderIndex, 2);
}

TEST_F(FolderDropdownTest, RowsThatNameNoFolderActivateNothing) {
  BuildContextTree(SmallTree(0, 0), 5);
  FolderRig rig(240, 400);
  rig.Open();
  // The owner passes rows from other processes on (UM_PICK_FOLDER_ROW).
  for (int nRow : {-1, 3, 99}) rig.dropdown.ActivateRow(nRow);
  // A tap below the last row.
  rig.TapRow(4, 100);
  EXPECT_TRUE(rig.owner.reports.empty());
  EXPECT_TRUE(rig.dropdown.IsOpen());
  rig.dropdown.ActivateRow(0);
  ASSERT_EQ(rig.owner.reports.size(), 1u);
  EXPECT_EQ(rig.owner.reports[0].strFolderName, L"Inbox");
}

TEST_F(FolderDropdownTest, AnEmptyTreeShowsWhiteAndIgnoresTapsAndKeys) {
  FolderRig rig(240, 400);
  rig.Open();
  EXPECT_EQ(rig.dropdown.RowCount(), 0);
  const POINT p = rig.At(100, 100);
  EXPECT_EQ(rig.screen.Pixel(p.x, p.y), RGB(255, 255, 255));
  rig.TapRow(0, 100);
  for (int vk : {VK_DOWN, VK_UP, VK_RETURN}) rig.screen.Key(vk);
  EXPECT_TRUE(rig.owner.reports.empty());
  EXPECT_TRUE(rig.dropdown.IsOpen());
}

TEST_F(FolderDropdownTest, APickBeforeTheWindowExistsChangesNothing) {
  BuildContextTree(SmallTree(0, 0), 5);
  GetInboxContext().nFolderIndex = 1;
  FolderRig rig(240, 400);
  rig.dropdown.ActivateRow(0);
  EXPECT_EQ(GetInboxContext().strFolderName, L"Outbox");
  EXPECT_EQ(GetInboxContext().nFolderIndex, 1);
  EXPECT_TRUE(GetInboxContext().folderEntryID.Equals(TestFolderID(5)));
  EXPECT_TRUE(rig.owner.reports.empty());
}

TEST_F(FolderDropdownTest, TheFirstRowHasTheLineAboveAndTheLastRowTheShadowBelow) {
  const COLORREF kWhite = RGB(255, 255, 255);
  for (int nRows = 1; nRows <= 3; ++nRows) {
    SCOPED_TRACE(std::to_string(nRows) + " rows");
    ResetInboxContext();
    std::vector<TreeLine> lines;
    static const wchar_t* kNames[] = {L"F1", L"F2", L"F3"};
    for (int i = 0; i < nRows; ++i) lines.push_back({0, kNames[i]});
    BuildContextTree(lines, 1);
    FolderRig rig(240, 400);
    rig.Open();
    const POINT pLine = rig.At(100, 0);
    const POINT pBelowLast = rig.At(100, nRows * kRowPortrait + 2);
    const POINT pFarBelow = rig.At(100, nRows * kRowPortrait + 20);
    EXPECT_NE(rig.screen.Pixel(pLine.x, pLine.y), kWhite);
    // A single row is the first one and gets no shadow.
    EXPECT_EQ(rig.screen.Pixel(pBelowLast.x, pBelowLast.y) != kWhite, nRows > 1);
    EXPECT_EQ(rig.screen.Pixel(pFarBelow.x, pFarBelow.y), kWhite);
  }
}

TEST_F(FolderDropdownTest, EachOpeningSelectsTheCurrentFolderWhereverItsRowIsNow) {
  BuildContextTree(SmallTree(1, 0), 4);  // Home, row 2 while the Inbox is open
  GetInboxContext().nFolderIndex = 2;
  FolderRig rig(240, 400);
  rig.Open();
  EXPECT_EQ(rig.dropdown.Scroller().selection, 2);
  // Work opens above Home: Home moves to row 3.
  rig.TapRow(1, 30);
  rig.dropdown.Hide();
  rig.Open();
  EXPECT_EQ(rig.dropdown.Scroller().selection, 3);
  // Hidden inside the closed Inbox, the stored row stands.
  rig.TapRow(0, 20);
  rig.Open();
  EXPECT_EQ(rig.dropdown.Scroller().selection, 2);
  EXPECT_EQ(rig.dropdown.Scroller().offset, 0.0f);
}

TEST_F(FolderDropdownTest, DragsCannotPullTheRowsBelowTheTopAndLongListsSettleAtTheirEnd) {
  std::vector<TreeLine> lines;
  static const wchar_t* kNames[] = {L"F1", L"F2", L"F3", L"F4", L"F5", L"F6", L"F7", L"F8"};
  for (const wchar_t* szName : kNames) lines.push_back({0, szName});
  BuildContextTree(lines, 1);
  FolderRig rig(240, 400);
  rig.Open();
  CKineticScroller& s = rig.dropdown.Scroller();
  POINT p = rig.At(100, 100);
  rig.screen.PenDown(p.x, p.y);
  rig.screen.PenMove(p.x, p.y + 30);
  EXPECT_EQ(s.offset, 0.0f);
  rig.screen.PenUp(p.x, p.y + 30);
  // Flung up past the end, the list comes back to where its last row meets the bottom.
  rig.screen.PenDown(p.x, p.y + 100);
  for (int i = 1; i <= 10; ++i) rig.screen.PenMove(p.x, p.y + 100 - 30 * i);
  rig.screen.PenUp(p.x, p.y - 200);
  rig.screen.Advance(2000);
  EXPECT_EQ(s.offset, static_cast<float>(s.BottomLimit()));
  EXPECT_EQ(s.BottomLimit(), (287 - 48) - 8 * kRowPortrait);
  EXPECT_TRUE(rig.owner.reports.empty());
}

TEST_F(FolderDropdownTest, OpeningAgainAfterARotationPlacesAndLaysOutForTheNewOrientation) {
  BuildContextTree(SmallTree(1, 0), 1);
  FolderRig rig(240, 400);
  rig.Open();
  EXPECT_EQ(RectText(rig.Place()), RectText(RECT{28, 45, 197, 290}));
  rig.screen.Rotate();
  rig.Open();  // the owner's relayout opens it again
  EXPECT_EQ(RectText(rig.Place()), RectText(RECT{174, 42, 340, 186}));
  EXPECT_EQ(rig.dropdown.Scroller().RowHeight(), 36);
  EXPECT_TRUE(rig.dropdown.Scroller().Landscape());
  rig.screen.Rotate();
  rig.Open();
  EXPECT_EQ(RectText(rig.Place()), RectText(RECT{28, 45, 197, 290}));
  EXPECT_EQ(rig.dropdown.Scroller().RowHeight(), kRowPortrait);
}

}  // namespace
