/*
 * Opens message boxes over a recording owner window, answers them by soft key, keyboard, EndDialog
 * or WM_CLOSE, and checks the returned identifier and what was drawn. MessageBoxW returns only
 * after the answer, so the steps that inspect or answer the box are queued in a CUserScript
 * beforehand. Those steps find the box by its caption, and what they record is compared after the
 * call.
 */
#include <gtest/gtest.h>

#include "platform/win/screen.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"
#include "tests/support/shellui_test_util.h"

namespace {

const wchar_t kCaption[] = L"Empty Deleted Items";

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWakingIdleHook(screen);
    owner = std::make_unique<CRecordingWindow>(nullptr, L"Owner");
    screen.PumpUntilIdle();
  }
  // Key 0 is the left one and any other number the right one; the point lies 30 pixels in from
  // that side, halfway down the bar.
  POINT SoftKeyPoint(int nKey) {
    RECT bar = PlatformSoftKeyBarRect();
    return {nKey == 0 ? 30 : bar.right - 30, (bar.top + bar.bottom) / 2};
  }
  HeadlessScreen screen;
  std::unique_ptr<CRecordingWindow> owner;
};

TEST_F(MessageBoxTest, YesAndNoAreTheSoftKeys) {
  struct Case {
    int nKey;
    int nAnswer;
  };
  // Each round has its own script and variables, so nothing seen in the first box can satisfy the
  // checks on the second.
  for (Case c : {Case{0, IDYES}, Case{1, IDNO}}) {
    CUserScript script(screen);
    bool bOwnerDisabled = false;
    HWND hwndBox = nullptr;
    BOOL bYesShown = FALSE;
    WCHAR leftKey[16] = {0};
    // These facts hold only while the box is open: afterwards the owner is enabled again and the
    // box and its keys are gone.
    script.Then([&] {
      bOwnerDisabled = !IsWindowEnabled(owner->hwnd());
      hwndBox = FindWindowW(nullptr, kCaption);
      PlatformGetSoftKey(PlatformCurrentSoftKeyBar(), 0, leftKey, 16, &bYesShown);
    });
    POINT pt = SoftKeyPoint(c.nKey);
    script.TapAt(pt.x, pt.y);
    EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Are you sure?", kCaption, MB_YESNO | MB_ICONEXCLAMATION),
              c.nAnswer);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.EscapesPressed(), 0);
    EXPECT_TRUE(bOwnerDisabled) << "the owner waits for the answer";
    EXPECT_NE(hwndBox, nullptr) << "found by its caption";
    EXPECT_STREQ(leftKey, L"Yes");
    EXPECT_TRUE(IsWindowEnabled(owner->hwnd()));
    EXPECT_FALSE(IsWindow(hwndBox));
    EXPECT_EQ(FindWindowW(nullptr, kCaption), nullptr);
  }
}

TEST_F(MessageBoxTest, EndDialogOnTheBoxFoundByCaptionAnswers) {
  CUserScript script(screen);
  // The code given to EndDialog becomes the return value of MessageBoxW, with no key or tap
  // involved.
  script.Then([&] { EndDialog(FindWindowW(nullptr, kCaption), IDNO); });
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Text", kCaption, MB_YESNO), IDNO);
  EXPECT_EQ(script.EscapesPressed(), 0);
}

TEST_F(MessageBoxTest, ShowsTextIconAndKeysOverTheWorkArea) {
  CUserScript script(screen);
  RECT rcBox = {0, 0, 0, 0};
  COLORREF icon = 0;
  COLORREF background = 0;
  script.Then([&] { GetWindowRect(FindWindowW(nullptr, L"Warning"), &rcBox); });
  // Enter comes last in the step because it closes the box, after which its pixels can no longer
  // be read.
  script.Then([&] {
    RECT work = PlatformWorkArea();
    // The first point falls on the icon, the second in the empty corner at the lower right.
    icon = screen.Pixel(work.left + 15, work.top + 47);
    background = screen.Pixel(work.right - 3, work.bottom - 3);
    screen.InjectKey(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"No room", L"Warning", MB_OK | MB_ICONEXCLAMATION), IDOK);
  RECT work = PlatformWorkArea();
  EXPECT_TRUE(EqualRect(&rcBox, &work));
  EXPECT_EQ(icon, RGB(250, 196, 40)) << "the exclamation icon";
  EXPECT_EQ(background, RGB(255, 255, 255));
}

TEST_F(MessageBoxTest, EscapeAnswersNoCancelOrTheOnlyOk) {
  // One script serves three boxes in a row: each Escape closes the box that is open, and the next
  // step waits for the next box. The steps and the calls must therefore stay equal in number.
  CUserScript script(screen);
  script.Press(VK_ESCAPE);
  script.Press(VK_ESCAPE);
  script.Press(VK_ESCAPE);
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Text", kCaption, MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Text", kCaption, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Text", kCaption, MB_OK), IDOK) << "no Cancel to answer";
  // Closing the window answers the same way.
  script.Then([&] { SendMessageW(FindWindowW(nullptr, kCaption), WM_CLOSE, 0, 0); });
  script.Then([&] { SendMessageW(FindWindowW(nullptr, kCaption), WM_CLOSE, 0, 0); });
  // The same script goes on with the two steps just added, one for each box.
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Text", kCaption, MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(owner->hwnd(), L"Text", kCaption, MB_OK), IDOK);
  // Three Escapes were queued with Press and the count is still 0, so it leaves scripted ones out.
  EXPECT_EQ(script.EscapesPressed(), 0);
}

}  // namespace
