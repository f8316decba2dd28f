#include "app/scroll/scroll_bar.h"

#include <gtest/gtest.h>

namespace {

struct ThumbCase {
  const char* pszName;
  ScrollBarMetrics metrics;
  int nRows;
  float fOffset;
  // When FALSE, rcThumb is not compared.
  BOOL bBar;
  RECT rcThumb;
};

TEST(ScrollBar, ThumbFollowsTheOffset) {
  const ScrollBarMetrics dropdown = DropdownScrollBarMetrics(FALSE, 0);
  const ScrollBarMetrics accountLandscape = DropdownScrollBarMetrics(TRUE, 220);
  const ScrollBarMetrics dialog = FolderDialogScrollBarMetrics(FALSE);
  const ScrollBarMetrics dialogLandscape = FolderDialogScrollBarMetrics(TRUE);
  const ScrollBarMetrics dialog320 = FolderDialogScrollBarMetrics(TRUE, 320);
  // Lengths use integer division: landscape with five rows gives 144 / 5 * 4 = 112, and half a 36
  // px row of travel moves the thumb by half of 144 - 112, to 16. Past the end nothing is clamped,
  // so the thumb may leave the track.
  const ThumbCase kCases[] = {
      {"five rows, no bar", dropdown, 5, 0.0f, FALSE, {}},
      // (245 / 6) * 5 = 200; one row of travel moves it by 245 - 200.
      {"six rows at the top", dropdown, 6, 0.0f, TRUE, {164, 0, 168, 200}},
      {"six rows at the end", dropdown, 6, -49.0f, TRUE, {164, 45, 168, 245}},
      {"six rows past the end", dropdown, 6, -98.0f, TRUE, {164, 90, 168, 290}},
      // Pulled past the top the thumb shortens: 200 - 20 / 49 * 45.
      {"six rows pulled down", dropdown, 6, 20.0f, TRUE, {164, 0, 168, 181}},
      {"135 rows", dropdown, 135, 0.0f, TRUE, {164, 0, 168, 5}},
      {"136 rows", dropdown, 136, 0.0f, TRUE, {164, 0, 168, 10}},
      {"136 rows at the end", dropdown, 136, -131.0f * 49, TRUE, {164, 235, 168, 245}},
      {"landscape account, four rows", accountLandscape, 4, 0.0f, FALSE, {}},
      {"landscape account, five rows", accountLandscape, 5, -18.0f, TRUE, {215, 16, 219, 128}},
      {"dialog, six rows", dialog, 6, 0.0f, FALSE, {}},
      // (348 / 7) * 6 = 294; travel base 324.
      {"dialog, seven rows half way", dialog, 7, -27.0f, TRUE, {235, 15, 239, 309}},
      {"landscape dialog, four rows", dialogLandscape, 4, 0.0f, TRUE, {395, 0, 399, 138}},
      {"320-wide dialog, four rows", dialog320, 4, 0.0f, TRUE, {315, 0, 319, 138}},
  };
  for (const ThumbCase& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // Seeded with -1 so that a thumb edge left unwritten cannot match an expected value by chance.
    RECT rc = {-1, -1, -1, -1};
    ASSERT_EQ(ScrollThumbRect(c.metrics, c.nRows, c.fOffset, &rc), c.bBar);
    if (!c.bBar) continue;
    EXPECT_EQ(rc.left, c.rcThumb.left);
    EXPECT_EQ(rc.top, c.rcThumb.top);
    EXPECT_EQ(rc.right, c.rcThumb.right);
    EXPECT_EQ(rc.bottom, c.rcThumb.bottom);
  }
}

// On a 240 x 320 screen a portrait dropdown is cut at its owner's bottom: its track is the
// window's height and its row limit the rows shown whole, so at the list's end the thumb has
// moved down and still ends inside the window. The 240 x 400 track ran it below the window.
TEST(ScrollBar, TheShortScreensDropdownTrackIsItsWindow) {
  const int nView = 223;  // 268 - 45
  const ScrollBarMetrics shortBar = DropdownScrollBarMetrics(FALSE, 0, 0, nView);
  EXPECT_EQ(shortBar.rcTrack.bottom, nView);
  EXPECT_EQ(shortBar.nTrackHeight, nView);
  EXPECT_EQ(shortBar.nTravelBase, nView);
  EXPECT_EQ(shortBar.nRowLimit, 4);
  RECT rc = {};
  EXPECT_FALSE(ScrollThumbRect(shortBar, 4, 0.0f, &rc));
  for (int nRows : {5, 6, 9, 40}) {
    SCOPED_TRACE(nRows);
    const float fEnd = static_cast<float>(nView - nRows * 49);
    ASSERT_TRUE(ScrollThumbRect(shortBar, nRows, fEnd, &rc));
    EXPECT_LE(rc.bottom, nView);
    EXPECT_GT(rc.top, 0);
  }
  // The tall screen keeps its fixed track, also for the folder dropdown's inset window.
  EXPECT_EQ(DropdownScrollBarMetrics(FALSE, 0, 1, 239).rcTrack.bottom, 245);
  EXPECT_EQ(DropdownScrollBarMetrics(FALSE, 0, 1, 239).nRowLimit, 5);
}

TEST(ScrollBar, TracksOfEachListAndLayout) {
  // Paired by index with kExpected, and the loop bound of 5 must follow both. The width argument
  // sets the right edge: 166 for the dropdown gives 166, 320 for the dialog gives 319.
  const RECT kTracks[] = {
      DropdownScrollBarMetrics(FALSE, 0).rcTrack, DropdownScrollBarMetrics(TRUE, 166).rcTrack,
      FolderDialogScrollBarMetrics(FALSE).rcTrack, FolderDialogScrollBarMetrics(TRUE).rcTrack,
      FolderDialogScrollBarMetrics(TRUE, 320).rcTrack};
  const RECT kExpected[] = {{162, 0, 169, 245},
                            {159, 0, 166, 144},
                            {233, 0, 240, 348},
                            {393, 0, 399, 186},
                            {313, 0, 319, 186}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(kTracks[i].left, kExpected[i].left) << i;
    EXPECT_EQ(kTracks[i].right, kExpected[i].right) << i;
    EXPECT_EQ(kTracks[i].bottom, kExpected[i].bottom) << i;
  }
}

}  // namespace
