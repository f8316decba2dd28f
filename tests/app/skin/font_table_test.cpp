// The shared font table, point-size and bold fonts, screen capabilities.
#include "app/skin/font_table.h"

#include <gtest/gtest.h>

#include "app/skin/bitmap_draw.h"
#include "tests/support/gdi_test_util.h"

namespace {

// Checks the fonts that the program creates by reading their LOGFONTW back, and the text drawn
// with them by its pixels. The table tests share one FontTable that is created before the first of
// them and deleted after the last, so no test may delete one of its entries. The remaining tests
// create their own fonts and delete them. The screen dpi is global state, so a test that changes
// it sets it back to 96.
LOGFONTW LogFontOf(HFONT font) {
  LOGFONTW lf{};
  EXPECT_EQ(int(sizeof(lf)), GetObjectW(font, sizeof(lf), &lf));
  return lf;
}

class FontTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CreateFontTable(s_table); }
  static void TearDownTestSuite() { DeleteFontTable(s_table); }
  static FontTable s_table;
};
FontTable FontTableTest::s_table;

TEST_F(FontTableTest, EntriesRunByWeightThenHeight) {
  EXPECT_EQ(0, FontTableIndex(400, 10));
  EXPECT_EQ(15, FontTableIndex(600, 10));
  EXPECT_EQ(59, FontTableIndex(900, 24));
  // Each weight has 15 entries for the heights 10 to 24, so the index is 15 times the position of
  // the weight plus the height minus 10. Weight 700 is at position 2, and height 16 gives 30 + 6 =
  // 36.
  EXPECT_EQ(2 * 15 + 6, FontTableIndex(700, 16));
  for (int w = 0; w < 4; ++w) {
    for (int h = 10; h <= 24; ++h) {
      LOGFONTW lf = LogFontOf(s_table.hFonts[w * 15 + h - 10]);
      const LONG weights[4] = {400, 600, 700, 900};
      // A negative height asks Windows for that character height without the internal leading; a
      // positive one would mean the whole cell.
      EXPECT_EQ(-h, lf.lfHeight);
      EXPECT_EQ(weights[w], lf.lfWeight);
      EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
      EXPECT_EQ(0x22, lf.lfPitchAndFamily);
      EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
    }
  }
}

TEST_F(FontTableTest, DrawTableTextUsesTheEntryAndRestoresTheFont) {
  TestCanvas canvas(120, 40);
  canvas.Fill(0xFFFFFFFFu);
  SetBkMode(canvas.dc(), OPAQUE);
  HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_FONT);
  RECT r{0, 0, 120, 40};
  RECT small = r, large = r;
  // DT_CALCRECT measures and does not draw, so the canvas stays white, and the bottom edges show
  // which font was used for each call.
  DrawTableText(s_table, canvas.dc(), L"Mm", -1, &small, DT_CALCRECT, 0, 10, 600);
  DrawTableText(s_table, canvas.dc(), L"Mm", -1, &large, DT_CALCRECT, 0, 24, 900);
  EXPECT_LT(small.bottom, large.bottom);
  EXPECT_EQ(before, GetCurrentObject(canvas.dc(), OBJ_FONT));
  // Unlike the font, the background mode and the text colour are not put back; callers find them
  // changed.
  EXPECT_EQ(TRANSPARENT, GetBkMode(canvas.dc()));
  DrawTableText(s_table, canvas.dc(), L"Mm", -1, &r, 0x40000, RGB(255, 0, 0), 16, 400);
  EXPECT_EQ(RGB(255, 0, 0), GetTextColor(canvas.dc()));
  bool red = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) red = red || canvas.At(x, y) == 0xFFFF0000u;
  EXPECT_TRUE(red);
}

// The writer draws a run of texts of several colours and sizes as DrawTableText would, one
// after the other, and leaves the DC as they would.
TEST_F(FontTableTest, TheWriterDrawsAsDrawTableTextDoes) {
  struct Text {
    const wchar_t* sz;
    COLORREF cr;
    int nHeight;
    int nWeight;
  };
  // Neighbouring texts share font and colour, differ in weight alone, or differ in colour and
  // height. A writer that failed to notice one of these changes would draw the next text with the
  // wrong font or colour.
  const Text texts[] = {{L"Anna", 0, 16, 400},           {L"12:00 PM", 0, 16, 400},
                        {L"Subject", 0xFFFFFF, 14, 400}, {L"( 3 )", 0xFF0000, 16, 400},
                        {L"Bold", 0xFF0000, 16, 700},    {L"Last", 0x00FF00, 10, 400}};
  TestCanvas written(200, 140), drawn(200, 140);
  for (TestCanvas* c : {&written, &drawn}) {
    c->Fill(0xFF808080u);
    // Both DCs start in a state that none of the texts sets, so the checks at the end can tell
    // what the drawing left behind.
    SetBkMode(c->dc(), OPAQUE);
    SetTextColor(c->dc(), RGB(1, 2, 3));
  }
  HGDIOBJ before = GetCurrentObject(written.dc(), OBJ_FONT);
  {
    // The inner block ends the writer's life before the font is checked, so a font put back by its
    // destructor counts as well.
    CTableTextWriter writer(s_table, written.dc());
    for (int i = 0; i < 6; ++i) {
      RECT rc = {0, i * 22, 200, i * 22 + 22};
      writer.Draw(texts[i].sz, -1, &rc, DT_WORD_ELLIPSIS, texts[i].cr, texts[i].nHeight,
                  texts[i].nWeight);
    }
  }
  for (int i = 0; i < 6; ++i) {
    RECT rc = {0, i * 22, 200, i * 22 + 22};
    DrawTableText(s_table, drawn.dc(), texts[i].sz, -1, &rc, DT_WORD_ELLIPSIS, texts[i].cr,
                  texts[i].nHeight, texts[i].nWeight);
  }
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(drawn.At(x, y), written.At(x, y)) << x << "," << y;
  EXPECT_EQ(before, GetCurrentObject(written.dc(), OBJ_FONT));
  EXPECT_EQ(TRANSPARENT, GetBkMode(written.dc()));
  EXPECT_EQ(GetTextColor(drawn.dc()), GetTextColor(written.dc()));
}

struct PointCase {
  int dpi;
  int points;
  LONG height;
};

class PointFontTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointFontTest, CellHeightFollowsTheDpi) {
  const PointCase& c = GetParam();
  PlatformSetScreenDpi(c.dpi);
  TestCanvas canvas(1, 1);
  HFONT font = CreatePointFont(canvas.dc(), c.points, L"TAHOMA", 700);
  LOGFONTW lf = LogFontOf(font);
  EXPECT_EQ(c.height, lf.lfHeight);
  EXPECT_EQ(700, lf.lfWeight);
  EXPECT_EQ(CLEARTYPE_QUALITY, lf.lfQuality);
  EXPECT_STREQ(L"TAHOMA", lf.lfFaceName);
  EXPECT_TRUE(DeleteObject(font));
  PlatformSetScreenDpi(96);
}

// The height is points * dpi / 72 with the fraction dropped: 14 * 96 / 72 = 18.67 gives 18, and 16
// * 131 / 72 = 29.1 gives 29. It is positive and so means the cell height, unlike the negative
// heights in the table.
INSTANTIATE_TEST_SUITE_P(Heights, PointFontTest,
                         ::testing::Values(PointCase{96, 12, 16}, PointCase{96, 14, 18},
                                           PointCase{96, 16, 21}, PointCase{96, 17, 22},
                                           PointCase{192, 14, 37}, PointCase{131, 16, 29}));

TEST(PointFontTest, LongFaceNamesAreCut) {
  TestCanvas canvas(1, 1);
  HFONT font = CreatePointFont(canvas.dc(), 12, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 400);
  // The name has 36 characters, but lfFaceName holds 32 including the terminator, so 31 remain.
  EXPECT_EQ(31u, wcslen(LogFontOf(font).lfFaceName));
  DeleteObject(font);
}

TEST(BoldFontTest, BoldOfNoneIsTheBoldSystemFont) {
  LOGFONTW system = LogFontOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  // A null font is accepted and stands for the system font, whose height and face the result takes
  // over.
  HFONT bold = CreateBoldFont(nullptr);
  ASSERT_NE(nullptr, bold);
  LOGFONTW lf = LogFontOf(bold);
  EXPECT_EQ(FW_BOLD, lf.lfWeight);
  EXPECT_EQ(system.lfHeight, lf.lfHeight);
  EXPECT_STREQ(system.lfFaceName, lf.lfFaceName);
  DeleteObject(bold);
}

TEST(BoldFontTest, BoldOfAFontKeepsItsSizeAndAnUnknownHandleGivesNone) {
  LOGFONTW lf{};
  lf.lfHeight = -15;
  wcscpy(lf.lfFaceName, L"Tahoma");
  HFONT font = CreateFontIndirectW(&lf);
  HFONT bold = CreateBoldFont(font);
  EXPECT_EQ(-15, LogFontOf(bold).lfHeight);
  EXPECT_EQ(FW_BOLD, LogFontOf(bold).lfWeight);
  // The bold font is an object of its own, so it and the font it was made from are deleted
  // separately.
  DeleteObject(bold);
  DeleteObject(font);
  // The address of an int is no font handle. Such a handle gives null, whereas a null handle falls
  // back to the system font.
  int notAFont = 0;
  EXPECT_EQ(nullptr, CreateBoldFont(reinterpret_cast<HFONT>(&notAFont)));
}

TEST(ScreenCapsTest, ReadsTheScreenDpi) {
  EXPECT_EQ(96, GetScreenDeviceCaps(LOGPIXELSY));
  PlatformSetScreenDpi(131);
  // The dpi is set once and read here through LOGPIXELSX, after LOGPIXELSY above, so one setting
  // must serve both directions and a new value must be seen at once.
  EXPECT_EQ(131, GetScreenDeviceCaps(LOGPIXELSX));
  PlatformSetScreenDpi(96);
}

}  // namespace
