// The title area's rule for the account dropdown and the dropdown's own placement agree for
// every number of account rows, so the main window may use either.
#include <gtest/gtest.h>

#include "app/controls/account_dropdown.h"
#include "app/shell/title_area.h"

namespace {

TEST(DropdownRectTest, TitleAreaAndDropdownAgree) {
  CGeometryTable geometry;
  for (int bLandscape = 0; bLandscape < 2; ++bLandscape) {
    for (int nRows = 0; nRows <= 12; ++nRows) {
      RECT rcShell = AccountDropdownRect(geometry, nRows - 1, bLandscape);
      RECT rcDropdown = CAccountDropDown::WindowRectFor(bLandscape, nRows);
      EXPECT_EQ(rcShell.left, rcDropdown.left);
      EXPECT_EQ(rcShell.top, rcDropdown.top);
      EXPECT_EQ(rcShell.right, rcDropdown.right);
      EXPECT_EQ(rcShell.bottom, rcDropdown.bottom) << nRows << " rows, landscape " << bLandscape;
    }
  }
}

}  // namespace
