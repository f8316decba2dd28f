// The dialog title line: its height by dpi and the strip it draws.
#include "app/skin/dialog_title.h"

#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "tests/support/gdi_test_util.h"

namespace {

// Checks the height and the pixels of the dialog title at several screen densities. The dpi is
// read once and kept, so a new value from PlatformSetScreenDpi counts only after ForgetScreenDpi.
// The fixture's TearDown does both to return to 96, which keeps the tests independent of their
// order. The canvases are grey and a little higher than the title, so drawing too far down is
// noticed.
TEST(TitleHeightTest, FollowsTheScreenDpi) {
  EXPECT_EQ(24, TitleHeightAt(96));
  // The 24 pixels at 96 dpi grow in proportion and are rounded: 131 * 24 / 96 = 32.75 gives 33.
  EXPECT_EQ(33, TitleHeightAt(131));
  EXPECT_EQ(48, TitleHeightAt(192));
  PlatformSetScreenDpi(131);
  ForgetScreenDpi();
  EXPECT_EQ(33, TitleHeight());
  PlatformSetScreenDpi(96);
  EXPECT_EQ(33, TitleHeight());  // read once and kept
  ForgetScreenDpi();
  EXPECT_EQ(24, TitleHeight());
}

class DialogTitleTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void TearDown() override {
    PlatformSetScreenDpi(96);
    ForgetScreenDpi();
  }
  HeadlessScreen screen{240, 400};
};

int CountRow(const TestCanvas& c, int y, uint32_t argb) {
  int n = 0;
  for (int x = 0; x < c.width(); ++x) n += c.At(x, y) == argb ? 1 : 0;
  return n;
}

TEST_P(DialogTitleTest, WhiteStripAndOneLineAt96Dpi) {
  const int h = TitleHeight();
  TestCanvas canvas(240, h + 4);
  canvas.Fill(0xFF808080u);
  DrawDialogTitle(canvas.dc(), GetParam(), h);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF holds red in its lowest byte, while the canvas holds it above green and blue, so
  // the channels are put together again with full alpha.
  uint32_t highlight = 0xFF000000u | (GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl);
  int white = 0, text = 0;
  for (int y = 0; y < h; ++y) {
    white += CountRow(canvas, y, 0xFFFFFFFFu);
    text += CountRow(canvas, y, highlight);
  }
  bool empty = GetParam()[0] == 0;
  if (empty) {
    EXPECT_EQ(240 * h, white);
    EXPECT_EQ(0, text);
  } else {
    EXPECT_GT(text, 10);
    // The text starts after the margin of 8 pixels.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_EQ(0xFFFFFFFFu, canvas.At(x, y));
    }
  }
  // The line lies in row h, just below the h rows of the strip, so the title covers h + 1 rows in
  // all and row h + 1 must still be grey.
  EXPECT_EQ(240, CountRow(canvas, h, 0xFF000000u));
  if (empty) {
    EXPECT_EQ(240, CountRow(canvas, h - 1, 0xFFFFFFFFu));
  }
  EXPECT_EQ(240, CountRow(canvas, h + 1, 0xFF808080u));
}

TEST_P(DialogTitleTest, TwoLinesFrom144Dpi) {
  PlatformSetScreenDpi(192);
  ForgetScreenDpi();
  const int h = TitleHeight();
  ASSERT_EQ(48, h);
  TestCanvas canvas(240, h + 2);
  canvas.Fill(0xFF808080u);
  DrawDialogTitle(canvas.dc(), GetParam(), h);
  EXPECT_EQ(240, CountRow(canvas, h, 0xFF000000u));
  // The second line takes the last row of the strip and not a further row below it, which is why
  // the margin check ends before h - 1.
  EXPECT_EQ(240, CountRow(canvas, h - 1, 0xFF000000u));
  EXPECT_EQ(240, CountRow(canvas, h + 1, 0xFF808080u));
  EXPECT_EQ(240, CountRow(canvas, 0, 0xFFFFFFFFu));
  // The margin grows with the dpi: (192 + 6) * 8 / 96 = 16.
  for (int y = 0; y < h - 1; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(0xFFFFFFFFu, canvas.At(x, y));
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, DialogTitleTest, ::testing::Values(L"Manage Folders", L""));

}  // namespace
