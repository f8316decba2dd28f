// Pen and key routing: hit testing, capture, sign-extended positions, focus, characters,
// the soft-key bar and the taskbar button.
#include <gtest/gtest.h>

#include "platform/win/screen.h"
#include "platform/win/taskbar.h"
#include "platform/win/testing.h"
#include "tests/support/recorder.h"

namespace {

// Members are destroyed in reverse order, so the recorder goes while the screen still exists; keep
// screen declared first.
class InputTest : public ::testing::Test {
 protected:
  HeadlessScreen screen;
  Recorder rec;
};

TEST_F(InputTest, PenGoesToTheTopmostVisibleEnabledWindowInClientCoordinates) {
  HWND frame = rec.Create();  // work area: (0, 26) to (240, 374)
  HWND child = rec.Create(WS_CHILD | WS_VISIBLE, frame, RECT{20, 30, 120, 130});
  HWND hidden = rec.Create(WS_CHILD, frame, RECT{20, 30, 120, 130});
  HWND disabled = rec.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, frame, RECT{150, 30, 200, 80});
  // The hidden window covers the same rectangle as child, so the first tap also shows that
  // invisible windows are passed over.
  screen.Tap(25, 60);   // child at screen (20, 56)
  screen.Tap(160, 60);  // disabled child: its parent takes it
  screen.Tap(10, 300);
  auto downs = rec.Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].hwnd, child);
  // Screen (25, 60) less the child's origin (20, 56) gives (5, 4). For the frame, whose client
  // area starts at y 26, the second tap's y is 60 - 26 = 34.
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 5);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 4);
  EXPECT_EQ(downs[0].wParam, WPARAM(MK_LBUTTON));
  EXPECT_EQ(downs[1].hwnd, frame);
  EXPECT_EQ(GET_Y_LPARAM(downs[1].lParam), 34);
  EXPECT_EQ(downs[2].hwnd, frame);
  EXPECT_TRUE(rec.Of(WM_LBUTTONDOWN, hidden).empty());
  EXPECT_TRUE(rec.Of(WM_LBUTTONDOWN, disabled).empty());
}

TEST_F(InputTest, CaptureKeepsTheStrokeAndNegativePositionsSurvive) {
  HWND frame = rec.Create();
  HWND list = rec.Create(WS_CHILD | WS_VISIBLE, frame, RECT{100, 100, 200, 200});
  // Capture is taken on pen down, as a list does, so the move and the release outside its
  // rectangle still reach it.
  rec.On(WM_LBUTTONDOWN) = [](HWND h, WPARAM, LPARAM) -> LRESULT {
    SetCapture(h);
    return 0;
  };
  rec.On(WM_LBUTTONUP) = [](HWND, WPARAM, LPARAM) -> LRESULT {
    ReleaseCapture();
    return 0;
  };
  screen.PenDown(150, 150);
  screen.PenMove(40, 60);  // left of and above the list's origin (100, 126)
  screen.PenUp(40, 60);
  auto moves = rec.Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, list);
  // 40 - 100 = -60 and 60 - 126 = -66. Positions are packed as 16-bit values, so they must be read
  // with sign: LOWORD would turn -60 into 65476.
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -60);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), -66);
  ASSERT_EQ(rec.Of(WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(rec.Of(WM_LBUTTONUP)[0].hwnd, list);
  // Letting go of the capture tells the window that had it, once.
  EXPECT_EQ(rec.Of(WM_CAPTURECHANGED, list).size(), 1u);
  screen.Tap(40, 60);  // no capture any more
  EXPECT_EQ(rec.Of(WM_LBUTTONDOWN).back().hwnd, frame);
}

TEST_F(InputTest, KeysGoToTheFocusAndBecomeCharacters) {
  HWND frame = rec.Create();
  HWND edit = rec.Create(WS_CHILD | WS_VISIBLE, frame, RECT{0, 0, 100, 20});
  SetFocus(edit);
  screen.Key('A');
  screen.KeyDown(VK_SHIFT);
  screen.Key('B');
  screen.KeyUp(VK_SHIFT);
  screen.Key('7');
  screen.Key(VK_RETURN);
  screen.Key(VK_BACK);
  screen.Key(VK_LEFT);
  std::wstring chars;
  for (const Received& r : rec.Of(WM_CHAR, edit)) chars += wchar_t(r.wParam);
  // Shift turns only the B into a capital. Enter and Backspace make \r and \b, while the arrow and
  // Shift itself make no character.
  EXPECT_EQ(chars, L"aB7\r\b");
  // Shift counts as a press too: A, Shift, B, 7, Enter, Backspace and Left make seven.
  EXPECT_EQ(rec.Of(WM_KEYDOWN, edit).size(), 7u);
  EXPECT_TRUE(rec.Of(WM_KEYDOWN, frame).empty());
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

// The desktop's text input types the characters of presses marked textFollows; the presses
// still arrive as keys, and keys without a text (Enter, Backspace) still make their own.
TEST_F(InputTest, TypedTextBecomesCharactersOnceBesideItsKeyPresses) {
  HWND frame = rec.Create();
  HWND edit = rec.Create(WS_CHILD | WS_VISIBLE, frame, RECT{0, 0, 100, 20});
  SetFocus(edit);
  // Plays one key as a desktop would: the press, then its text if there is any, then the release.
  // textFollows tells the input code that the characters arrive separately; without it the press
  // would make its own as well and they would appear twice.
  auto press = [&](int vk, const wchar_t* text) {
    InputEvent e;
    e.kind = InputEvent::KeyDown;
    e.key = vk;
    e.textFollows = text != nullptr;
    screen.Backend()->Inject(e);
    screen.PumpUntilIdle();
    if (text) screen.Type(text);
    e.kind = InputEvent::KeyUp;
    e.textFollows = false;
    screen.Backend()->Inject(e);
    screen.PumpUntilIdle();
  };
  press('A', L"a");
  press('2', L"@");   // Shift+2 on this layout
  screen.Type(L".");  // a key the phone has no virtual key for
  press('A', L"A");   // Caps Lock
  press(VK_BACK, nullptr);
  press(VK_RETURN, nullptr);
  screen.Key('B');  // a press without text input still types
  std::wstring chars;
  for (const Received& r : rec.Of(WM_CHAR, edit)) chars += wchar_t(r.wParam);
  EXPECT_EQ(chars, L"a@.A\b\rb");
  // Six presses for seven characters, because the full stop came as text without a key.
  EXPECT_EQ(rec.Of(WM_KEYDOWN, edit).size(), 6u);
  EXPECT_TRUE(rec.Of(WM_CHAR, frame).empty());
}

TEST_F(InputTest, SoftKeysAndTapsInTheBarReachTheSoftKeyBarWindow) {
  HWND frame = rec.Create();
  RECT bar = PlatformSoftKeyBarRect();
  // The bar starts where the work area ends, so the tap at y 390 below arrives as 390 - 374 = 16
  // in its window.
  EXPECT_EQ(bar.top, 374);
  HWND softBar = rec.Create(WS_POPUP, nullptr, bar, WS_EX_TOPMOST);
  PlatformSetSoftKeyBarWindow(softBar);
  ShowWindow(softBar, SW_SHOW);  // never takes the activation
  screen.Key(VK_TSOFT1);
  screen.Key(VK_TSOFT2);
  screen.Key(VK_DOWN);
  screen.Tap(200, 390);
  // The two soft keys go to the bar's window even though it has no focus; VK_DOWN still goes to
  // the frame.
  EXPECT_EQ(rec.Of(WM_KEYDOWN, softBar).size(), 2u);
  EXPECT_EQ(rec.Of(WM_KEYDOWN, frame).size(), 1u);
  ASSERT_EQ(rec.Of(WM_LBUTTONDOWN, softBar).size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(rec.Of(WM_LBUTTONDOWN, softBar)[0].lParam), 200);
  EXPECT_EQ(GET_Y_LPARAM(rec.Of(WM_LBUTTONDOWN, softBar)[0].lParam), 16);
  EXPECT_EQ(GetActiveWindow(), frame);
}

TEST_F(InputTest, TaskbarButtonSendsIdOkToItsOwner) {
  HWND dialog = rec.Create();
  PlatformSetTaskbarDoneButton(dialog, TASKBAR_BUTTON_OK);
  RECT b = PlatformTaskbarButtonRect();
  // y 10 lies in the taskbar above the work area, which begins at 26. Neither tap may reach a
  // window as a pen message, but the one on the button becomes a command.
  screen.Tap(b.left + 5, 10);
  screen.Tap(10, 10);  // the title, not the button
  auto commands = rec.Of(WM_COMMAND, dialog);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), IDOK);
  EXPECT_TRUE(rec.Of(WM_LBUTTONDOWN).empty());
  DestroyWindow(dialog);
  // Destroying the owner also takes its button away, so no later tap can send a command to a dead
  // window.
  EXPECT_EQ(PlatformGetTaskbarDoneButton(nullptr), TASKBAR_BUTTON_NONE);
}

TEST_F(InputTest, DragMovesOncePerMillisecondOnTheVirtualClock) {
  HWND frame = rec.Create();
  uint64_t start = screen.Now();
  screen.Drag(100, 300, 100, 100, 50);
  EXPECT_EQ(screen.Now() - start, 50u);
  // One move for each of the 50 ms, each 200 / 50 = 4 pixels up. moves[24] is the 25th, at screen
  // y 300 - 100 = 200, or 174 in client coordinates.
  auto moves = rec.Of(WM_MOUSEMOVE, frame);
  ASSERT_EQ(moves.size(), 50u);
  EXPECT_EQ(GET_Y_LPARAM(moves[24].lParam), 300 - 26 - 100);  // halfway, client coordinates
  EXPECT_EQ(GET_Y_LPARAM(rec.Of(WM_LBUTTONUP, frame)[0].lParam), 100 - 26);
}

TEST_F(InputTest, TopmostWindowsStayAboveOthers) {
  RECT r{0, 26, 240, 374};
  HWND topmost = rec.Create(WS_VISIBLE | WS_POPUP, nullptr, r, WS_EX_TOPMOST);
  // Created last and covering the same area, it would take the tap if the topmost style did not
  // count.
  HWND normal = rec.Create(WS_VISIBLE | WS_POPUP, nullptr, r);
  screen.Tap(50, 50);
  EXPECT_EQ(rec.Of(WM_LBUTTONDOWN).back().hwnd, topmost);
  // SWP_NOMOVE and SWP_NOSIZE make the zeros for position and size ignored, so only the stacking
  // changes. The two windows swap roles and the second tap must follow.
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(normal, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  screen.Tap(50, 50);
  EXPECT_EQ(rec.Of(WM_LBUTTONDOWN).back().hwnd, normal);
}

}  // namespace
