// The account dropdown on the headless screen: its place for the number of accounts, the
// rows with their unread counts, scrolling only when the rows overflow, and what a pick
// leaves in the inbox context and tells the owner.
#include "app/controls/account_dropdown.h"

#include <gtest/gtest.h>

#include "tests/app/controls/dropdown_rig.h"

namespace {

// Two portrait and two landscape sizes. On 240x320 the client area ends at 320 - 52 = 268, so it
// cuts the tallest place, whose bottom is 290.
const ScreenSize kScreens[] = {{240, 400}, {240, 320}, {400, 240}, {320, 240}};

class AccountRig : public CDropdownRig<CAccountDropDown> {
 public:
  using CDropdownRig::CDropdownRig;
  // Aims 20 pixels below the row's top and assumes an unscrolled list: row 2 at height 49 is
  // tapped at y = 118.
  void TapRow(int nRow) { Tap(80, nRow * dropdown.Scroller().RowHeight() + 20); }
};

class AccountDropdownTest : public DropdownTest {};

// Holds eight titles, so nStores may be at most 8. No account has unread messages.
std::vector<AccountLine> Accounts(int nStores) {
  static const wchar_t* kTitles[] = {L"Messages", L"Outlook E-mail", L"Work", L"Home",
                                     L"Club",     L"Shop",           L"Old",  L"Spare"};
  std::vector<AccountLine> accounts;
  for (int i = 0; i < nStores; ++i) accounts.push_back({kTitles[i], 0});
  return accounts;
}

TEST_F(AccountDropdownTest, ThePlaceFollowsTheNumberOfAccountRows) {
  struct Case {
    int nAccountRows;  // the closing row included
    BOOL bLandscape;
    RECT rc;
  };
  // The height is the listed rows plus 8 pixels while they fit: three account rows in portrait
  // list two, 2 * 49 + 8 = 106, from 45 to 151. Beyond five listed rows in portrait or four in
  // landscape it stays at the bare rows, 5 * 49 = 245 or 4 * 36 = 144, without the 8 pixels.
  const Case kCases[] = {
      {1, FALSE, {0, 45, 169, 53}},  {2, FALSE, {0, 45, 169, 102}}, {3, FALSE, {0, 45, 169, 151}},
      {6, FALSE, {0, 45, 169, 298}}, {7, FALSE, {0, 45, 169, 290}}, {9, FALSE, {0, 45, 169, 290}},
      {1, TRUE, {10, 42, 176, 50}},  {3, TRUE, {10, 42, 176, 122}}, {5, TRUE, {10, 42, 176, 194}},
      {6, TRUE, {10, 42, 176, 186}}, {9, TRUE, {10, 42, 176, 186}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.nAccountRows) + (c.bLandscape ? " landscape" : " portrait"));
    EXPECT_EQ(RectText(CAccountDropDown::WindowRectFor(c.bLandscape, c.nAccountRows)),
              RectText(c.rc));
  }
  // Opened on each screen, the window lies there.
  for (const ScreenSize& size : kScreens) {
    for (int nAccountRows : {1, 3, 9}) {
      SCOPED_TRACE(SizeText(size) + ", " + std::to_string(nAccountRows) + " rows");
      ResetInboxContext();
      // One fewer, because BuildContextAccounts adds the closing row itself.
      BuildContextAccounts(Accounts(nAccountRows - 1));
      AccountRig rig(size.nWidth, size.nHeight);
      rig.Open();
      EXPECT_EQ(RectText(rig.Place()),
                RectText(CutToWorkArea(
                    CAccountDropDown::WindowRectFor(IsLandscape(size), nAccountRows), size)));
      EXPECT_EQ(rig.dropdown.RowCount(), nAccountRows - 1);
    }
  }
}

TEST_F(AccountDropdownTest, OnlyOverflowingRowsScrollAndDrawTheBar) {
  struct Case {
    ScreenSize size;
    int nStores;
    bool bScrolls;
  };
  // On a 240 x 320 screen the window is cut at the owner's bottom (223 pixels): five rows no
  // longer fit whole and scroll. They used to count as fitting, the last row cut in half.
  const Case kCases[] = {{{240, 400}, 2, false}, {{240, 400}, 5, false}, {{240, 400}, 6, true},
                         {{240, 320}, 5, true},  {{240, 320}, 6, true},  {{400, 240}, 4, false},
                         {{400, 240}, 5, true},  {{320, 240}, 4, false}, {{320, 240}, 5, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(SizeText(c.size) + ", " + std::to_string(c.nStores) + " accounts");
    ResetInboxContext();
    BuildContextAccounts(Accounts(c.nStores));
    AccountRig rig(c.size.nWidth, c.size.nHeight);
    rig.Open();
    CKineticScroller& s = rig.dropdown.Scroller();
    const int h = s.RowHeight();
    const int xTrack = IsLandscape(c.size) ? 162 : 165;
    const POINT pTrack = rig.At(xTrack, h + 10);
    const POINT pRow = rig.At(100, h + 10);
    EXPECT_EQ(rig.screen.Pixel(pTrack.x, pTrack.y) != rig.screen.Pixel(pRow.x, pRow.y), c.bScrolls);
    // A drag up moves the rows only when they overflow.
    const POINT p = rig.At(80, h + 20);
    rig.screen.PenDown(p.x, p.y);
    rig.screen.PenMove(p.x, p.y - 20);
    rig.screen.PenMove(p.x, p.y - 40);
    EXPECT_EQ(s.offset, c.bScrolls ? -40.0f : 0.0f);
    rig.screen.PenUp(p.x, p.y - 40);
    rig.screen.Advance(1000);
    EXPECT_TRUE(rig.owner.reports.empty());
  }
}

TEST_F(AccountDropdownTest, ReleasedBeyondTheBottomTheRowsEaseBackToTheirEnd) {
  BuildContextAccounts(Accounts(6));  // seven account rows, six listed
  AccountRig rig(240, 400);
  rig.Open();
  CKineticScroller& s = rig.dropdown.Scroller();
  // Five rows show and six are listed, so the end is 245 - 294 = -49. The drag of 150 pixels below
  // goes well past it.
  ASSERT_EQ(s.BottomLimit(), 245 - 6 * 49);
  const POINT p = rig.At(80, 200);
  rig.screen.PenDown(p.x, p.y);
  for (int i = 1; i <= 5; ++i) rig.screen.PenMove(p.x, p.y - 30 * i);
  // Repeating the position leaves the pen without speed, so what moves the rows after the release
  // is the ease back and not a fling.
  rig.screen.PenMove(p.x, p.y - 150);  // still at the end of the drag
  rig.screen.PenUp(p.x, p.y - 150);
  EXPECT_LT(s.offset, static_cast<float>(s.BottomLimit()));
  rig.screen.Advance(1000);
  EXPECT_EQ(s.offset, static_cast<float>(s.BottomLimit()));
  EXPECT_FALSE(s.IsAnimating());
}

// The owner copies the context and the dropdown's visibility when the message arrives. The report
// therefore proves the order: index stored and dropdown hidden first, message sent afterwards.
TEST_F(AccountDropdownTest, APickStoresTheAccountIndexHidesAndSendsTheRow) {
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(SizeText(size));
    ResetInboxContext();
    BuildContextAccounts(Accounts(3), 0);
    AccountRig rig(size.nWidth, size.nHeight);
    rig.Open();
    // The current account's row keeps the dropdown open.
    rig.TapRow(0);
    EXPECT_TRUE(rig.owner.reports.empty());
    EXPECT_TRUE(rig.dropdown.IsOpen());
    rig.TapRow(2);
    ASSERT_EQ(rig.owner.reports.size(), 1u);
    const DropdownReport& report = rig.owner.reports[0];
    EXPECT_EQ(report.uMsg, static_cast<UINT>(UM_ACCOUNT_PICKED));
    EXPECT_EQ(report.wParam, 2u);
    EXPECT_EQ(report.lParam, 0);
    EXPECT_EQ(report.nAccountIndex, 2);
    EXPECT_FALSE(report.bSenderVisible);
    EXPECT_FALSE(rig.dropdown.IsOpen());
  }
}

TEST_F(AccountDropdownTest, EnterPicksTheSelectedRowAndPressesBelowTheRowsSelectTheLast) {
  BuildContextAccounts(Accounts(2), 1);  // Outlook E-mail current
  AccountRig rig(240, 400);
  rig.Open();
  CKineticScroller& s = rig.dropdown.Scroller();
  EXPECT_EQ(s.selection, 1);
  // Below the rows, over the shadow: the last row, which is current, so nothing happens.
  const POINT p = rig.At(80, 2 * 49 + 4);
  rig.screen.Tap(p.x, p.y);
  EXPECT_EQ(s.selection, 1);
  EXPECT_TRUE(rig.owner.reports.empty());
  rig.screen.Key(VK_DOWN);  // wraps to row 0
  EXPECT_EQ(s.selection, 0);
  rig.screen.Key(VK_RETURN);
  ASSERT_EQ(rig.owner.reports.size(), 1u);
  EXPECT_EQ(rig.owner.reports[0].wParam, 0u);
  // Row 0 was not current, so Enter picks it and the context moves from account 1 to 0.
  EXPECT_EQ(GetInboxContext().nAccountIndex, 0);
}

// A row shows the account's title alone, whatever its unread count: the page of accounts
// shows the counts. An added "( n )" used to take the title's room ("Outlook E-...").
TEST_F(AccountDropdownTest, RowsShowTheTitleAloneWhateverTheirUnreadCount) {
  ScreenImage frames[2];
  for (int nWithCounts = 0; nWithCounts < 2; ++nWithCounts) {
    ResetInboxContext();
    const LONG n = nWithCounts != 0 ? 3 : 0;
    BuildContextAccounts({{L"Messages", 0}, {L"Outlook E-mail", n}, {L"Work", 4 * n}}, 2);
    AccountRig rig(240, 400);
    rig.Open();
    frames[nWithCounts] = CaptureScreen(rig.screen);
  }
  ASSERT_EQ(frames[0].pixels.size(), frames[1].pixels.size());
  EXPECT_TRUE(frames[0].pixels == frames[1].pixels);
}

TEST_F(AccountDropdownTest, WithoutAccountsTheDropdownIsAnEmptyStripThatPicksNothing) {
  struct Case {
    const char* pszWhat;
    bool bClosingRow;
  };
  // An empty context and one with only the closing row must look the same, since that row is not
  // listed.
  for (const Case& c : {Case{"no rows at all", false}, Case{"the closing row alone", true}}) {
    SCOPED_TRACE(c.pszWhat);
    ResetInboxContext();
    if (c.bClosingRow) BuildContextAccounts({});
    AccountRig rig(240, 400);
    rig.Open();
    EXPECT_EQ(rig.dropdown.RowCount(), 0);
    EXPECT_EQ(RectText(rig.Place()), RectText(RECT{0, 45, 169, 53}));
    // The strip is 8 pixels high, so y = 4 hits its middle. Neither the tap nor the keys have a
    // row to select or pick.
    const POINT p = rig.At(80, 4);
    rig.screen.Tap(p.x, p.y);
    for (int vk : {VK_DOWN, VK_UP, VK_RETURN}) rig.screen.Key(vk);
    EXPECT_TRUE(rig.owner.reports.empty());
    EXPECT_TRUE(rig.dropdown.IsOpen());
  }
}

TEST_F(AccountDropdownTest, OpeningAgainAfterARotationFollowsTheNewOrientation) {
  BuildContextAccounts(Accounts(8), 0);
  AccountRig rig(240, 400);
  rig.Open();
  EXPECT_EQ(RectText(rig.Place()), RectText(RECT{0, 45, 169, 290}));
  // The dropdown is still open here, so the second Open has to work out place, row height and
  // visible rows again for 400x240.
  rig.screen.Rotate();
  rig.Open();
  EXPECT_EQ(RectText(rig.Place()), RectText(RECT{10, 42, 176, 186}));
  EXPECT_EQ(rig.dropdown.Scroller().RowHeight(), 36);
  EXPECT_EQ(rig.dropdown.Scroller().VisibleRows(), 4);
  // The landscape bar runs along the client area's right edge.
  const POINT pTrack = rig.At(162, 36 + 10);
  const POINT pRow = rig.At(100, 36 + 10);
  EXPECT_NE(rig.screen.Pixel(pTrack.x, pTrack.y), rig.screen.Pixel(pRow.x, pRow.y));
}

}  // namespace

namespace {

// Where the main window opens the dropdown: below its anchor, as tall as the listed rows plus
// their shadow, five rows at most in portrait and four in landscape, without the shadow when
// they overflow.
struct DropdownCase {
  int nAccountRows;  // the closing row included
  BOOL bLandscape;
  RECT rc;
};

class AccountDropdownPlaceTest : public ::testing::TestWithParam<DropdownCase> {};

TEST_P(AccountDropdownPlaceTest, GrowsByRowsUpToItsMaximum) {
  const DropdownCase& c = GetParam();
  const RECT rc = CAccountDropDown::WindowRectFor(c.bLandscape, c.nAccountRows);
  EXPECT_EQ(c.rc.left, rc.left);
  EXPECT_EQ(c.rc.top, rc.top);
  EXPECT_EQ(c.rc.right, rc.right);
  EXPECT_EQ(c.rc.bottom, rc.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountDropdownPlaceTest,
    ::testing::Values(
        DropdownCase{0, FALSE, {0, 45, 169, 53}},  // no account rows at all
        DropdownCase{1, FALSE, {0, 45, 169, 53}},  // only the closing row
        DropdownCase{3, FALSE, {0, 45, 169, 151}}, DropdownCase{6, FALSE, {0, 45, 169, 298}},
        DropdownCase{7, FALSE, {0, 45, 169, 290}}, DropdownCase{9, FALSE, {0, 45, 169, 290}},
        DropdownCase{1, TRUE, {10, 42, 176, 50}}, DropdownCase{3, TRUE, {10, 42, 176, 122}},
        DropdownCase{5, TRUE, {10, 42, 176, 194}}, DropdownCase{6, TRUE, {10, 42, 176, 186}},
        DropdownCase{9, TRUE, {10, 42, 176, 186}}));

}  // namespace
