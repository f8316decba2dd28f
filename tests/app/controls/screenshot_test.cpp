// The two dropdowns as the user sees them, compared with reference pictures.
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include "app/controls/account_dropdown.h"
#include "app/controls/folder_dropdown.h"
#include "tests/app/controls/dropdown_rig.h"

namespace {

class DropdownScreenshotTest : public DropdownTest {};

// Text edges may come out a little differently with other versions of the fonts.
const ScreenshotTolerance kTolerance = {16, 60};

::testing::AssertionResult MatchesScreen(HeadlessScreen& screen, const RECT& rc,
                                         const std::string& strExpected) {
  // Takes the pixels from the screen, not from the window alone, so whatever lies over the
  // rectangle is in the picture too.
  const ScreenImage image = CaptureScreen(screen, rc);
  // An empty capture gets its own failure message and is never passed on for comparison.
  if (image.pixels.empty()) return ::testing::AssertionFailure() << "nothing on the screen there";
  return MatchesScreenshot(image.pixels.data(), image.nWidth, image.nHeight, image.nWidth,
                           strExpected, kTolerance);
}

// The dropdown's window and the shadow of its last row below it.
RECT Around(HWND hWnd) {
  RECT rc = ScreenRectOf(hWnd);
  // Grows the rectangle downwards only; the other three sides stay at the window's edges.
  rc.bottom += 4;
  return rc;
}

// Call it after ResetInboxContext, which clears the previous case's state. The names include a
// long one with an ampersand, a character that Win32 text drawing treats as a prefix unless told
// not to.
void BuildFolders() {
  BuildContextTree({{0, L"Inbox", 1},
                    {1, L"Work", 0},
                    {2, L"Old"},
                    {1, L"R&D reports with a long name"},
                    {0, L"Outbox"},
                    {0, L"Sent Items"},
                    {0, L"Deleted Items"},
                    {0, L"Drafts"}},
                   5);
  GetInboxContext().nFolderIndex = 3;
}

TEST_F(DropdownScreenshotTest, FolderDropdown) {
  struct Case {
    const char* pszName;
    int nWidth, nHeight;
    bool bPressSecondRow;
  };
  const Case kCases[] = {{"folder_dropdown_portrait", 240, 400, false},
                         {"folder_dropdown_landscape", 400, 240, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // The context is filled before the rig opens the dropdown, so the folders are there when it
    // appears.
    ResetInboxContext();
    BuildFolders();
    CDropdownRig<CFolderDropDown> rig(c.nWidth, c.nHeight);
    rig.Open();
    const RECT rc = ScreenRectOf(rig.dropdown.m_hWnd);
    // The point is 54 pixels below the window's top: one row of 36 and half of the next. The pen
    // stays down while the picture is taken, so it shows the pressed row.
    if (c.bPressSecondRow) rig.screen.PenDown(rc.left + 100, rc.top + 36 + 18);
    EXPECT_TRUE(MatchesScreen(rig.screen, rc, ScreenshotPath(c.pszName)));
    if (c.bPressSecondRow) {
      // Slides to 76 pixels below the top, past the second row's end at 72, so the pen isn't
      // lifted on the row it pressed.
      rig.screen.PenMove(rc.left + 100, rc.top + 36 + 40);
      rig.screen.PenUp(rc.left + 100, rc.top + 36 + 40);
    }
  }
}

TEST_F(DropdownScreenshotTest, AccountDropdown) {
  struct Case {
    const char* pszName;
    int nWidth, nHeight;
    int nStores;
  };
  // Each case takes the first nStores entries of kAccounts: 3 ends with Work, 6 takes in the very
  // long name as well. A larger number would read past the array.
  const Case kCases[] = {{"account_dropdown_portrait", 240, 320, 3},
                         {"account_dropdown_landscape", 320, 240, 6}};
  static const AccountLine kAccounts[] = {{L"Messages", 2},
                                          {L"Outlook E-mail", 0},
                                          {L"Work", 14},
                                          {L"Home", 0},
                                          {L"A very long account name indeed", 1},
                                          {L"Shop", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    ResetInboxContext();
    BuildContextAccounts(std::vector<AccountLine>(kAccounts, kAccounts + c.nStores), 1);
    CDropdownRig<CAccountDropDown> rig(c.nWidth, c.nHeight);
    rig.Open();
    // Uses the enlarged rectangle, so the reference pictures are 4 pixels taller than the window.
    EXPECT_TRUE(MatchesScreen(rig.screen, Around(rig.dropdown.m_hWnd), ScreenshotPath(c.pszName)));
  }
}

}  // namespace
