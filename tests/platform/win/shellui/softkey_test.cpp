/*
 * Checks the soft-key bar: which bar is current, the commands its two keys send, the popup menu
 * above it, and how it behaves under rotation and message boxes. SetUp registers two menu
 * resources, MakeBar builds a bar from one of them, and TapKey presses a key as the pen would.
 * Commands arrive at a recording window, where Commands reads them back. While a popup or a box is
 * open the call that opened it does not return, so its input is queued in a CUserScript first.
 */
#include "platform/win/shellui/softkey.h"

#include <gtest/gtest.h>

#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/testing.h"
#include "tests/support/shellui_test_util.h"

namespace {

HINSTANCE TestInstance() {
  return reinterpret_cast<HINSTANCE>(0x5300);
}

// The separator takes index 1, so "Second" is item 2 wherever a test asks for a popup item by
// index.
const MenuResourceItem kPopupItems[] = {
    {MF_STRING, 31, L"First", {}}, {MF_SEPARATOR, 0, nullptr, {}}, {MF_STRING, 32, L"Second", {}}};
// The first entry becomes the left key and the second the right key. Here the left key sends
// command 21 and the right one opens the popup; both keys of the other bar send commands.
const MenuResourceItem kBarItems[] = {{MF_STRING, 21, L"Left", {}},
                                      {MF_POPUP, 0, L"Menu", {kPopupItems, 3}}};
const MenuResource kBar = {kBarItems, 2};
const MenuResourceItem kOtherBarItems[] = {{MF_STRING, 41, L"Other", {}},
                                           {MF_STRING, 42, L"Done", {}}};
const MenuResource kOtherBar = {kOtherBarItems, 2};

class SoftKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWakingIdleHook(screen);
    // The menus have to be registered before MakeBar names them by 500 or 501, under the same
    // instance handle that it passes in hInstRes.
    RegisterResource(TestInstance(), ResourceType::Menu, 500, &kBar);
    RegisterResource(TestInstance(), ResourceType::Menu, 501, &kOtherBar);
    window = std::make_unique<CRecordingWindow>(TestInstance());
    screen.PumpUntilIdle();
  }
  HWND MakeBar(UINT id) {
    SHMENUBARINFO info = {};
    info.cbSize = sizeof(info);
    info.hwndParent = window->hwnd();
    info.dwFlags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
    info.nToolBarId = id;
    info.hInstRes = TestInstance();
    EXPECT_TRUE(SHCreateMenuBar(&info));
    screen.PumpUntilIdle();
    // SHCreateMenuBar hands the new bar back in this member.
    return info.hwndMB;
  }
  // Asks for the bar's rectangle on each call, so it still hits the keys after a rotation. If the
  // key opens a popup, the tap returns only once that menu has closed.
  void TapKey(int nKey) {
    RECT bar = PlatformSoftKeyBarRect();
    screen.Tap(nKey == 0 ? bar.left + 20 : bar.right - 20, (bar.top + bar.bottom) / 2);
  }
  // Gives the identifiers in the order they arrived, so a test can check both which key answered
  // and when.
  std::vector<WORD> Commands() const {
    std::vector<WORD> ids;
    for (const RecordedMessage& m : window->Messages(WM_COMMAND)) ids.push_back(LOWORD(m.wParam));
    return ids;
  }
  HeadlessScreen screen;
  std::unique_ptr<CRecordingWindow> window;
};

TEST_F(SoftKeyTest, ShowingABarMakesItCurrentAndKeepsTheOwnerActive) {
  HWND hwndMain = MakeBar(500);
  HWND hwndOther = MakeBar(501);
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), hwndOther) << "a new bar shows";
  // Sets the activation explicitly, so the checks below prove that showing a bar and tapping its
  // keys leave it alone.
  SetActiveWindow(window->hwnd());
  ShowWindow(hwndMain, SW_SHOW);
  screen.PumpUntilIdle();
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), hwndMain);
  EXPECT_EQ(GetActiveWindow(), window->hwnd());
  TapKey(0);
  ShowWindow(hwndOther, SW_SHOW);
  TapKey(1);
  // 21 is the left key of the first bar and 42 the right key of the other, so each tap went to the
  // bar shown at that moment.
  EXPECT_EQ(Commands(), (std::vector<WORD>{21, 42}));
  EXPECT_EQ(GetActiveWindow(), window->hwnd()) << "tapping a key leaves the activation";
  EXPECT_EQ(SendMessageW(hwndOther, TB_ISBUTTONENABLED, 42, 0), TRUE);
  SendMessageW(hwndOther, TB_ENABLEBUTTON, 42, MAKELPARAM(FALSE, 0));
  TapKey(1);
  // The count stays at 2 because a disabled key sends nothing.
  EXPECT_EQ(Commands().size(), 2u);
}

// The bar's host window goes with the last bar: a program that ends without closing its
// windows one by one (Ctrl+Q) leaves nothing behind.
TEST_F(SoftKeyTest, TheHostGoesWithTheLastBarAndComesBackWithTheNext) {
  HWND first = MakeBar(500);
  HWND second = MakeBar(501);
  ASSERT_NE(FindWindowW(L"SoftKeyHost", nullptr), nullptr);
  DestroyWindow(first);
  // One bar is left, so the host has to stay.
  EXPECT_NE(FindWindowW(L"SoftKeyHost", nullptr), nullptr);
  DestroyWindow(second);
  screen.PumpUntilIdle();
  EXPECT_EQ(FindWindowW(L"SoftKeyHost", nullptr), nullptr);
  EXPECT_EQ(PlatformGetSoftKeyBarWindow(), nullptr);
  MakeBar(500);
  EXPECT_NE(FindWindowW(L"SoftKeyHost", nullptr), nullptr);
  // A host window alone would not prove much; the tap shows that the new bar also sends its
  // command.
  TapKey(0);
  EXPECT_EQ(Commands(), (std::vector<WORD>{21}));
}

TEST_F(SoftKeyTest, PopupStandsFullWidthOnTheBar) {
  MakeBar(500);
  RECT rcFirst = {0, 0, 0, 0};
  RECT rcSecond = {0, 0, 0, 0};
  COLORREF focused = 0;
  COLORREF plain = 0;
  CUserScript script(screen);
  script.Then([&] {
    rcFirst = PopupItemRect(0);
    rcSecond = PopupItemRect(2);
  });
  // A step of its own, since it needs the rectangles recorded by the one before. It reads near the
  // right edge of each row to get the background colour.
  script.Then([&] {
    focused = screen.Pixel(rcFirst.right - 4, rcFirst.top + 2);
    plain = screen.Pixel(rcSecond.right - 4, rcSecond.top + 2);
  });
  script.Press(VK_ESCAPE);
  TapKey(1);
  RECT work = PlatformWorkArea();
  EXPECT_EQ(rcFirst.left, work.left);
  EXPECT_EQ(rcFirst.right, work.right);
  EXPECT_EQ(rcSecond.bottom, work.bottom - 1) << "the last item sits on the soft-key bar";
  EXPECT_EQ(focused, RGB(0, 92, 200)) << "the first item has the focus";
  EXPECT_EQ(plain, RGB(250, 250, 252));
  EXPECT_TRUE(Commands().empty()) << "Escape chooses nothing";
}

TEST_F(SoftKeyTest, TapOutsideTheMenuCancelsIt) {
  MakeBar(500);
  CUserScript script(screen);
  // The point lies well above the popup, which stands at the bottom of the work area.
  script.TapAt(120, 60);
  TapKey(1);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.EscapesPressed(), 0);
  EXPECT_EQ(PlatformActivePopupMenuWindow(), nullptr);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(SoftKeyTest, ThePenSlidesToTheItemItLiftsOn) {
  MakeBar(500);
  CUserScript script(screen);
  RECT rcFirst = {0, 0, 0, 0};
  RECT rcSecond = {0, 0, 0, 0};
  script.Then([&] {
    rcFirst = PopupItemRect(0);
    rcSecond = PopupItemRect(2);
    // The pen goes down on "First", crosses the separator midway between the two rows and lifts on
    // "Second". Only 32 may arrive: neither the item first touched nor the separator counts.
    screen.InjectPen(InputEvent::PenDown, 60, (rcFirst.top + rcFirst.bottom) / 2);
    screen.InjectPen(InputEvent::PenMove, 60, (rcFirst.bottom + rcSecond.top) / 2);
    screen.InjectPen(InputEvent::PenMove, 60, (rcSecond.top + rcSecond.bottom) / 2);
    screen.InjectPen(InputEvent::PenUp, 60, (rcSecond.top + rcSecond.bottom) / 2);
  });
  TapKey(1);
  EXPECT_EQ(script.EscapesPressed(), 0);
  EXPECT_EQ(Commands(), (std::vector<WORD>{32}));
}

TEST_F(SoftKeyTest, KeysFollowTheScreenWhenItRotates) {
  MakeBar(500);
  screen.Rotate();
  RECT bar = PlatformSoftKeyBarRect();
  // The screen is now 400 wide instead of 240, so the right key and the popup have moved.
  ASSERT_EQ(bar.right, 400);
  CUserScript script(screen);
  script.TapPopupItem(2);
  TapKey(1);
  EXPECT_EQ(Commands(), (std::vector<WORD>{32}));
  // An open menu turns with the screen.
  RECT rcLast = {0, 0, 0, 0};
  // Injected as an input event while the menu is open, so the menu's own loop has to handle the
  // turn. It is the second rotation, which brings back the width of 240.
  script.Then([&] {
    InputEvent rotate;
    rotate.kind = InputEvent::Rotate;
    screen.Backend()->Inject(rotate);
  });
  // Reads the rectangle in a later step, after the rotation has been handled.
  script.Then([&] { rcLast = PopupItemRect(2); });
  script.Press(VK_ESCAPE);
  TapKey(1);
  RECT work = PlatformWorkArea();
  EXPECT_EQ(work.right, 240) << "portrait again";
  EXPECT_EQ(rcLast.right, work.right);
  EXPECT_EQ(rcLast.bottom, work.bottom - 1);
}

TEST_F(SoftKeyTest, ABoxTakesTheKeysAndGivesThemBack) {
  HWND hwndBar = MakeBar(500);
  CUserScript script(screen);
  HWND hwndDuring = nullptr;
  // The same key is pressed twice in this test. While the box is open it means Yes; afterwards it
  // is the owner's left key again and sends 21.
  script.Then([&] {
    hwndDuring = PlatformCurrentSoftKeyBar();
    screen.InjectKey(VK_TSOFT1);
  });
  EXPECT_EQ(MessageBoxW(window->hwnd(), L"Text", L"Box", MB_YESNO), IDYES);
  EXPECT_NE(hwndDuring, hwndBar);
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), hwndBar);
  EXPECT_TRUE(Commands().empty()) << "the owner's key did not answer";
  screen.Key(VK_TSOFT1);
  EXPECT_EQ(Commands(), (std::vector<WORD>{21}));
}

}  // namespace
