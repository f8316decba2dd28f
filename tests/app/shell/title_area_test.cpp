// The title area and the status strip: their texts, their drawing over the header bitmap
// and the strip image (or a white strip without it), and the dropdown rectangles.
#include "app/shell/title_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/image_button.h"
#include "app/shell/bounded_text.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "platform/imaging/imaging.h"
#include "tests/support/gdi_test_util.h"
#include "tests/support/resource_instance.h"

namespace {

// The texts are loaded from the program's resources on the first call and kept for the rest of the
// process, so the reference stays valid and the parameterised cases share one load.
const AccountTexts& Texts() {
  static AccountTexts texts = LoadAccountTexts(ProgramResourceInstance());
  return texts;
}

// One account with its counts and the full strip text expected for it. szAccount is the account's
// stored name, not the display name: "SMS" is expected to come out as "Messages".
struct StatusCase {
  const wchar_t* szAccount;
  int nItems;
  int nUnread;
  const wchar_t* szExpected;
};

class StatusTextTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextTest, ComposedByAccountKind) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(c.szExpected, ComposeStatusText(c.szAccount, c.nItems, c.nUnread, Texts()));
}

// The two platform accounts get their display name and a closing full stop; other names are used
// as they stand, without one. An unread count of 0 drops the unread part, and one item still reads
// "Items". The last name holds format specifiers, which must come out as plain characters: used as
// a format, it would consume arguments.
INSTANTIATE_TEST_SUITE_P(
    Accounts, StatusTextTest,
    ::testing::Values(StatusCase{L"SMS", 12, 3, L"Messages 12 Items,3 Unread."},
                      StatusCase{L"SMS", 4, 0, L"Messages 4 Items."},
                      StatusCase{L"SMS", 0, 0, L"Messages 0 Items."},
                      StatusCase{L"ActiveSync", 7, 7, L"Outlook E-mail 7 Items,7 Unread."},
                      StatusCase{L"ActiveSync", 1, 0, L"Outlook E-mail 1 Items."},
                      StatusCase{L"Work", 4, 0, L"Work 4 Items"},
                      StatusCase{L"Work", 4, 2, L"Work 4 Items,2 Unread"},
                      StatusCase{L"sms", 1, 0, L"sms 1 Items"},  // only the platform's name
                      StatusCase{L"50%s off %d", 2, 1, L"50%s off %d 2 Items,1 Unread"}));

// The name alone exceeds the limit, so nothing of the counts is left. The limit includes the
// terminator, hence the minus one. The y breaks the run of equal letters, so that a shifted copy
// cannot compare equal.
TEST(StatusTextTest, LongAccountNameIsCutCleanly) {
  std::wstring strName(400, L'x');
  strName.replace(250, 1, L"y");
  std::wstring strText = ComposeStatusText(strName, 5, 1, Texts());
  ASSERT_EQ(size_t(SHELL_TEXT_CHARS - 1), strText.size());
  EXPECT_EQ(strName.substr(0, SHELL_TEXT_CHARS - 1), strText);
}

// Display names obey the same limit as the composed status text: a name of 999 characters is cut,
// not refused.
TEST(AccountNameTest, PlatformAccountsHaveTheirOwnNames) {
  EXPECT_EQ(L"Messages", AccountDisplayName(L"SMS", Texts()));
  EXPECT_EQ(L"Outlook E-mail", AccountDisplayName(L"ActiveSync", Texts()));
  EXPECT_EQ(L"Home", AccountDisplayName(L"Home", Texts()));
  EXPECT_EQ(size_t(SHELL_TEXT_CHARS - 1),
            AccountDisplayName(std::wstring(999, L'a'), Texts()).size());
}

TEST(BoundedTextTest, FormatsAndCuts) {
  EXPECT_EQ(L"Clear Messages", FormatBounded(L"%s %s", L"Clear", L"Messages"));
  EXPECT_EQ(L"a-7%", FormatBounded(L"%s%d%%", L"a", -7));
  // A specifier the formatter does not know ends the text there. The result is "x", and the
  // argument is left unread because its type cannot be told from the format.
  EXPECT_EQ(L"x", FormatBounded(L"x%q%s", L"never read"));
  std::wstring strLong(300, L'b');
  // One a and 258 b make 259 characters, the most that fits; the rest of the b run and the whole
  // of the third argument are dropped.
  EXPECT_EQ(std::wstring(1, L'a') + std::wstring(258, L'b'),
            FormatBounded(L"%s%s%s", L"a", strLong.c_str(), L"c"));
  // A pair is not split at the cut.
  std::wstring strPair(258, L'c');
  // With 258 letters before it, the pair takes positions 259 and 260. A cut at 259 would keep its
  // first half alone, so the text ends at 258 instead.
  strPair += wchar_t(0xD83D);
  strPair += wchar_t(0xDE00);
  EXPECT_EQ(size_t(258), BoundText(strPair).size());
  // The size given to CopyBounded counts the terminator: a buffer of 4 holds three characters and
  // the closing zero.
  WCHAR sz[4];
  CopyBounded(L"abcdef", sz, 4);
  EXPECT_STREQ(L"abc", sz);
}

// Tells text pixels from the backgrounds used here: red, green and blue must each be below 0x60,
// while alpha is ignored. Pure green (0xFF00FF00) fails on its green channel, so an unpainted
// background does not pass for text.
bool IsDark(uint32_t argb) {
  return ((argb >> 16) & 0xFF) < 0x60 && ((argb >> 8) & 0xFF) < 0x60 && (argb & 0xFF) < 0x60;
}

// Pixels of a canvas that differ from another inside and outside a rectangle.
struct Difference {
  int nInside = 0;
  int nOutside = 0;
};

// Both canvases must have the same size, because the loops run over the size of the first. The
// rectangle excludes its right and bottom edges, so an empty one counts each differing pixel as
// outside; callers pass {0, 0, 0, 0} to ask whether two pictures are identical.
Difference Compare(const TestCanvas& a, const TestCanvas& b, const RECT& rc) {
  Difference d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      bool bInside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
      (bInside ? d.nInside : d.nOutside)++;
    }
  return d;
}

// Canvas size, screen layout and the resource number of the header bitmap that belongs to them:
// 213 for portrait, 212 for landscape.
struct Orientation {
  int nWidth;
  int nHeight;
  ScreenLayout layout;
  UINT uHeader;
};

class TitleAreaDrawTest : public ::testing::TestWithParam<Orientation> {
 protected:
  CGeometryTable m_geometry;
  CTitleArea m_titleArea;
};

// Three canvases start out white: one gets the bare header bitmap as the reference, the others go
// through DrawTitleArea in its two modes. Differences from the reference are then exactly what was
// added to the header.
TEST_P(TitleAreaDrawTest, HeaderThenButtonsOrTitle) {
  const Orientation& o = GetParam();
  TestCanvas header(o.nWidth, o.nHeight), buttons(o.nWidth, o.nHeight), title(o.nWidth, o.nHeight);
  for (TestCanvas* c : {&header, &buttons, &title}) c->Fill(0xFFFFFFFFu);
  ASSERT_TRUE(DrawBitmap(header.dc(), 0, 0, o.uHeader, ProgramResourceInstance()));

  int nCalls = 0;
  // Both start values are ones the drawing cannot report: -1 is neither orientation, and 0 is
  // neither TRANSPARENT nor OPAQUE. A callback that was not reached therefore cannot pass the
  // checks below.
  int nLandscapeSeen = -1;
  int nBkModeSeen = 0;
  HGDIOBJ hOldFont = GetCurrentObject(buttons.dc(), OBJ_FONT);
  // The callback draws nothing and the title must be ignored in button mode, so the canvas has to
  // equal the bare header. A title drawn by mistake would show up as a difference.
  m_titleArea.DrawTitleArea(buttons.dc(), ProgramResourceInstance(), m_geometry, o.layout, TRUE,
                            L"never drawn", TitleButtons{{}, [&](HDC hdc, int bLandscape) {
                                                           ++nCalls;
                                                           nLandscapeSeen = bLandscape;
                                                           nBkModeSeen = GetBkMode(hdc);
                                                         }});
  EXPECT_EQ(1, nCalls);
  EXPECT_EQ(o.layout.bLandscape, nLandscapeSeen);
  EXPECT_EQ(TRANSPARENT, nBkModeSeen);
  // The title area has to put back the font it found in the device context, since the caller goes
  // on drawing with it.
  EXPECT_EQ(hOldFont, GetCurrentObject(buttons.dc(), OBJ_FONT));
  RECT rcNone = {0, 0, 0, 0};
  Difference dButtons = Compare(header, buttons, rcNone);
  EXPECT_EQ(0, dButtons.nOutside) << "only the header bitmap, at its natural size";

  // The count restarts at zero so that the check below speaks for title mode alone: there the
  // button callback must not run.
  nCalls = 0;
  m_titleArea.DrawTitleArea(
      title.dc(), ProgramResourceInstance(), m_geometry, o.layout, FALSE,
      L"Delete Mode and a title far too long to fit on one line of the header",
      TitleButtons{{}, [&](HDC, int) { ++nCalls; }});
  EXPECT_EQ(0, nCalls);
  RECT rcTitle = m_geometry.Get(GEO_TITLE_TEXT, o.layout.nLayout, o.layout.bLandscape);
  // The title is too long on purpose. It has to leave visible pixels within its entry, yet none
  // beyond it, which shows that the text is confined to the entry's rectangle.
  Difference dTitle = Compare(header, title, rcTitle);
  EXPECT_GT(dTitle.nInside, 50);
  EXPECT_EQ(0, dTitle.nOutside) << "the title stays in its entry";
}

// Portrait is tried with both layouts: layout 0 has 80 rows fewer than layout 1 but the same
// header bitmap.
INSTANTIATE_TEST_SUITE_P(Orientations, TitleAreaDrawTest,
                         ::testing::Values(Orientation{240, 348, {1, 0}, 213},
                                           Orientation{240, 268, {0, 0}, 213},
                                           Orientation{400, 188, {1, 1}, 212}));

class StatusStripDrawTest : public ::testing::TestWithParam<Orientation> {
 protected:
  CGeometryTable m_geometry;
  CTitleArea m_titleArea;
};

TEST_P(StatusStripDrawTest, WhiteStripWithTextWhenTheImageIsMissing) {
  const Orientation& o = GetParam();
  TestCanvas canvas(o.nWidth, o.nHeight);
  // Green is neither white nor dark, so a strip pixel left unpainted to the left of the text fails
  // the check for white.
  canvas.Fill(0xFF00FF00u);
  SkinImageList none;
  // The mode is set to OPAQUE beforehand so that a missing restore shows: text drawn with another
  // mode must not leave it behind.
  SetBkMode(canvas.dc(), OPAQUE);
  m_titleArea.DrawStatusStrip(canvas.dc(), none, m_geometry, o.layout,
                              L"Messages 12 Items,3 Unread.");
  EXPECT_EQ(OPAQUE, GetBkMode(canvas.dc()));
  RECT rcStrip = m_geometry.Get(GEO_STATUS_STRIP, o.layout.nLayout, o.layout.bLandscape);
  RECT rcText = m_geometry.Get(GEO_STATUS_TEXT, o.layout.nLayout, o.layout.bLandscape);
  int nDark = 0;
  // The strip's entry may reach below the canvas, so the rows stop at whichever ends first. Dark
  // pixels must lie within the text's rows and not left of it. Lighter pixels are held to pure
  // white just left of the text, because further right smoothed letter edges may be grey.
  for (int y = rcStrip.top; y < rcStrip.bottom && y < o.nHeight; ++y)
    for (int x = rcStrip.left; x < rcStrip.right; ++x) {
      uint32_t argb = canvas.At(x, y);
      if (IsDark(argb)) {
        ++nDark;
        EXPECT_TRUE(x >= rcText.left && y >= rcText.top && y < rcText.bottom);
      } else if (x < rcText.left) {
        EXPECT_EQ(0xFFFFFFFFu, argb) << x << "," << y;
      }
    }
  EXPECT_GT(nDark, 30) << "the counts are drawn on the white strip";
  EXPECT_EQ(0xFF00FF00u, canvas.At(0, rcStrip.top - 1)) << "nothing above the strip";
}

INSTANTIATE_TEST_SUITE_P(Orientations, StatusStripDrawTest,
                         ::testing::Values(Orientation{240, 348, {1, 0}, 213},
                                           Orientation{400, 188, {1, 1}, 212}));

// Loads a picture from the inbox skin folder, or gives null when the factory cannot be created.
// The path is widened byte by byte, which suits plain ASCII paths.
IImage* LoadSkinFile(const char* szName) {
  IImagingFactory* pFactory = nullptr;
  if (FAILED(CreateImagingFactory(&pFactory))) return nullptr;
  std::string strPath = std::string(MORVANE_SKIN_DIR) + "/inbox/" + szName;
  IImage* pImage = nullptr;
  pFactory->CreateImageFromFile(std::wstring(strPath.begin(), strPath.end()).c_str(), &pImage);
  pFactory->Release();
  return pImage;
}

// bOpaque says whether the strip must look the same over different backgrounds; it is the expected
// result, not an input to the drawing.
struct StripImageCase {
  const char* szFile;
  int nWidth;
  int nHeight;
  ScreenLayout layout;
  bool bOpaque;
};

class StripImageTest : public ::testing::TestWithParam<StripImageCase> {};

// The strip drawn by the title area, over two different backgrounds and twice each, is the
// image drawn straight into the strip every time: a kept copy of an opaque image, the image
// itself when the background shows through it.
TEST_P(StripImageTest, SameAsTheImageDrawnDirectly) {
  const StripImageCase& c = GetParam();
  IImage* pImage = LoadSkinFile(c.szFile);
  ASSERT_NE(nullptr, pImage);
  SkinImageList images;
  images.Append(STATUS_STRIP_IMAGE_SLOT, pImage);
  CGeometryTable geometry;
  RECT rcStrip = geometry.Get(GEO_STATUS_STRIP, c.layout.nLayout, c.layout.bLandscape);
  // One title area serves the four drawings, so a copy kept from an earlier background is
  // available to the later ones. A new one per drawing would leave the keeping untested.
  CTitleArea titleArea;
  std::vector<uint32_t> previous;
  for (uint32_t argbBackground : {0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u}) {
    TestCanvas drawn(c.nWidth, c.nHeight), direct(c.nWidth, c.nHeight);
    drawn.Fill(argbBackground);
    direct.Fill(argbBackground);
    // A null text leaves the strip without counts, so that it can be compared pixel by pixel with
    // the bare image.
    titleArea.DrawStatusStrip(drawn.dc(), images, geometry, c.layout, nullptr);
    ASSERT_TRUE(SUCCEEDED(pImage->Draw(direct.dc(), &rcStrip, nullptr)));
    RECT rcNone = {0, 0, 0, 0};
    Difference d = Compare(drawn, direct, rcNone);
    ASSERT_EQ(0, d.nOutside) << "background " << std::hex << argbBackground;
    // Just the strip's pixels are collected: the area around it changes with the background and
    // would make the pictures differ even for an opaque image.
    std::vector<uint32_t> strip;
    for (int y = rcStrip.top; y < rcStrip.bottom && y < c.nHeight; ++y)
      for (int x = rcStrip.left; x < rcStrip.right; ++x) strip.push_back(drawn.At(x, y));
    // Each background differs from the one before.
    if (!previous.empty()) {
      // With status_bar.png the strip over red must equal the one over green; with
      // dropdown_shadow.png the two must differ.
      EXPECT_EQ(c.bOpaque, previous == strip)
          << "the background shows through only a translucent image";
    }
    previous = strip;
  }
}

INSTANTIATE_TEST_SUITE_P(Images, StripImageTest,
                         ::testing::Values(StripImageCase{"status_bar.png", 240, 348, {1, 0}, true},
                                           StripImageCase{"status_bar.png", 400, 188, {1, 1}, true},
                                           StripImageCase{
                                               "dropdown_shadow.png", 240, 348, {1, 0}, false}));

TEST(StatusStripDrawTest, AnotherImageReplacesTheKeptOne) {
  SkinImageList images, others;
  images.Append(STATUS_STRIP_IMAGE_SLOT, LoadSkinFile("status_bar.png"));
  others.Append(STATUS_STRIP_IMAGE_SLOT, LoadSkinFile("title_bg.png"));
  ASSERT_EQ(1u, images.Size());
  ASSERT_EQ(1u, others.Size());
  CGeometryTable geometry;
  ScreenLayout layout{1, 0};
  CTitleArea titleArea;
  TestCanvas a(240, 348), b(240, 348), direct(240, 348);
  // Slot, layout and text are the same in both calls and only the image differs. A kept strip that
  // was not tied to its image would be copied into b as well.
  titleArea.DrawStatusStrip(a.dc(), images, geometry, layout, nullptr);
  titleArea.DrawStatusStrip(b.dc(), others, geometry, layout, nullptr);
  RECT rcStrip = geometry.Get(GEO_STATUS_STRIP, 1, 0);
  others.Find(STATUS_STRIP_IMAGE_SLOT)->Draw(direct.dc(), &rcStrip, nullptr);
  RECT rcNone = {0, 0, 0, 0};
  EXPECT_EQ(0, Compare(b, direct, rcNone).nOutside);
  // This guards the check above: if the two images looked alike, a stale strip would pass it.
  EXPECT_GT(Compare(a, b, rcNone).nOutside, 0);
}

TEST(TitleAreaDrawTest, KeptHeadersFollowTheOrientation) {
  CGeometryTable geometry;
  CTitleArea titleArea;
  // The orientations run portrait, landscape, portrait, landscape, so the last two drawings return
  // to a header seen before. One title area serves them, and mixing up its kept headers would show
  // as a difference.
  for (int i = 0; i < 4; ++i) {
    int bLandscape = i % 2;
    UINT uHeader = bLandscape ? 212 : 213;
    int nWidth = bLandscape ? 400 : 240;
    TestCanvas drawn(nWidth, 100), expected(nWidth, 100);
    drawn.Fill(0xFFFFFFFFu);
    expected.Fill(0xFFFFFFFFu);
    ASSERT_TRUE(DrawBitmap(expected.dc(), 0, 0, uHeader, ProgramResourceInstance()));
    titleArea.DrawTitleArea(drawn.dc(), ProgramResourceInstance(), geometry,
                            ScreenLayout{1, bLandscape}, TRUE, nullptr, TitleButtons());
    RECT rcNone = {0, 0, 0, 0};
    EXPECT_EQ(0, Compare(drawn, expected, rcNone).nOutside) << "drawing " << i;
  }
}

// A button said to be drawn partly below the header cannot be kept in the header's picture:
// the title area draws it straight into every frame, as it would without looks.
TEST(TitleAreaDrawTest, ButtonsReachingOutOfTheHeaderAreDrawnEveryTime) {
  CGeometryTable geometry;
  CTitleArea titleArea;
  ImageButtonDescriptor desc;
  desc.hInstance = ProgramResourceInstance();
  desc.rc = {0, 30, 97, 71};  // the 41-pixel face reaches down to 71, below the 53 of the header
  CIconButton button;
  button.Build(desc);
  button.SetLandscape(0);
  TitleButtons buttons;
  // The looks tell the title area what the buttons will draw and where, which is how it can find
  // out that this one leaves the header.
  buttons.looks = {button.Look()};
  int nCalls = 0;
  buttons.draw = [&](HDC hdc, int) {
    ++nCalls;
    button.Draw(hdc);
  };
  for (int nFrame = 0; nFrame < 2; ++nFrame) {
    TestCanvas drawn(240, 100), expected(240, 100);
    drawn.Fill(0xFFFFFFFFu);
    expected.Fill(0xFFFFFFFFu);
    titleArea.DrawTitleArea(drawn.dc(), ProgramResourceInstance(), geometry, ScreenLayout{1, 0},
                            TRUE, nullptr, buttons);
    // The expected picture is built in the same order, header first and button on top, because the
    // button overlaps the header's lower rows.
    ASSERT_TRUE(DrawBitmap(expected.dc(), 0, 0, 213, ProgramResourceInstance()));
    button.Draw(expected.dc());
    RECT rcNone = {0, 0, 0, 0};
    EXPECT_EQ(0, Compare(drawn, expected, rcNone).nOutside) << "frame " << nFrame;
  }
  EXPECT_EQ(2, nCalls);
  // Zero compositions together with two callback calls show that no picture with the button in it
  // was kept.
  EXPECT_EQ(0, titleArea.TitleCompositions());
}

// Over a translucent strip image the counts are drawn into every frame, over what lies
// below; over the opaque one the strip is composed once while its text stays the same.
TEST(StatusStripDrawTest, OnlyAnOpaqueStripIsKeptAndOnlyWhileItsTextStays) {
  CGeometryTable geometry;
  ScreenLayout layout{1, 0};
  // The counts belong to three drawings with the texts 1, 1 and 2 Items. The opaque strip is
  // composed for the first, copied for the second and composed again for the third, which makes 2;
  // the translucent one is not kept, which makes 0.
  struct {
    const char* szFile;
    int nCompositions;
  } cases[] = {{"status_bar.png", 2}, {"dropdown_shadow.png", 0}};
  for (const auto& c : cases) {
    SkinImageList images;
    images.Append(STATUS_STRIP_IMAGE_SLOT, LoadSkinFile(c.szFile));
    ASSERT_EQ(1u, images.Size());
    // A new title area per image starts the composition count at zero.
    CTitleArea titleArea;
    for (const wchar_t* szText :
         {L"Messages 1 Items.", L"Messages 1 Items.", L"Messages 2 Items."}) {
      TestCanvas canvas(240, 348);
      canvas.Fill(0xFF00FF00u);
      titleArea.DrawStatusStrip(canvas.dc(), images, geometry, layout, szText);
    }
    EXPECT_EQ(c.nCompositions, titleArea.StripCompositions()) << c.szFile;
  }
}

// Below the opaque header, and above the strip once its image is known to be opaque, is
// what a frame has to draw before the title area and the strip.
TEST(TitleAreaDrawTest, TheUncoveredRectLeavesOutTheOpaqueHeaderAndStrip) {
  CGeometryTable geometry;
  SkinImageList images, none;
  images.Append(STATUS_STRIP_IMAGE_SLOT, LoadSkinFile("status_bar.png"));
  ASSERT_EQ(1u, images.Size());
  const RECT rcPortrait = {0, 0, 240, 348}, rcLandscape = {0, 0, 400, 188};
  CTitleArea titleArea;
  // Wide enough for landscape and high enough for portrait, so that one canvas serves both.
  TestCanvas canvas(400, 348);
  // The calls go to the same title area, so what it learns about the strip image in
  // DrawStatusStrip carries over to later calls, and their order matters.
  auto Uncovered = [&](const SkinImageList& list, int bLandscape, BOOL bStrip) {
    return titleArea.UncoveredRect(canvas.dc(), ProgramResourceInstance(), list, geometry,
                                   ScreenLayout{1, bLandscape}, bStrip,
                                   bLandscape ? rcLandscape : rcPortrait);
  };
  // The strip has not been drawn yet: whether it is opaque is not known.
  EXPECT_EQ(53, Uncovered(images, 0, TRUE).top);
  EXPECT_EQ(348, Uncovered(images, 0, TRUE).bottom);
  titleArea.DrawStatusStrip(canvas.dc(), images, geometry, ScreenLayout{1, 0}, L"x");
  // Drawing the strip has shown its image to be opaque, so its 24 rows now drop out: 348 - 24 =
  // 324.
  EXPECT_EQ(324, Uncovered(images, 0, TRUE).bottom);
  EXPECT_EQ(348, Uncovered(images, 0, FALSE).bottom) << "no strip on the account page";
  EXPECT_EQ(348, Uncovered(none, 0, TRUE).bottom) << "no strip image";
  // Landscape: its own header, and the strip has not been drawn at the landscape size yet.
  EXPECT_EQ(47, Uncovered(images, 1, TRUE).top);
  EXPECT_EQ(188, Uncovered(images, 1, TRUE).bottom);
  // A module without the header bitmaps covers nothing.
  static int anchor;
  // The address of a static variable serves as a module handle under which no resources are
  // registered, so the header bitmap cannot be found and the full client height remains to be
  // drawn.
  RECT rc = titleArea.UncoveredRect(canvas.dc(), reinterpret_cast<HINSTANCE>(&anchor), none,
                                    geometry, ScreenLayout{1, 0}, FALSE, rcPortrait);
  EXPECT_EQ(0, rc.top);
  EXPECT_EQ(348, rc.bottom);
}

}  // namespace
