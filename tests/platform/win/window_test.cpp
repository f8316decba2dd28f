// Windows: activation and focus, rotation, finding windows, accelerators, strings and the
// composed screen.
#include <gtest/gtest.h>

#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/surface_internal.h"
#include "platform/win/testing.h"
#include "tests/support/recorder.h"

namespace {

// Drives recorder windows on a headless screen and checks both what the window functions return
// and which messages arrived, in which order. A test causes something by a tap, key, rotation or
// invalidation, pumps until idle where messages or painting must settle, then reads the recorder;
// Clear separates set-up messages from the ones under test. The recorder is declared after the
// screen, so it is built later and destroyed first. The numbers rest on an upright screen of 240
// by 400 whose work area runs from y 26 to 374.
class WindowTest : public ::testing::Test {
 protected:
  HeadlessScreen screen;
  Recorder rec;
};

TEST_F(WindowTest, ActivationMovesBetweenTopLevelWindowsWithFocus) {
  HWND a = rec.Create();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  ASSERT_EQ(rec.Of(WM_ACTIVATE, a).size(), 1u);
  EXPECT_EQ(LOWORD(rec.Of(WM_ACTIVATE, a)[0].wParam), WA_ACTIVE);
  // Covers only the lower part of the work area, so that a stays exposed above y 200 for the tap
  // further down.
  RECT half{0, 200, 240, 374};
  HWND b = rec.Create(WS_VISIBLE | WS_POPUP, nullptr, half);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(LOWORD(rec.Of(WM_ACTIVATE, a).back().wParam), WA_INACTIVE);
  EXPECT_EQ(HWND(rec.Of(WM_ACTIVATE, a).back().lParam), b);
  EXPECT_EQ(rec.Of(WM_KILLFOCUS, a).size(), 1u);
  EXPECT_EQ(rec.Of(WM_SETFOCUS, b).size(), 1u);
  // Drops the earlier activations, so that index 0 below is the one the tap caused.
  rec.Clear();
  screen.Tap(100, 100);  // on a, above b
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(LOWORD(rec.Of(WM_ACTIVATE, a)[0].wParam), WA_CLICKACTIVE);
  EXPECT_EQ(rec.Sequence({WM_ACTIVATE, WM_LBUTTONDOWN}, a),
            (std::vector<UINT>{WM_ACTIVATE, WM_LBUTTONDOWN}));
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(WindowTest, ForegroundWithTheLowBitActivatesTheLastActivePopup) {
  HWND frame = rec.Create();
  HWND popup = rec.Create(WS_VISIBLE | WS_POPUP, frame, RECT{0, 100, 240, 200});
  SetActiveWindow(frame);
  // The low bit is a flag, not part of the handle: with it set, the popup owned by the frame comes
  // forward, although the frame itself was made active just before. The plain handle below picks
  // the frame.
  EXPECT_TRUE(SetForegroundWindow(HWND(uintptr_t(frame) | 1)));
  EXPECT_EQ(GetForegroundWindow(), popup);
  EXPECT_TRUE(SetForegroundWindow(frame));
  EXPECT_EQ(GetForegroundWindow(), frame);
}

TEST_F(WindowTest, RotationResizesWorkAreaWindowsAfterTheSettingChange) {
  HWND frame = rec.Create();
  // Does not fill the work area, so rotation must tell it of the setting change but leave its size
  // alone.
  HWND small = rec.Create(WS_VISIBLE | WS_POPUP, nullptr, RECT{10, 40, 110, 140});
  RECT r;
  GetWindowRect(frame, &r);
  // The cast binds the temporary RECT to a const reference, which allows taking its address; it
  // lives until the end of the full expression.
  EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{0, 26, 240, 374}));
  rec.Clear();
  screen.Rotate();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 400);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{0, 26, 400, 214}));
  EXPECT_EQ(rec.Sequence({WM_SETTINGCHANGE, WM_SIZE}, frame),
            (std::vector<UINT>{WM_SETTINGCHANGE, WM_SIZE}));
  // The new work area is 400 wide and 214 - 26 = 188 high, and the frame's client area fills it.
  EXPECT_EQ(rec.Of(WM_SIZE, frame)[0].lParam, MAKELPARAM(400, 188));
  EXPECT_EQ(rec.Of(WM_SETTINGCHANGE, small).size(), 1u);
  EXPECT_TRUE(rec.Of(WM_SIZE, small).empty());
  screen.PumpUntilIdle();
  EXPECT_EQ(screen.Backend()->ScreenWidth(), 400);
}

TEST_F(WindowTest, FindWindowByClassAndTitle) {
  HWND frame =
      rec.Create(WS_VISIBLE, nullptr, RECT{CW_USEDEFAULT, 0, CW_USEDEFAULT, 0}, 0, L"Morvane");
  HWND folders = rec.Create(WS_VISIBLE, nullptr, RECT{CW_USEDEFAULT, 0, CW_USEDEFAULT, 0}, 0,
                            L"Manage Folders");
  EXPECT_EQ(FindWindowW(nullptr, L"Manage Folders"), folders);
  EXPECT_EQ(FindWindowW(L"recorder", L"Morvane"), frame);
  // Class names match whatever their case, as the two spellings here show. Both windows share the
  // class, and folders, created last, is on top.
  EXPECT_EQ(FindWindowW(L"Recorder", nullptr), folders);  // the topmost of the class
  EXPECT_EQ(FindWindowW(L"NoSuchClass", nullptr), nullptr);
  EXPECT_EQ(FindWindowW(nullptr, L"Nothing"), nullptr);
}

TEST_F(WindowTest, AcceleratorsMatchKeyAndExactModifiers) {
  static const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'Q', 57665},
                                  {FVIRTKEY, VK_F6, 57680},
                                  {FVIRTKEY | FSHIFT, VK_F6, 57681},
                                  {FVIRTKEY | FALT, VK_BACK, 57643}};
  // Static like the entries it points to, so the address given to RegisterResource stays valid
  // after the test returns.
  static const AcceleratorResource table{entries, 4};
  HINSTANCE inst = HINSTANCE(uintptr_t(0x4000));
  RegisterResource(inst, ResourceType::Accelerator, 128, &table);
  HACCEL accel = LoadAcceleratorsW(inst, MAKEINTRESOURCEW(128));
  ASSERT_NE(accel, nullptr);
  HWND frame = rec.Create();
  struct Case {
    std::vector<int> held;
    int key;
    int command;  // 0: no accelerator
  };
  // Modifiers must match exactly: Ctrl+Q gives 57665, but Q alone and Ctrl+Shift+Q give nothing.
  const Case cases[] = {{{VK_CONTROL}, 'Q', 57665},       {{}, 'Q', 0},
                        {{VK_CONTROL, VK_SHIFT}, 'Q', 0}, {{}, VK_F6, 57680},
                        {{VK_SHIFT}, VK_F6, 57681},       {{VK_MENU}, VK_BACK, 57643}};
  for (const Case& c : cases) {
    rec.Clear();
    for (int k : c.held) screen.KeyDown(k);
    // The key goes straight to the backend, and the test takes its message from the queue itself
    // to hand it to TranslateAcceleratorW.
    screen.Backend()->Inject(InputEvent{InputEvent::KeyDown, 0, 0, c.key, nullptr});
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TranslateAcceleratorW(frame, accel, &msg), c.command ? 1 : 0) << c.key;
    auto commands = rec.Of(WM_COMMAND, frame);
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
      // A high word of 1 marks the command as coming from an accelerator; a menu sends 0.
      EXPECT_EQ(HIWORD(commands[0].wParam), 1);
    } else {
      EXPECT_TRUE(commands.empty());
    }
    // Everything held is let go again, since a modifier left down would spoil the exact match of
    // the next case.
    screen.KeyUp(c.key);
    for (int k : c.held) screen.KeyUp(k);
  }
  DestroyAcceleratorTable(accel);
}

TEST_F(WindowTest, LoadStringCopiesAndTruncates) {
  HINSTANCE inst = HINSTANCE(uintptr_t(0x5000));
  RegisterResource(inst, ResourceType::String, 1009, L"Messages");
  WCHAR buffer[260];
  EXPECT_EQ(LoadStringW(inst, 1009, buffer, 260), 8);
  EXPECT_STREQ(buffer, L"Messages");
  // The size counts the terminator: room for 4 takes 3 characters and the null.
  EXPECT_EQ(LoadStringW(inst, 1009, buffer, 4), 3);
  EXPECT_STREQ(buffer, L"Mes");
  // An unknown id returns 0 and also empties the buffer, which still held the text of the call
  // before.
  EXPECT_EQ(LoadStringW(inst, 1010, buffer, 260), 0);
  EXPECT_STREQ(buffer, L"");
}

// Paints the window's surface in one colour, with components from 0 to 1. The drawing stands
// between begin and end of the paint, and the cairo context is gone before the paint ends.
void Fill(HWND hwnd, double r, double g, double b) {
  RECT update;
  BOOL erased;
  PlatformBeginPaint(hwnd, &update, &erased);
  cairo_t* cr = cairo_create(PlatformWindowSurface(hwnd));
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  PlatformEndPaint(hwnd);
}

TEST_F(WindowTest, ScreenComposesChildrenOverParentsClippedToThem) {
  HWND frame = rec.Create();
  // Relative to the frame, whose client area starts at (0, 26). The child reaches x 300, beyond
  // the frame's right edge at 240.
  HWND child = rec.Create(WS_CHILD | WS_VISIBLE, frame, RECT{200, 10, 300, 60});
  rec.On(WM_PAINT) = [&](HWND h, WPARAM, LPARAM) -> LRESULT {
    if (h == frame) Fill(h, 1, 0, 0);
    if (h == child) Fill(h, 0, 0, 1);
    return 0;
  };
  InvalidateRect(frame, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  screen.PumpUntilIdle();
  EXPECT_EQ(screen.Pixel(100, 100), RGB(255, 0, 0));
  EXPECT_EQ(screen.Pixel(220, 50), RGB(0, 0, 255));  // child at screen (200, 36)
  EXPECT_EQ(screen.Pixel(239, 50), RGB(0, 0, 255));  // clipped at the frame's edge
  EXPECT_NE(screen.Pixel(120, 10), RGB(255, 0, 0));  // taskbar on top
  ShowWindow(child, SW_HIDE);
  screen.PumpUntilIdle();
  EXPECT_EQ(screen.Pixel(220, 50), RGB(255, 0, 0));
}

TEST_F(WindowTest, EraseIsSentOnceBeforeAPaintThatAskedForIt) {
  HWND hwnd = rec.Create();
  screen.PumpUntilIdle();
  rec.Clear();
  InvalidateRect(hwnd, nullptr, FALSE);
  screen.PumpUntilIdle();
  EXPECT_TRUE(rec.Of(WM_ERASEBKGND).empty());
  InvalidateRect(hwnd, nullptr, TRUE);
  // Asking for no erase does not cancel the erase that the line before asked for.
  InvalidateRect(hwnd, nullptr, FALSE);
  screen.PumpUntilIdle();
  // Three invalidations give two paints, because the last two merge. The erase follows the second
  // WM_PAINT in the record, as it is sent while that paint is being handled.
  EXPECT_EQ(rec.Sequence({WM_PAINT, WM_ERASEBKGND}),
            (std::vector<UINT>{WM_PAINT, WM_PAINT, WM_ERASEBKGND}));
  EXPECT_EQ(screen.Pixel(100, 100), RGB(255, 255, 255));  // class brush: window colour
}

}  // namespace
