// One frame of the page slide as the main window composes it: the two page snapshots copied
// beside the seam, the title area (header bitmap and title text, or the three buttons of the
// message page) and the status strip (its image and counts) over them, in the 240 x 348
// client area of a 240 x 400 screen, alone and after the white fill that a paint begins
// with; beside it a plain copy of a frame of that size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/controls/image_button.h"
#include "app/resources/bitmaps.h"
#include "app/resources/ui_messages.h"
#include "app/shell/slide_animation.h"
#include "app/shell/title_area.h"
#include "app/skin/offscreen_surface.h"
#include "platform/imaging/imaging.h"
#include "platform/sys/systime.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 348;

class SlideFrame {
 public:
  SlideFrame() : m_slide(nullptr) {
    static int anchor;
    m_hInstance = reinterpret_cast<HINSTANCE>(&anchor);
    RegisterBitmapResources(m_hInstance);
    HDC hdcScreen = GetDC(nullptr);
    m_frame.Create(hdcScreen, kWidth, kHeight);
    m_first.Create(hdcScreen, kWidth, kHeight);
    m_second.Create(hdcScreen, kWidth, kHeight);
    ReleaseDC(nullptr, hdcScreen);
    RECT rc = {0, 0, kWidth, kHeight};
    HBRUSH hRed = CreateSolidBrush(RGB(200, 40, 40));
    HBRUSH hBlue = CreateSolidBrush(RGB(40, 40, 200));
    FillRect(m_first.GetDC(), &rc, hRed);
    FillRect(m_second.GetDC(), &rc, hBlue);
    DeleteObject(hRed);
    DeleteObject(hBlue);

    IImagingFactory* pFactory = nullptr;
    CreateImagingFactory(&pFactory);
    std::string strPath = std::string(MORVANE_SKIN_DIR) + "/inbox/status_bar.png";
    IImage* pImage = nullptr;
    if (pFactory != nullptr && SUCCEEDED(pFactory->CreateImageFromFile(
                                   std::wstring(strPath.begin(), strPath.end()).c_str(), &pImage)))
      m_images.Append(STATUS_STRIP_IMAGE_SLOT, pImage);
    if (pFactory != nullptr) pFactory->Release();
    m_strStatus = ComposeStatusText(L"SMS", 12, 3, LoadAccountTexts(m_hInstance));
    CreateFontTable(m_fonts);
    BuildButtons();

    // The first frame of a slide whose page took 10 ms: one third of the way, both copies.
    m_slide.StartSlide(0);
    Sleep(10);
    m_slide.SlideTick(ID_TIMER_SLIDE);
  }

  ~SlideFrame() { DeleteFontTable(m_fonts); }

  // As the main window builds them for the message page.
  void BuildButtons() {
    ImageButtonDescriptor desc;
    desc.hInstance = m_hInstance;
    desc.nIndex = BUTTON_ACCOUNT;
    desc.rc = m_geometry.Get(GEO_ACCOUNT_BUTTON, 1, 0);
    desc.strCaption = L"Messages";
    desc.rcCaption = m_geometry.Get(GEO_ACCOUNT_BUTTON_TEXT, 1, 0);
    m_account.Build(desc);
    desc.nIndex = BUTTON_FOLDER;
    desc.rc = m_geometry.Get(GEO_FOLDER_BUTTON, 1, 0);
    desc.strCaption = L"Inbox";
    desc.rcCaption = m_geometry.Get(GEO_FOLDER_BUTTON_TEXT, 1, 0);
    m_folder.Build(desc);
    desc = ImageButtonDescriptor();
    desc.hInstance = m_hInstance;
    desc.nIndex = BUTTON_NEW_MESSAGE;
    desc.rc = m_geometry.Get(GEO_NEW_MESSAGE_BUTTON, 1, 0);
    m_newMessage.Build(desc);
    for (CImageButton* pButton :
         {static_cast<CImageButton*>(&m_account), static_cast<CImageButton*>(&m_folder),
          static_cast<CImageButton*>(&m_newMessage)})
      pButton->SetLandscape(0);
  }

  bool Ready() const {
    int nSeam = m_slide.SeamX(kWidth);
    return m_images.Size() == 1 && m_slide.IsSliding() && nSeam > 0 && nSeam < kWidth;
  }

  enum Composition {
    WholeClient,   // the copies over the client area, as the main window makes them
    WhiteFirst,    // the copies over the whole client area after the white fill
    BelowTitle,    // the copies over the list area only: the header covers the rest
    Buttons,       // as WholeClient, the message page's buttons over the copies
    ButtonsDrawn,  // the same with the buttons drawn anew each frame, as when nothing is kept
  };
  void Paint(Composition composition) {
    HDC hdc = m_frame.GetDC();
    RECT rc = {0, 0, kWidth, kHeight};
    if (composition == WhiteFirst)
      FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (composition == BelowTitle) {
      m_slide.DrawFrame(hdc, m_first.GetDC(), m_second.GetDC(),
                        m_geometry.Get(GEO_LIST_AREA, 1, 0));
    } else if (composition == WhiteFirst) {
      m_slide.DrawFrame(hdc, m_first.GetDC(), m_second.GetDC(), rc);
    } else {
      // As the main window: not under what the opaque header and strip cover next.
      RECT rcRows =
          m_titleArea.UncoveredRect(hdc, m_hInstance, m_images, m_geometry, m_layout, TRUE, rc);
      m_slide.DrawFrame(hdc, m_first.GetDC(), m_second.GetDC(), rc, rcRows);
    }
    const bool bButtons = composition == Buttons || composition == ButtonsDrawn;
    TitleButtons buttons;
    if (bButtons) {
      if (composition == Buttons)
        buttons.looks = {m_account.Look(m_fonts), m_folder.Look(m_fonts), m_newMessage.Look()};
      buttons.draw = [this](HDC hdcButtons, int) {
        m_account.Draw(hdcButtons, m_fonts);
        m_folder.Draw(hdcButtons, m_fonts);
        m_newMessage.Draw(hdcButtons);
      };
    }
    m_titleArea.DrawTitleArea(hdc, m_hInstance, m_geometry, m_layout, bButtons ? TRUE : FALSE,
                              L"Messages", buttons);
    m_titleArea.DrawStatusStrip(hdc, m_images, m_geometry, m_layout, m_strStatus.c_str());
  }

 private:
  HINSTANCE m_hInstance;
  CSlideAnimation m_slide;
  COffscreenSurface m_frame, m_first, m_second;
  SkinImageList m_images;
  CGeometryTable m_geometry;
  CTitleArea m_titleArea;
  FontTable m_fonts = {};
  CTextButton m_account;
  CTextButton m_folder;
  CIconButton m_newMessage;
  ScreenLayout m_layout{1, 0};
  std::wstring m_strStatus;
};

void BM_SlideFrameCopy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFF336699u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SlideFrameCopy);

void BM_SlideFrame(benchmark::State& state) {
  SlideFrame frame;
  if (!frame.Ready()) state.SkipWithError("no strip image, or the slide is not under way");
  auto composition = static_cast<SlideFrame::Composition>(state.range(0));
  frame.Paint(composition);  // the first frame lays out the texts and scales the strip
  for (auto _ : state) frame.Paint(composition);
}
// 0: the copies as the main window makes them; 1: over the whole client area after the
// white fill; 2: over the list area alone; 3: as 0 under the message page's buttons; 4: the
// same with the buttons drawn anew each frame.
BENCHMARK(BM_SlideFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
