// Pictures of the title area and the status strip as the main window composes them: with the
// three image buttons, with the title text of delete mode, and over a slide one third of the
// way, in both orientations, against references in screenshots/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/image_button.h"
#include "app/resources/ui_messages.h"
#include "app/shell/slide_animation.h"
#include "app/shell/title_area.h"
#include "platform/imaging/imaging.h"
#include "platform/win/testing.h"
#include "tests/support/gdi_test_util.h"
#include "tests/support/resource_instance.h"
#include "tests/support/screenshot.h"

namespace {

std::string RefPath(const std::string& strName) {
  return std::string(MORVANE_SHELL_SCREENSHOTS) + "/" + strName;
}

IImage* LoadStripImage() {
  IImagingFactory* pFactory = nullptr;
  if (FAILED(CreateImagingFactory(&pFactory))) return nullptr;
  std::string strPath = std::string(MORVANE_SKIN_DIR) + "/inbox/status_bar.png";
  IImage* pImage = nullptr;
  pFactory->CreateImageFromFile(std::wstring(strPath.begin(), strPath.end()).c_str(), &pImage);
  pFactory->Release();
  return pImage;
}

// A page snapshot: bands of one colour with a darker stripe every 40 pixels, so that a
// picture shows which columns of which page went where.
void FillPage(TestCanvas& canvas, uint32_t argbBand) {
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      canvas.Set(x, y, (x % 40 < 4 || y % 40 < 2) ? 0xFF202020u : argbBand);
}

enum class Title { Buttons, DeleteMode };

class TitleAreaScreenshotTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    m_bLandscape = GetParam();
    m_nWidth = m_bLandscape ? 400 : 240;
    m_nHeight = m_bLandscape ? 188 : 348;
    m_layout = ScreenLayout{1, m_bLandscape};
    IImage* pImage = LoadStripImage();
    ASSERT_NE(nullptr, pImage);
    m_images.Append(STATUS_STRIP_IMAGE_SLOT, pImage);
    CreateFontTable(m_fonts);
    BuildButtons();
  }
  void TearDown() override { DeleteFontTable(m_fonts); }

  // As the main window builds them at a relayout.
  void BuildButtons() {
    ImageButtonDescriptor desc;
    desc.hInstance = ProgramResourceInstance();
    desc.nIndex = BUTTON_ACCOUNT;
    desc.rc = Entry(GEO_ACCOUNT_BUTTON);
    desc.strCaption = AccountDisplayName(L"SMS", LoadAccountTexts(ProgramResourceInstance()));
    desc.rcCaption = Entry(GEO_ACCOUNT_BUTTON_TEXT);
    m_account.Build(desc);
    desc.nIndex = BUTTON_FOLDER;
    desc.rc = Entry(GEO_FOLDER_BUTTON);
    desc.strCaption = L"Inbox";
    desc.rcCaption = Entry(GEO_FOLDER_BUTTON_TEXT);
    m_folder.Build(desc);
    desc = ImageButtonDescriptor();
    desc.hInstance = ProgramResourceInstance();
    desc.nIndex = BUTTON_NEW_MESSAGE;
    desc.rc = Entry(GEO_NEW_MESSAGE_BUTTON);
    m_newMessage.Build(desc);
  }
  RECT Entry(GeometryEntry entry) const { return m_geometry.Get(entry, 1, m_bLandscape); }

  // Paint steps 2 to 5: white, the slide (when one runs) or nothing for the list, the title
  // area, the status strip.
  void Compose(TestCanvas& frame, Title title, const CSlideAnimation* pSlide, HDC hdcFirst,
               HDC hdcSecond) {
    frame.Fill(0xFFFFFFFFu);
    RECT rcClient = {0, 0, m_nWidth, m_nHeight};
    // As the main window: the rows that the opaque header and strip cover are not copied.
    RECT rcRows = m_titleArea.UncoveredRect(frame.dc(), ProgramResourceInstance(), m_images,
                                            m_geometry, m_layout, TRUE, rcClient);
    if (pSlide != nullptr) pSlide->DrawFrame(frame.dc(), hdcFirst, hdcSecond, rcClient, rcRows);
    m_account.SetLandscape(m_bLandscape);
    m_folder.SetLandscape(m_bLandscape);
    m_newMessage.SetLandscape(m_bLandscape);
    TitleButtons buttons;
    buttons.looks = {m_account.Look(m_fonts), m_folder.Look(m_fonts), m_newMessage.Look()};
    buttons.draw = [&](HDC hdc, int) {
      m_account.Draw(hdc, m_fonts);
      m_folder.Draw(hdc, m_fonts);
      m_newMessage.Draw(hdc);
    };
    m_titleArea.DrawTitleArea(frame.dc(), ProgramResourceInstance(), m_geometry, m_layout,
                              title == Title::Buttons, L"Delete Mode", buttons);
    std::wstring strStatus =
        ComposeStatusText(L"SMS", 12, 3, LoadAccountTexts(ProgramResourceInstance()));
    m_titleArea.DrawStatusStrip(frame.dc(), m_images, m_geometry, m_layout, strStatus.c_str());
  }

  std::string Name(const char* szWhat) const {
    return std::string(szWhat) + (m_bLandscape ? "_landscape.png" : "_portrait.png");
  }
  ::testing::AssertionResult Matches(const TestCanvas& frame, const char* szWhat) const {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < m_nHeight; ++y)
      for (int x = 0; x < m_nWidth; ++x) pixels.push_back(frame.At(x, y));
    return MatchesScreenshot(pixels.data(), m_nWidth, m_nHeight, m_nWidth, RefPath(Name(szWhat)));
  }

  int m_bLandscape = 0;
  int m_nWidth = 240;
  int m_nHeight = 348;
  ScreenLayout m_layout;
  CGeometryTable m_geometry;
  CTitleArea m_titleArea;
  SkinImageList m_images;
  FontTable m_fonts;
  CTextButton m_account;
  CTextButton m_folder;
  CIconButton m_newMessage;
};

// The first frame composes the title area and the strip, the second copies what was kept:
// both give the same picture.
TEST_P(TitleAreaScreenshotTest, ButtonsAndCounts) {
  for (int nFrame = 0; nFrame < 2; ++nFrame) {
    TestCanvas frame(m_nWidth, m_nHeight);
    Compose(frame, Title::Buttons, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Matches(frame, "title_buttons")) << "frame " << nFrame;
  }
  EXPECT_EQ(1, m_titleArea.TitleCompositions());
  EXPECT_EQ(1, m_titleArea.StripCompositions());
}

TEST_P(TitleAreaScreenshotTest, DeleteModeTitle) {
  for (int nFrame = 0; nFrame < 2; ++nFrame) {
    TestCanvas frame(m_nWidth, m_nHeight);
    Compose(frame, Title::DeleteMode, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Matches(frame, "title_delete_mode")) << "frame " << nFrame;
  }
  EXPECT_EQ(1, m_titleArea.TitleCompositions());
}

TEST_P(TitleAreaScreenshotTest, SlideOneThirdOfTheWay) {
  TestCanvas frame(m_nWidth, m_nHeight), first(m_nWidth, m_nHeight), second(m_nWidth, m_nHeight);
  FillPage(first, 0xFFE0E8FFu);
  FillPage(second, 0xFFFFE8C0u);
  // The first tick always lands at one third, whenever the page comes.
  HeadlessScreen screen(240, 400);
  CSlideAnimation slide(nullptr);
  slide.StartSlide(0);
  screen.Advance(90);
  ASSERT_TRUE(slide.SlideTick(ID_TIMER_SLIDE));
  ASSERT_DOUBLE_EQ(1.0 / 3.0, slide.Progress());
  for (int nFrame = 0; nFrame < 2; ++nFrame) {
    Compose(frame, Title::Buttons, &slide, first.dc(), second.dc());
    EXPECT_TRUE(Matches(frame, "slide_third")) << "frame " << nFrame;
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, TitleAreaScreenshotTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param ? "Landscape" : "Portrait");
                         });

}  // namespace
