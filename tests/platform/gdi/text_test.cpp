// Fonts and text: LOGFONT heights, DrawText formats, glyph fallback.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/sys/debug.h"
#include "tests/support/gdi_test_util.h"

namespace {

// Draws and measures text on off-screen canvases and judges the result by pixels, by the rectangle
// DrawTextW fills in or by the height it returns. Ink means a pixel that is not pure white, so the
// tests that count it fill the canvas with white first. MakeFont supplies the fonts; a test
// selects one into the canvas's context, draws, and puts another font back before it deletes its
// own. With DT_CALCRECT nothing is drawn and the rectangle receives the size, so tests that only
// measure get by with a tiny canvas. Parameterised tests cover placement and control characters,
// and the last test draws from two threads.
bool IsInked(uint32_t p) {
  return (p & 0x00FFFFFFu) != 0x00FFFFFFu;
}

// A negative height asks for the height of the characters, a positive one for that of the whole
// cell. The caller owns the font and deletes it. face must fit lfFaceName with its terminator,
// since wcscpy does not check the length.
HFONT MakeFont(LONG height, LONG weight, const wchar_t* face = L"Tahoma") {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wcscpy(lf.lfFaceName, face);
  return CreateFontIndirectW(&lf);
}

// Gives each test a fresh white canvas with black text and no background fill, so whatever IsInked
// finds there comes from the glyphs.
class TextTest : public ::testing::Test {
 protected:
  TextTest() : canvas(200, 60) {
    canvas.Fill(0xFFFFFFFFu);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
  }
  TestCanvas canvas;
};

TEST_F(TextTest, DrawsInkInsideItsRectangleOnly) {
  HFONT font = MakeFont(-16, FW_NORMAL);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  RECT r{10, 10, 60, 40};
  EXPECT_GT(DrawTextW(canvas.dc(), L"Hello world, a long line", -1, &r, 0x8824), 0);
  int inked = canvas.CountWhere(IsInked);
  EXPECT_GT(inked, 20);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Right and bottom are exclusive: column 59 may carry ink, column 60 may not. The text is
      // longer than the 50 pixels of the box, so this fails if the drawing is not clipped.
      if (x < 10 || x >= 60 || y < 10 || y >= 40) {
        ASSERT_FALSE(IsInked(canvas.At(x, y))) << x << "," << y;
      }
    }
  }
  // The old font goes back first, so that DeleteObject gets a font this context no longer uses.
  SelectObject(canvas.dc(), old);
  EXPECT_TRUE(DeleteObject(font));
}

// A face the system lacks still draws (with the sans-serif fallback) and says so once;
// present faces say nothing.
TEST_F(TextTest, AMissingFaceFallsBackAndIsToldOnce) {
  std::vector<std::wstring> lines;
  // The sink holds a reference to lines, so it has to be taken out again before lines goes out of
  // scope.
  PlatformSetDebugSink([&lines](const std::wstring& line) { lines.push_back(line); });
  // The second round draws both faces again; four draws in all must still leave one line.
  for (int round = 0; round < 2; ++round) {
    for (const wchar_t* face : {L"Tahoma", L"No Such Face Anywhere"}) {
      HFONT font = MakeFont(-14, FW_NORMAL, face);
      HGDIOBJ old = SelectObject(canvas.dc(), font);
      RECT rc = {0, 0, 200, 60};
      DrawTextW(canvas.dc(), L"Inbox", -1, &rc, DT_LEFT | DT_TOP);
      SelectObject(canvas.dc(), old);
      DeleteObject(font);
    }
  }
  PlatformSetDebugSink(nullptr);
  // This must stop the test on failure, because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u);
  // The message is compared up to the name of the substitute, which depends on the fonts
  // installed.
  EXPECT_EQ(lines[0].rfind(L"Font: No Such Face Anywhere is missing; drawn with ", 0), 0u)
      << std::string(lines[0].begin(), lines[0].end());
  EXPECT_GT(canvas.CountWhere(IsInked), 0);
}

TEST_F(TextTest, CountLimitsTheCharactersDrawn) {
  HFONT font = MakeFont(-16, FW_NORMAL);
  SelectObject(canvas.dc(), font);
  RECT a{0, 0, 200, 30};
  RECT b = a;
  // The count of 2 measures two of the six letters, so the full text should be three times as
  // wide, give or take 3 pixels of rounding.
  DrawTextW(canvas.dc(), L"WWWWWW", 2, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(canvas.dc(), L"WWWWWW", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(a.right, 0);
  EXPECT_NEAR(b.right, 3 * a.right, 3);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, NegativeHeightIsCharacterHeightPositiveIsCellHeight) {
  // Both fonts ask for 20 with opposite signs, and only the measured cell tells them apart: above
  // 20 for the first, about 20 for the second.
  HFONT em = MakeFont(-20, FW_NORMAL);
  HFONT cell = MakeFont(20, FW_NORMAL);
  TEXTMETRICW a{}, b{};
  SelectObject(canvas.dc(), em);
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &a));
  SelectObject(canvas.dc(), cell);
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &b));
  EXPECT_GT(a.tmHeight, 20);  // cell taller than the character height
  EXPECT_NEAR(b.tmHeight, 20, 1);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(em);
  DeleteObject(cell);
}

TEST_F(TextTest, CentredWordWrappedTextUsesSeveralLines) {
  HFONT font = MakeFont(-20, FW_NORMAL);
  SelectObject(canvas.dc(), font);
  RECT r{0, 0, 120, 200};
  int h = DrawTextW(canvas.dc(), L"To create a new message,tap Menu, then tap New", -1, &r,
                    DT_CALCRECT | DT_CENTER | DT_WORDBREAK);
  // Three lines of at least the character height are the lower bound; the real line is taller, as
  // the cell is higher than the characters.
  EXPECT_GE(h, 3 * 20);
  EXPECT_LE(r.right, 120);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, ChineseTextDrawsGlyphs) {
  HFONT font = MakeFont(-16, FW_NORMAL);
  SelectObject(canvas.dc(), font);
  RECT r{0, 0, 200, 60};
  DrawTextW(canvas.dc(), L"\u4f60\u597d\u4e16\u754c", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(canvas.CountWhere(IsInked), 40);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, OpaqueBackgroundFillsBehindTheText) {
  // Overrides the transparent mode that the fixture has set.
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  RECT r{0, 0, 200, 60};
  DrawTextW(canvas.dc(), L"x", -1, &r, DT_SINGLELINE);
  // The blue lies behind the text's own cell at the top left, while the far corner of the
  // rectangle stays white: the background does not fill the whole box. RGB(0, 0, 255) reads as
  // 0xFF0000FF because the canvas keeps blue in the low byte.
  EXPECT_EQ(0xFF0000FFu, canvas.At(0, 1));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(199, 59));
}

TEST(FontObjectTest, GetObjectReturnsTheLogFont) {
  HFONT font = MakeFont(-13, FW_SEMIBOLD, L"TAHOMA");
  LOGFONTW lf{};
  ASSERT_EQ(int(sizeof(LOGFONTW)), GetObjectW(font, sizeof(lf), &lf));
  EXPECT_EQ(-13, lf.lfHeight);
  EXPECT_EQ(FW_SEMIBOLD, lf.lfWeight);
  // The face name comes back in the spelling it was given, not in that of the font found for it.
  EXPECT_STREQ(L"TAHOMA", lf.lfFaceName);
  EXPECT_EQ(OBJ_FONT, GetObjectType(font));
  LOGFONTW sys{};
  ASSERT_EQ(int(sizeof(LOGFONTW)), GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(sys), &sys));
  EXPECT_LT(sys.lfHeight, 0);
  DeleteObject(font);
}

TEST(DeviceCapsTest, DpiDefaultsTo96AndIsSettable) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(96, GetDeviceCaps(screen, LOGPIXELSY));
  PlatformSetScreenDpi(192);
  EXPECT_EQ(192, GetDeviceCaps(screen, LOGPIXELSX));
  // Puts the default back, so the changed value does not outlast this test; the first check here
  // relies on 96 as well.
  PlatformSetScreenDpi(96);
  ReleaseDC(nullptr, screen);
}

TEST(FontResolutionTest, TahomaComesFromItsOwnFontFile) {
  for (const wchar_t* face : {L"Tahoma", L"TAHOMA"}) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    wcscpy(lf.lfFaceName, face);
    HFONT font = CreateFontIndirectW(&lf);
    auto* object = static_cast<gdi::GdiFont*>(gdi::LookUp(font, gdi::ObjectKind::Font));
    ASSERT_NE(nullptr, object);
    // Pango may load a different font from the one asked for, so the loaded font is asked to
    // describe itself. A silent substitution would show up there as another family name.
    PangoFont* loaded = pango_font_map_load_font(gdi::TextFontMap(), gdi::TextContext(),
                                                 gdi::FontDescription(object));
    ASSERT_NE(nullptr, loaded);
    PangoFontDescription* described = pango_font_describe(loaded);
    EXPECT_STRCASEEQ("Tahoma", pango_font_description_get_family(described));
    // The description is a copy that the caller frees, and the loaded font carries a reference
    // that the caller drops.
    pango_font_description_free(described);
    g_object_unref(loaded);
    DeleteObject(font);
  }
}

}  // namespace

namespace {

// The box around the inked pixels of a canvas (right and bottom exclusive).
RECT InkBox(const TestCanvas& c) {
  // The box starts inside out, so the first inked pixel sets all four sides: one at (3, 5) gives
  // 3, 5, 4, 6. Without ink, left stays greater than right, which the placement test uses to catch
  // an empty canvas.
  RECT box{c.width(), c.height(), 0, 0};
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if ((c.At(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

// A format and where the ink should then sit. The two expectations are separate, so DT_RIGHT with
// DT_BOTTOM is the pair 1, 1.
struct PlaceCase {
  UINT format;
  int expectLeft;  // -1: centred, 1: right, 0: left
  int expectTop;   // -1: centred, 1: bottom, 0: top
};

class TextPlacementTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(TextPlacementTest, AlignsInItsBox) {
  const PlaceCase& c = GetParam();
  TestCanvas canvas(200, 80);
  canvas.Fill(0xFFFFFFFFu);
  SetBkMode(canvas.dc(), TRANSPARENT);
  HFONT font = MakeFont(-16, FW_NORMAL);
  SelectObject(canvas.dc(), font);
  RECT r{0, 0, 200, 80};
  // H has neither a descender nor an overhang, so its ink shows the placement of the line closely
  // on every side.
  DrawTextW(canvas.dc(), L"HHHH", -1, &r, c.format);
  RECT ink = InkBox(canvas);
  ASSERT_LT(ink.left, ink.right);
  // The blank space on each side of the ink. Centring is checked by comparing opposite gaps, so it
  // needs no knowledge of the text's width or height.
  int leftGap = ink.left, rightGap = 200 - ink.right;
  int topGap = ink.top, bottomGap = 80 - ink.bottom;
  switch (c.expectLeft) {
    case 0:
      EXPECT_LT(leftGap, 4);
      break;
    case 1:
      EXPECT_LT(rightGap, 4);
      break;
    default:
      EXPECT_NEAR(leftGap, rightGap, 4);
  }
  switch (c.expectTop) {
    case 0:
      // Vertical limits are looser than horizontal ones, because the cell has blank room above and
      // below the capitals.
      EXPECT_LT(topGap, 8);
      break;
    case 1:
      EXPECT_LT(bottomGap, 8);
      break;
    default:
      EXPECT_NEAR(topGap, bottomGap, 4);
  }
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextPlacementTest,
    ::testing::Values(PlaceCase{DT_SINGLELINE, 0, 0}, PlaceCase{DT_SINGLELINE | DT_VCENTER, 0, -1},
                      PlaceCase{DT_SINGLELINE | DT_CENTER | DT_VCENTER, -1, -1},
                      PlaceCase{DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 1, 1},
                      PlaceCase{DT_CENTER | DT_WORDBREAK, -1, 0}, PlaceCase{0x8824, 0, -1},
                      PlaceCase{0x40000, 0, 0},
                      // Without DT_SINGLELINE vertical centring does not apply.
                      PlaceCase{DT_VCENTER, 0, 0}));

TEST(TextResultTest, VerticallyCentredTextAnswersItsBottom) {
  TestCanvas canvas(100, 60);
  RECT r{0, 0, 100, 60};
  RECT calc = r;
  int h = DrawTextW(canvas.dc(), L"x", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  int bottom = DrawTextW(canvas.dc(), L"x", -1, &r, DT_SINGLELINE | DT_VCENTER);
  // The answer is measured from the top of the rectangle, not the bare text height: with h = 20 it
  // would be 20 + 20 = 40.
  EXPECT_EQ((60 - h) / 2 + h, bottom);
}

TEST(TextEllipsisTest, ALongTextEndsInsideItsBox) {
  TestCanvas wide(400, 30), narrow(400, 30);
  wide.Fill(0xFFFFFFFFu);
  narrow.Fill(0xFFFFFFFFu);
  const wchar_t* text = L"A subject much too long for the box it is drawn into";
  RECT all{0, 0, 400, 30}, part{0, 0, 120, 30};
  DrawTextW(wide.dc(), text, -1, &all, DT_SINGLELINE | DT_NOPREFIX);
  DrawTextW(narrow.dc(), text, -1, &part, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // Shows that the text really is longer than the narrow box; otherwise the next check would hold
  // without any shortening.
  EXPECT_GT(InkBox(wide).right, 200);
  EXPECT_LE(InkBox(narrow).right, 120);
  EXPECT_GT(InkBox(narrow).right, 90);  // the ellipsis ends near the right edge
}

// Control characters from outside texts: on one line (single-line, or not wrapped) line
// breaks and tabs draw as spaces and other controls as U+FFFD; a wrapped text keeps its
// breaks. Each case draws exactly as the text it should show.
struct ControlCase {
  const char* name;
  UINT format;
  const wchar_t* text;
  const wchar_t* shown;
};

// GoogleTest finds this by the argument's type when it prints a parameter, so it must stay in the
// namespace of ControlCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.name;
}

class TextControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(TextControlTest, DrawsAsTheTextItShows) {
  const ControlCase& c = GetParam();
  TestCanvas drawn(200, 60), expected(200, 60);
  for (TestCanvas* canvas : {&drawn, &expected}) {
    canvas->Fill(0xFFFFFFFFu);
    SetBkMode(canvas->dc(), TRANSPARENT);
  }
  // Each call gets a rectangle of its own, because DT_CALCRECT writes the measured size into the
  // one it is given.
  RECT a{0, 0, 200, 60}, b = a, calcA = a, calcB = a;
  DrawTextW(drawn.dc(), c.text, -1, &a, c.format);
  DrawTextW(expected.dc(), c.shown, -1, &b, c.format);
  EXPECT_EQ(DrawTextW(drawn.dc(), c.text, -1, &calcA, c.format | DT_CALCRECT),
            DrawTextW(expected.dc(), c.shown, -1, &calcB, c.format | DT_CALCRECT));
  EXPECT_EQ(calcA.right, calcB.right);
  // Two blank canvases would also be equal, so the expected text must have left some ink.
  EXPECT_GT(expected.CountWhere(IsInked), 20);
  // Compares all rows in one go: 200 * 60 pixels of 4 bytes, 48000 bytes.
  EXPECT_EQ(0, std::memcmp(drawn.Bits(), expected.Bits(), 200 * 60 * sizeof(uint32_t)));
}

// A carriage return and a line feed become two spaces, one for each character. The lambda makes
// the case name part of the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextControlTest,
    ::testing::Values(
        // The list's row texts are ellipsised but not wrapped: a name stays on its line.
        ControlCase{"RowText", DT_WORD_ELLIPSIS, L"Ann\r\nEvil", L"Ann  Evil"},
        ControlCase{"SingleLine", DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX,
                    L"a\tb\x1b[31mc\x7f", L"a b\uFFFD[31mc\uFFFD"},
        ControlCase{"LineSeparators", DT_SINGLELINE, L"one\u2028two\u0085three", L"one two three"},
        ControlCase{"CControls", DT_SINGLELINE, L"x\u009by\u0007z", L"x\uFFFDy\uFFFDz"},
        ControlCase{"WrappedKeepsBreaks", DT_WORDBREAK, L"one\r\ntwo\x1b", L"one\r\ntwo\uFFFD"}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST(TextControlLineTest, AOneLineTextWithBreaksIsOneLineTall) {
  TestCanvas canvas(10, 10);
  RECT line{0, 0, 200, 60}, broken = line, wrapped = line;
  int h = DrawTextW(canvas.dc(), L"Ann", -1, &line, DT_CALCRECT | DT_WORD_ELLIPSIS);
  EXPECT_EQ(
      h, DrawTextW(canvas.dc(), L"Ann\r\nEvil\nMore", -1, &broken, DT_CALCRECT | DT_WORD_ELLIPSIS));
  // When wrapped, the carriage return with its line feed is one break and the bare line feed
  // another, which makes three lines.
  EXPECT_EQ(3 * h,
            DrawTextW(canvas.dc(), L"Ann\r\nEvil\nMore", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK));
}

// A tab on one line is as wide as a space, unless the caller asks for tabs to be expanded.
TEST(TextControlLineTest, ExpandedTabsStayTabs) {
  TestCanvas canvas(10, 10);
  // The rectangle starts at 0, so its right edge after measuring is the width of the text.
  auto width = [&canvas](const wchar_t* text, UINT format) {
    RECT r{0, 0, 400, 60};
    DrawTextW(canvas.dc(), text, -1, &r, format | DT_CALCRECT);
    return r.right;
  };
  EXPECT_EQ(width(L"a\tb", DT_SINGLELINE), width(L"a b", DT_SINGLELINE));
  EXPECT_GT(width(L"a\tb", DT_SINGLELINE | DT_EXPANDTABS),
            width(L"a b", DT_SINGLELINE | DT_EXPANDTABS) + 10);
}

// Measuring and drawing on one line agree with what DrawText shows.
TEST(TextControlLineTest, ExtentsMeasureTheShownText) {
  TestCanvas canvas(10, 10);
  SIZE a{}, b{};
  // Both texts hold four characters, as each control character is replaced by exactly one: two
  // spaces for the line break and U+FFFD for the escape.
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), L"a\r\n\x1b", 4, &a));
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), L"a  \uFFFD", 4, &b));
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
}

// Compares the strongest channel with the weakest. Any grey, and so the background and plain black
// or white text with its soft edges, gives 0, while pure red gives 255.
bool Colourful(uint32_t p) {
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 100;
}

// Emoji come from the colour emoji font through fontconfig's fallback and keep their own
// colours whatever the text colour; the plain glyphs beside them take the text colour.
TEST(TextEmojiTest, EmojiDrawInTheirOwnColours) {
  HFONT font = MakeFont(-16, FW_NORMAL);
  const wchar_t* text = L"Hi \U0001F600\U0001F44D";
  TestCanvas black(120, 30), white(120, 30), plain(120, 30);
  for (TestCanvas* canvas : {&black, &white, &plain}) {
    // Mid-grey lets both black and white text stand out.
    canvas->Fill(0xFF808080u);
    SetBkMode(canvas->dc(), TRANSPARENT);
    SelectObject(canvas->dc(), font);
  }
  RECT r{0, 0, 120, 30};
  SetTextColor(black.dc(), RGB(0, 0, 0));
  DrawTextW(black.dc(), text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(white.dc(), RGB(255, 255, 255));
  DrawTextW(white.dc(), text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(plain.dc(), RGB(0, 0, 0));
  DrawTextW(plain.dc(), L"Hi ", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(black.CountWhere(Colourful), 40) << "the emoji are drawn in colour";
  int nSame = 0, nEmoji = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      // The first 20 columns hold the letters. They are compared with a drawing of the letters
      // alone, to show that the emoji beside them do not change how they are drawn.
      if (x < 20) {
        // "Hi" as plain text draws it, black on the one, white on the other where inked.
        EXPECT_EQ(black.At(x, y), plain.At(x, y)) << x << "," << y;
        continue;
      }
      if (!Colourful(black.At(x, y))) continue;
      ++nEmoji;
      if (black.At(x, y) == white.At(x, y)) ++nSame;
    }
  EXPECT_GT(nEmoji, 40);
  // More than nine tenths of the coloured pixels must agree, which leaves room for blended edges:
  // with 100 of them, 90 equal ones fail and 91 pass.
  EXPECT_GT(nSame * 10, nEmoji * 9) << "the emoji's colours do not follow the text colour";
  DeleteObject(font);
}

TEST(TextPrefixTest, AmpersandMarksAreNotDrawnWithoutNoPrefix) {
  TestCanvas canvas(10, 10);
  RECT a{0, 0, 200, 30}, b = a, c = a;
  DrawTextW(canvas.dc(), L"&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(canvas.dc(), L"File", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(canvas.dc(), L"&File", -1, &c, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // Without DT_NOPREFIX the & is a mark that takes no room, so both texts are equally wide; with
  // it the & is drawn like any other character.
  EXPECT_EQ(b.right, a.right);
  EXPECT_GT(c.right, b.right);
}

}  // namespace

namespace {

TEST(FontFallbackTest, AnUnknownFaceStillDrawsText) {
  TestCanvas canvas(120, 30);
  canvas.Fill(0xFFFFFFFFu);
  HFONT font = MakeFont(-16, FW_BOLD, L"No Such Face");
  SelectObject(canvas.dc(), font);
  RECT r{0, 0, 120, 30};
  DrawTextW(canvas.dc(), L"Hello", -1, &r, DT_SINGLELINE);
  EXPECT_GT(canvas.CountWhere(IsInked), 30);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

}  // namespace

namespace {

// The Tahoma-compatible face measures its cell by its "Windows" ascent and descent
// (2049 and 423 of 2048 units), as the phone does.
TEST(TahomaMetricsTest, CellsAndLinesAreThePhonesOnes) {
  TestCanvas canvas(4, 4);
  struct Case {
    LONG height;
    LONG tmHeight, tmAscent, tmDescent;
  };
  // Height -16 gives 16 * 2049 / 2048 = 16.0 above the baseline and 16 * 423 / 2048 = 3.3 below
  // it, so 16 + 3 = 19. A positive height is the whole cell, split in the same proportion: 21 *
  // 2049 / 2472 = 17.4 and 21 * 423 / 2472 = 3.6 give 17 + 4 = 21.
  for (const Case& c :
       {Case{-16, 19, 16, 3}, Case{-10, 12, 10, 2}, Case{18, 18, 15, 3}, Case{21, 21, 17, 4}}) {
    HFONT font = MakeFont(c.height, FW_NORMAL);
    SelectObject(canvas.dc(), font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
    EXPECT_EQ(c.tmHeight, tm.tmHeight) << c.height;
    EXPECT_EQ(c.tmAscent, tm.tmAscent) << c.height;
    EXPECT_EQ(c.tmDescent, tm.tmDescent) << c.height;
    RECT line{0, 0, 300, 100};
    EXPECT_EQ(c.tmHeight, DrawTextW(canvas.dc(), L"Hg", -1, &line, DT_CALCRECT | DT_SINGLELINE));
    RECT lines{0, 0, 40, 500};
    int h = DrawTextW(canvas.dc(), L"one two three four", -1, &lines, DT_CALCRECT | DT_WORDBREAK);
    // A whole multiple of the cell height means that no extra space is put between the lines.
    EXPECT_EQ(0, h % c.tmHeight) << c.height;
    EXPECT_GE(h, 3 * c.tmHeight) << c.height;
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

}  // namespace

namespace {

// Ink of a text: the sum of its coverage (black on white).
long InkOf(LONG weight) {
  TestCanvas canvas(300, 30);
  canvas.Fill(0xFFFFFFFFu);
  HFONT font = MakeFont(-15, weight);
  SelectObject(canvas.dc(), font);
  RECT r{0, 0, 300, 30};
  DrawTextW(canvas.dc(), L"Sent Items Deleted", -1, &r, DT_SINGLELINE);
  long ink = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x) ink += 255 - long(canvas.At(x, y) & 0xFF);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  return ink;
}

TEST(TahomaBoldTest, BoldTextCarriesClearlyMoreInk) {
  // Asks for more than 1.3 times the ink, in whole numbers: against 1000, 1300 fails and 1301
  // passes.
  EXPECT_GT(InkOf(FW_BOLD) * 10, InkOf(FW_NORMAL) * 13);
}

// Laid-out texts are shared by every thread that draws them: two threads drawing the same text
// in two colours each get only their own colour.
TEST(TextThreadsTest, TheSameTextInTwoColoursOnTwoThreadsKeepsEachColour) {
  HFONT font = MakeFont(-16, FW_NORMAL);
  // Each thread has its own canvas, context and counter, so the font and the laid-out text are
  // what the two share.
  auto draw = [font](COLORREF color, bool (*isOwnInk)(uint32_t), int* pnForeign) {
    TestCanvas canvas(120, 30);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), color);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    // Many rounds make it likely that the two threads draw at the same moment.
    for (int i = 0; i < 300; ++i) {
      canvas.Fill(0xFFFFFFFFu);
      RECT r{0, 0, 120, 30};
      DrawTextW(canvas.dc(), L"Shared text", -1, &r, 0);
      for (int n = 0; n < 120 * 30; ++n) {
        uint32_t p = canvas.Bits()[n];
        if (IsInked(p) && !isOwnInk(p)) ++*pnForeign;
      }
    }
    SelectObject(canvas.dc(), old);
  };
  // On white, red ink keeps green equal to blue, blue ink keeps red equal to green.
  auto redInk = [](uint32_t p) { return ((p >> 8) & 0xFF) == (p & 0xFF); };
  auto blueInk = [](uint32_t p) { return ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF); };
  int nForeignRed = 0, nForeignBlue = 0;
  // The plus sign turns the lambda into a plain function pointer, the type draw takes.
  std::thread red(draw, RGB(255, 0, 0), +redInk, &nForeignRed);
  std::thread blue(draw, RGB(0, 0, 255), +blueInk, &nForeignBlue);
  // Both threads must be joined before the counters are read, as these are plain integers without
  // a lock, and before the font they draw with is deleted.
  red.join();
  blue.join();
  EXPECT_EQ(nForeignRed, 0);
  EXPECT_EQ(nForeignBlue, 0);
  EXPECT_TRUE(DeleteObject(font));
}

}  // namespace
