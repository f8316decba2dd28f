// The title area's image buttons: the faces drawn per orientation and state, the caption's
// colour, and the press, slide and release rules that decide a click.
#include "app/controls/image_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resources/ui_messages.h"
#include "platform/sys/debug.h"
#include "platform/win/resource.h"
#include "platform/win/testing.h"
#include "tests/support/gdi_test_util.h"
#include "tests/support/resource_instance.h"

namespace {

// Both canvases get this ground before anything is drawn, so pixels that a face leaves uncovered
// compare equal.
constexpr uint32_t kBackground = 0xFF3366CCu;
// Written as corner plus size: 167 x 41 at (10, 5), so the right edge is 177 and the bottom 46.
// The pen cases and the drawn-rectangle test use these results as plain numbers and must change
// with it.
const RECT kButtonRect = {10, 5, 10 + 167, 5 + 41};

// The rectangles are the same for each button here; a test that needs another position changes its
// copy before Build. The parent may be null where a test doesn't look for posted clicks.
ImageButtonDescriptor Descriptor(HWND hWndParent, int nIndex, const std::wstring& strCaption) {
  ImageButtonDescriptor desc;
  desc.hInstance = ProgramResourceInstance();
  desc.hWndParent = hWndParent;
  desc.nIndex = nIndex;
  desc.rc = kButtonRect;
  desc.strCaption = strCaption;
  desc.rcCaption = {25, 12, 160, 32};
  return desc;
}

// Compares exactly, pixel by pixel, over the size of a, so b must be at least as large. There is
// no tolerance for smoothed edges.
bool SameArea(const TestCanvas& a, const TestCanvas& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

// ---- Faces --------------------------------------------------------------------------------------

template <class T>
void PrintCase(const T& c, std::ostream* os) {
  *os << c.name;
}

// One expected picture: the bitmap resources that must make up the button for an orientation and
// state.
struct FaceCase {
  const char* name;
  bool bText;
  int bLandscape;
  bool bPressed;  // drawn with the open state, as a shown dropdown does
  UINT uFace;
  UINT uOverlay;  // 0: none
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failures;
// without it the struct would appear as raw bytes.
void PrintTo(const FaceCase& c, std::ostream* os) {
  PrintCase(c, os);
}

class ButtonFaceTest : public ::testing::TestWithParam<FaceCase> {};

// Draws the button on one canvas and composes the expected picture from resource bitmaps on
// another. The whole 200 x 60 canvases are compared, so a stray pixel outside the button fails
// too.
TEST_P(ButtonFaceTest, DrawsTheFaceAndOverlayOfItsOrientationAndState) {
  const FaceCase& c = GetParam();
  TestCanvas drawn(200, 60), expected(200, 60);
  drawn.Fill(kBackground);
  expected.Fill(kBackground);
  FontTable fonts;
  CreateFontTable(fonts);
  if (c.bText) {
    CTextButton button;
    // The empty caption keeps text out of the picture, so bitmaps alone can reproduce it.
    button.Build(Descriptor(nullptr, BUTTON_ACCOUNT, L""));
    button.SetLandscape(c.bLandscape);
    button.SetOpen(c.bPressed);
    button.Draw(drawn.dc(), fonts);
    // The text button's bitmaps are expected with alpha, the icon's in the other branch without
    // it.
    DrawBitmapAlpha(expected.dc(), kButtonRect.left, kButtonRect.top, c.uFace,
                    ProgramResourceInstance());
    // The overlay goes on after the face; in the other order the face would cover it where they
    // overlap.
    if (c.uOverlay != 0)
      DrawBitmapAlpha(expected.dc(), kButtonRect.left, kButtonRect.top, c.uOverlay,
                      ProgramResourceInstance());
  } else {
    CIconButton button;
    button.Build(Descriptor(nullptr, BUTTON_NEW_MESSAGE, L""));
    button.SetLandscape(c.bLandscape);
    button.SetOpen(c.bPressed);
    button.Draw(drawn.dc());
    DrawBitmap(expected.dc(), kButtonRect.left, kButtonRect.top, c.uFace,
               ProgramResourceInstance());
    if (c.uOverlay != 0)
      DrawBitmap(expected.dc(), kButtonRect.left, kButtonRect.top, c.uOverlay,
                 ProgramResourceInstance());
  }
  DeleteFontTable(fonts);
  EXPECT_TRUE(SameArea(drawn, expected)) << c.name;
}

// TextLandscapeOpen, for example, expects 220 with 221 over it. The overlay isn't always the
// face's number plus one: the portrait text button has 217 with 216 over it, so each pair is
// written out.
INSTANTIATE_TEST_SUITE_P(All, ButtonFaceTest,
                         ::testing::Values(FaceCase{"TextPortrait", true, 0, false, 217, 0},
                                           FaceCase{"TextPortraitOpen", true, 0, true, 217, 216},
                                           FaceCase{"TextLandscape", true, 1, false, 220, 0},
                                           FaceCase{"TextLandscapeOpen", true, 1, true, 220, 221},
                                           FaceCase{"IconPortrait", false, 0, false, 222, 0},
                                           FaceCase{"IconPortraitOpen", false, 0, true, 222, 223},
                                           FaceCase{"IconLandscape", false, 1, false, 224, 0},
                                           FaceCase{"IconLandscapeOpen", false, 1, true, 224, 225}),
                         [](const ::testing::TestParamInfo<FaceCase>& info) {
                           // This becomes part of the test's name, so case names must be unique
                           // and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// The widths the faces give the buttons: 97 and 167 for the text button, 41 and 54 for the icon.
TEST(ButtonFaceTest, FacesAreAsWideAsTheirOrientationAsks) {
  struct {
    UINT uId;
    int nWidth;
  } faces[] = {{217, 97}, {220, 167}, {222, 41}, {224, 54}};
  for (const auto& face : faces) {
    HBITMAP hBitmap = LoadBitmapW(ProgramResourceInstance(), MAKEINTRESOURCEW(face.uId));
    // Stops here on a missing bitmap, as GetObjectW could not fill in bm from a null handle.
    ASSERT_NE(nullptr, hBitmap);
    BITMAP bm{};
    GetObjectW(hBitmap, sizeof(bm), &bm);
    EXPECT_EQ(face.nWidth, bm.bmWidth) << face.uId;
    // LoadBitmapW hands the bitmap to the caller, who has to delete it.
    DeleteObject(hBitmap);
  }
}

// ---- Caption ------------------------------------------------------------------------------------

int Brightness(uint32_t p) {
  // The sum of the three colour channels, from 0 to 765; alpha is left out. The background gives
  // 51 + 102 + 204 = 357, between the limits of 300 and 600, so it counts neither as dark nor as
  // white.
  return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
}
// Text is drawn smoothed: near white and near black count.
bool IsWhite(uint32_t p) {
  return Brightness(p) > 600;
}
bool IsDark(uint32_t p) {
  return Brightness(p) < 300;
}

// Draws each state with and without a caption and compares the pixel counts. What the face itself
// contributes is in both pictures, so the difference comes from the text.
TEST(TextButtonCaptionTest, BlackWhenClosedAndWhiteWhileOpen) {
  FontTable fonts;
  CreateFontTable(fonts);
  // [open][with caption]
  TestCanvas canvas[2][2] = {{{200, 60}, {200, 60}}, {{200, 60}, {200, 60}}};
  for (int nOpen = 0; nOpen < 2; ++nOpen) {
    for (int nCaption = 0; nCaption < 2; ++nCaption) {
      CTextButton button;
      button.Build(Descriptor(nullptr, BUTTON_ACCOUNT, nCaption ? L"Messages" : L""));
      button.SetLandscape(1);
      button.SetOpen(nOpen != 0);
      canvas[nOpen][nCaption].Fill(kBackground);
      button.Draw(canvas[nOpen][nCaption].dc(), fonts);
    }
  }
  DeleteFontTable(fonts);
  // The margin of 20 pixels asks for real text, not a few changed pixels at an edge.
  EXPECT_GT(canvas[0][1].CountWhere(IsDark), canvas[0][0].CountWhere(IsDark) + 20);
  // Not an equality, because the caption may cover pixels of the face that were counted as white.
  EXPECT_LE(canvas[0][1].CountWhere(IsWhite), canvas[0][0].CountWhere(IsWhite));
  EXPECT_GT(canvas[1][1].CountWhere(IsWhite), canvas[1][0].CountWhere(IsWhite) + 20);
  EXPECT_LE(canvas[1][1].CountWhere(IsDark), canvas[1][0].CountWhere(IsDark));
}

// A button's look changes with everything its drawing changes with, and its drawn rectangle
// holds the face and the caption.
TEST(ButtonLookTest, ChangesWithEveryStateTheDrawingShows) {
  FontTable fonts = {};
  CreateFontTable(fonts);
  CTextButton button;
  button.Build(Descriptor(nullptr, BUTTON_ACCOUNT, L"Messages"));
  button.SetLandscape(1);
  const ImageButtonLook closed = button.Look(fonts);
  EXPECT_EQ(closed, button.Look(fonts));
  std::vector<ImageButtonLook> looks = {closed};
  button.SetOpen(true);
  looks.push_back(button.Look(fonts));
  // Each change is taken back before the next one, so a look differs from the first in one
  // respect. Otherwise an ignored state could hide behind an earlier change.
  button.SetOpen(false);
  button.SetLandscape(0);
  looks.push_back(button.Look(fonts));
  button.SetLandscape(1);
  button.SetCaption(L"Work");
  looks.push_back(button.Look(fonts));
  // Has the first caption again, so the rectangle shifted by one pixel is what must tell this look
  // apart.
  ImageButtonDescriptor moved = Descriptor(nullptr, BUTTON_ACCOUNT, L"Messages");
  moved.rc.left += 1;
  button.Build(moved);
  looks.push_back(button.Look(fonts));
  // Starts at 1 because looks[0] is the closed look itself.
  for (size_t i = 1; i < looks.size(); ++i) EXPECT_NE(closed, looks[i]) << "change " << i;
  EXPECT_EQ(closed, looks[0]);
  // The wide face (167 x 41) at the rectangle's corner, and the caption inside it.
  RECT rcDrawn = ImageButtonDrawnRect(closed);
  EXPECT_EQ(10, rcDrawn.left);
  EXPECT_EQ(5, rcDrawn.top);
  // 10 + 167 = 177, and below 5 + 41 = 46: right and bottom lie one past the last pixel, as usual
  // for a RECT.
  EXPECT_EQ(177, rcDrawn.right);
  EXPECT_EQ(46, rcDrawn.bottom);
  DeleteFontTable(fonts);
}

// The limit holds on both ways in, Build and SetCaption.
TEST(TextButtonCaptionTest, LongCaptionsAreCutAt259Characters) {
  CTextButton button;
  button.Build(Descriptor(nullptr, BUTTON_FOLDER, std::wstring(400, L'x')));
  EXPECT_EQ(259u, button.Caption().size());
  // 260 characters, one too many: the final z must go, which shows that the start is kept and the
  // end cut.
  button.SetCaption(std::wstring(259, L'y') + L"z");
  EXPECT_EQ(std::wstring(259, L'y'), button.Caption());
  button.SetCaption(L"Inbox");
  EXPECT_EQ(L"Inbox", button.Caption());
}

TEST(ImageButtonBuildTest, WritesItsTraceLinesAroundTheCopy) {
  std::vector<std::wstring> lines;
  // The sink holds lines by reference, so it has to be taken out again before the vector goes out
  // of scope.
  PlatformSetDebugSink([&lines](const std::wstring& line) { lines.push_back(line); });
  CIconButton button;
  button.Build(Descriptor(nullptr, BUTTON_NEW_MESSAGE, L""));
  PlatformSetDebugSink(nullptr);
  // Asserted rather than expected, since the next checks index both lines.
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"[Call Logs button] createbutton in..\r\n", lines[0]);
  EXPECT_EQ(L"[Call Logs button] createbutton out..\r\n", lines[1]);
  EXPECT_EQ(BUTTON_NEW_MESSAGE, button.Descriptor().nIndex);
  EXPECT_TRUE(EqualRect(&kButtonRect, &button.Descriptor().rc));
}

// ---- Pen ----------------------------------------------------------------------------------------

// A parent window that keeps the clicks posted to it.
class ClickRecorder {
 public:
  // Runs anew for each pen case. The result of RegisterClassW is not looked at, so a class
  // registered by an earlier case doesn't stop the window from being created.
  ClickRecorder() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ClickRecorder::Proc;
    wc.lpszClassName = L"ButtonClickRecorder";
    RegisterClassW(&wc);
    m_hWnd = CreateWindowExW(0, L"ButtonClickRecorder", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr,
                             nullptr, nullptr, nullptr);
    // The list is static and outlives each recorder; without this a case would see the clicks of
    // the one before.
    s_clicks.clear();
  }
  ~ClickRecorder() { DestroyWindow(m_hWnd); }
  HWND hwnd() const { return m_hWnd; }
  // Static because the window procedure has no recorder object to reach. Use one recorder at a
  // time.
  static std::vector<WPARAM> s_clicks;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_BUTTON_CLICKED) {
      // Keeps wParam, which the test expects to be the clicked button's index.
      s_clicks.push_back(wParam);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  HWND m_hWnd = nullptr;
};
std::vector<WPARAM> ClickRecorder::s_clicks;

// One pen message, in the same coordinates as the button's rectangle, and whether the button must
// be pressed after it.
struct PenStep {
  UINT uMsg;
  int x, y;
  bool bPressedAfter;
};

struct PenCase {
  const char* name;
  std::vector<PenStep> steps;
  bool bClick;
};

void PrintTo(const PenCase& c, std::ostream* os) {
  PrintCase(c, os);
}

class ButtonPenTest : public ::testing::TestWithParam<PenCase> {};

// Inside the button: (10..177) x (5..46).
TEST_P(ButtonPenTest, ClicksOnlyForAPressAndReleaseInsideWithoutLeaving) {
  const PenCase& c = GetParam();
  // Declared before the parent, so that the window is destroyed while the screen still exists.
  HeadlessScreen screen(400, 240);
  ClickRecorder parent;
  CTextButton button;
  button.Build(Descriptor(parent.hwnd(), BUTTON_FOLDER, L"Inbox"));
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const PenStep& step = c.steps[i];
    // The message goes straight to the button, not through the parent's window procedure.
    button.Pen(step.uMsg, step.x, step.y);
    EXPECT_EQ(step.bPressedAfter, button.IsPressed()) << c.name << " step " << i;
    // The pen belongs to the parent exactly while the button is pressed.
    EXPECT_EQ(step.bPressedAfter, GetCapture() == parent.hwnd()) << c.name << " step " << i;
  }
  // The click arrives as a posted message, so the queue must run before the recorder is read.
  screen.PumpUntilIdle();
  if (c.bClick) {
    ASSERT_EQ(1u, ClickRecorder::s_clicks.size()) << c.name;
    EXPECT_EQ(WPARAM(BUTTON_FOLDER), ClickRecorder::s_clicks[0]);
  } else {
    EXPECT_TRUE(ClickRecorder::s_clicks.empty()) << c.name;
  }
}

// In SlideOutAndBackIn, y = 60 lies below the bottom edge at 46, which ends the press for good:
// returning to (50, 20) doesn't restore it, and the release there is no click.
// ReleaseOutsideWithoutMoving has no move to end the press, so the release at x = 5, left of 10,
// must be checked by itself. The point (177, 46) is the first one past both edges and already
// counts as outside.
INSTANTIATE_TEST_SUITE_P(
    All, ButtonPenTest,
    ::testing::Values(PenCase{"PressAndReleaseInside",
                              {{WM_LBUTTONDOWN, 50, 20, true}, {WM_LBUTTONUP, 52, 22, false}},
                              true},
                      PenCase{"MoveWithinThenRelease",
                              {{WM_LBUTTONDOWN, 50, 20, true},
                               {WM_MOUSEMOVE, 150, 40, true},
                               {WM_LBUTTONUP, 150, 40, false}},
                              true},
                      PenCase{"SlideOutAndBackIn",
                              {{WM_LBUTTONDOWN, 50, 20, true},
                               {WM_MOUSEMOVE, 50, 60, false},
                               {WM_MOUSEMOVE, 50, 20, false},
                               {WM_LBUTTONUP, 50, 20, false}},
                              false},
                      PenCase{"PressOutsideReleaseInside",
                              {{WM_LBUTTONDOWN, 200, 20, false},
                               {WM_MOUSEMOVE, 50, 20, false},
                               {WM_LBUTTONUP, 50, 20, false}},
                              false},
                      PenCase{"ReleaseOutsideWithoutMoving",
                              {{WM_LBUTTONDOWN, 50, 20, true}, {WM_LBUTTONUP, 5, 20, false}},
                              false},
                      PenCase{"RightAndBottomEdgesAreOutside",
                              {{WM_LBUTTONDOWN, 177, 46, false}, {WM_LBUTTONUP, 177, 46, false}},
                              false}),
    [](const ::testing::TestParamInfo<PenCase>& info) { return std::string(info.param.name); });

TEST(ButtonPenTest, OpenStateIsTheMainWindowsAndSurvivesPresses) {
  CTextButton button;
  button.Build(Descriptor(nullptr, BUTTON_ACCOUNT, L"Messages"));
  EXPECT_FALSE(button.IsOpen());
  EXPECT_EQ(1, button.Landscape());  // until the main window says otherwise
  button.SetOpen(true);
  // The point (300, 300) is outside the button, so this press must change neither the open nor the
  // pressed state.
  button.Pen(WM_LBUTTONDOWN, 300, 300);
  EXPECT_TRUE(button.IsOpen());
  EXPECT_FALSE(button.IsPressed());
}

}  // namespace
