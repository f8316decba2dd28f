/*
 * Drives real edit windows with synthetic keys, drags and taps, then checks them through window
 * messages and through pixels read off a headless screen. The fixture registers the window class
 * and creates a recording parent. The tests then create child edits through it, and the parent's
 * recorded WM_COMMAND messages show which edits announced a change. Pixel checks use screen
 * coordinates, so each test takes the control's rectangle from GetWindowRect first. After a focus
 * change the queue is pumped before the screen is read.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/shellui/edit.h"
#include "platform/win/testing.h"
#include "tests/support/shellui_test_util.h"

namespace {

class EditControlTest : public ::testing::Test {
 protected:
  // The class has to be registered before a test calls MakeEdit, since CreateWindowExW looks it up
  // by name. The parent has to exist by then too, because its handle is passed for the child.
  void SetUp() override {
    InstallWakingIdleHook(screen);
    PlatformRegisterEditClass();
    parent = std::make_unique<CRecordingWindow>(nullptr, L"Compose");
  }
  // The control id 77 is what ChangeNotifications filters on, so the two must change together. The
  // new control takes the focus, so later screen.Key calls reach it.
  HWND MakeEdit(DWORD style, LPCWSTR text) {
    HWND hwnd = CreateWindowExW(
        0, EDIT_CLASS_NAME, text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 200, 60,
        parent->hwnd(), reinterpret_cast<HMENU>(static_cast<intptr_t>(77)), nullptr, nullptr);
    SetFocus(hwnd);
    screen.PumpUntilIdle();
    return hwnd;
  }
  // The buffer holds 127 characters and a terminator. A longer text would be cut by WM_GETTEXT and
  // fail the comparison with WM_GETTEXTLENGTH, so use this for short texts only.
  static std::wstring Text(HWND hwnd) {
    WCHAR buffer[128] = {0};
    int n = static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(n, static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)));
    return std::wstring(buffer, static_cast<size_t>(n));
  }
  // WM_COMMAND carries the control id in the low word of wParam and the notification code in the
  // high word.
  int ChangeNotifications() const {
    int n = 0;
    for (const RecordedMessage& m : parent->Messages(WM_COMMAND))
      if (LOWORD(m.wParam) == 77 && HIWORD(m.wParam) == EN_CHANGE) ++n;
    return n;
  }
  // Declared before parent, so it is destroyed after it: members go in reverse order.
  HeadlessScreen screen;
  std::unique_ptr<CRecordingWindow> parent;
};

TEST_F(EditControlTest, MultiLineTakesEnterAndKeysEditAtTheCaret) {
  HWND hwnd = MakeEdit(ES_MULTILINE, L"");
  for (int vk : {int('H'), int('I'), VK_RETURN, int('Y'), int('O')}) screen.Key(vk);
  EXPECT_EQ(Text(hwnd), L"hi\r\nyo");
  EXPECT_EQ(SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0), 2);
  // Home goes to the start of the second line, offset 4 in "hi\r\nyo". Backspace there must remove
  // both \r and \n, which leaves the caret at 2.
  screen.Key(VK_HOME);
  screen.Key(VK_BACK);  // joins the two lines
  EXPECT_EQ(Text(hwnd), L"hiyo");
  screen.Key(VK_DELETE);
  EXPECT_EQ(Text(hwnd), L"hio");
  // Five typed keys, Backspace and Delete make seven; Home changes no text and creation must not
  // count.
  EXPECT_EQ(ChangeNotifications(), 7);
  // Starting at 9, a value the test never expects, makes an unanswered EM_GETSEL fail.
  DWORD nStart = 9;
  DWORD nEnd = 9;
  SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), reinterpret_cast<LPARAM>(&nEnd));
  EXPECT_EQ(nStart, 2u);
  EXPECT_EQ(nEnd, 2u);
}

TEST_F(EditControlTest, SetTextSelectAllAndReplace) {
  HWND hwnd = MakeEdit(ES_AUTOHSCROLL, L"Drafts");
  EXPECT_EQ(Text(hwnd), L"Drafts");
  SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Outbox"));
  // The range 0 to -1 selects the whole text, so the replacement leaves "Sent" alone rather than
  // inserting it into "Outbox".
  SendMessageW(hwnd, EM_SETSEL, 0, -1);
  SendMessageW(hwnd, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"Sent"));
  EXPECT_EQ(Text(hwnd), L"Sent");
  WCHAR shortBuffer[3] = {0};
  // Three characters of room hold two letters and the terminator.
  EXPECT_EQ(GetWindowTextW(hwnd, shortBuffer, 3), 2) << "the window system sees the text too";
  EXPECT_EQ(std::wstring(shortBuffer), L"Se");
  screen.Key(VK_RETURN);
  EXPECT_EQ(Text(hwnd), L"Sent") << "one line takes no Enter";
}

TEST_F(EditControlTest, CaretIsDrawnWhereTheTextEnds) {
  HWND hwnd = MakeEdit(0, L"");
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int y = (rc.top + rc.bottom) / 2;
  // Empty: the caret stands at the left padding.
  EXPECT_EQ(screen.Pixel(rc.left + 3, y), RGB(0, 0, 0));
  EXPECT_EQ(screen.Pixel(rc.left + 40, y), RGB(255, 255, 255));
  SetFocus(nullptr);
  screen.PumpUntilIdle();
  EXPECT_EQ(screen.Pixel(rc.left + 3, y), RGB(255, 255, 255)) << "no caret without the focus";
}

TEST_F(EditControlTest, DraggingScrollsALongTextAndATapPlacesTheCaret) {
  std::wstring text;
  // Each of the 30 lines ends in a break, so an empty 31st line follows. With three lines in view
  // the last possible first line is 31 - 3 = 28.
  for (int i = 0; i < 30; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  HWND hwnd = MakeEdit(ES_MULTILINE | ES_READONLY, text.c_str());
  EXPECT_EQ(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // Up by five lines of 16 pixels: the text follows the pen.
  screen.Drag(100, rc.bottom - 5, 100, rc.bottom - 5 - 80, 40);
  EXPECT_EQ(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  DWORD nStart = 0;
  SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), 0);
  EXPECT_EQ(nStart, 0u) << "a drag leaves the caret";
  // Far down: the last lines stand at the bottom, no further.
  screen.Drag(100, rc.bottom - 5, 100, rc.top - 2000, 40);
  EXPECT_EQ(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0), 31 - 3);
  // A tap on the top line puts the caret at its start.
  screen.Tap(rc.left + 2, rc.top + 10);
  SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), 0);
  EXPECT_EQ(text.substr(nStart, 7), L"line 28");
}

// A text to read is scrolled by the keys rather than walked by a caret, which it does not
// show; with WS_VSCROLL a bar shows where the view lies once the text is longer than it.
TEST_F(EditControlTest, AReadOnlyTextScrollsWithTheKeysAndShowsItsBar) {
  std::wstring text;
  for (int i = 0; i < 30; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  HWND hwnd = MakeEdit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, text.c_str());
  RECT rc;
  GetWindowRect(hwnd, &rc);
  const COLORREF kThumb = RGB(120, 130, 150);
  EXPECT_EQ(screen.Pixel(rc.right - 3, rc.top + 2), kThumb);
  EXPECT_NE(screen.Pixel(rc.right - 3, rc.bottom - 3), kThumb);
  // Three lines in view: a page is two.
  const struct {
    // The steps build on each other: each nFirst is the view after all the keys before it. The
    // second Up and the Down after End check that the view stays put at either limit, and the
    // closing End leaves the thumb at the bottom for the pixel checks that follow.
    int vk;
    int nFirst;
  } steps[] = {{VK_DOWN, 1},     {VK_NEXT, 3},      {VK_PRIOR, 1}, {VK_UP, 0},      {VK_UP, 0},
               {VK_END, 31 - 3}, {VK_DOWN, 31 - 3}, {VK_HOME, 0},  {VK_END, 31 - 3}};
  for (const auto& step : steps) {
    screen.Key(step.vk);
    EXPECT_EQ(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0), step.nFirst) << step.vk;
  }
  EXPECT_EQ(screen.Pixel(rc.right - 3, rc.bottom - 3), kThumb) << "the thumb is at the end";
  EXPECT_NE(screen.Pixel(rc.right - 3, rc.top + 2), kThumb);
  DWORD nStart = 9;
  SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), 0);
  EXPECT_EQ(nStart, 0u) << "the keys leave the caret";
  // A text that fits shows no bar, and a focused read-only control no caret.
  HWND shortText = MakeEdit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, L"");
  GetWindowRect(shortText, &rc);
  EXPECT_EQ(screen.Pixel(rc.right - 3, rc.top + 2), RGB(255, 255, 255));
  EXPECT_EQ(screen.Pixel(rc.left + 3, rc.top + 10), RGB(255, 255, 255));
}

TEST_F(EditControlTest, UpAndDownFollowTheWrappedLines) {
  // One paragraph that wraps over several lines of the 200-pixel control.
  std::wstring text;
  // The text is 74 characters without a line break, so Down can only move if the control steps by
  // wrapped lines.
  for (int i = 0; i < 12; ++i) text += L"word" + std::to_wstring(i) + L" ";
  HWND hwnd = MakeEdit(ES_MULTILINE, text.c_str());
  DWORD nAfterDown = 0;
  screen.Key(VK_DOWN);
  SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&nAfterDown), 0);
  EXPECT_GT(nAfterDown, 0u);
  EXPECT_LT(nAfterDown, text.size()) << "the next wrapped line, not the paragraph's end";
  screen.Key(VK_UP);
  DWORD nAfterUp = 9;
  SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&nAfterUp), 0);
  EXPECT_EQ(nAfterUp, 0u);
}

TEST_F(EditControlTest, PasswordShowsBulletsButKeepsItsText) {
  HWND hPlain = MakeEdit(0, L"lll");
  HWND hPassword =
      CreateWindowExW(0, EDIT_CLASS_NAME, L"lll", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD,
                      10, 80, 200, 60, parent->hwnd(), nullptr, nullptr, nullptr);
  // Without this the plain control would keep its caret, and those pixels would count as a
  // difference between the two.
  SetFocus(nullptr);
  screen.PumpUntilIdle();
  EXPECT_EQ(Text(hPassword), L"lll");
  RECT rcPlain;
  RECT rcPassword;
  GetWindowRect(hPlain, &rcPlain);
  GetWindowRect(hPassword, &rcPassword);
  int nDifferent = 0;
  // Compares the same offsets inside both controls, starting at 2 to stay clear of the borders.
  // Equal texts drawn the same way would give a count near zero.
  for (int dy = 2; dy < 58; ++dy)
    for (int dx = 2; dx < 40; ++dx)
      if (screen.Pixel(rcPlain.left + dx, rcPlain.top + dy) !=
          screen.Pixel(rcPassword.left + dx, rcPassword.top + dy))
        ++nDifferent;
  EXPECT_GT(nDifferent, 10) << "the characters are not shown";
}

}  // namespace
