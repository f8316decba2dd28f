// Driving the window system from tests through the headless backend: a virtual screen and
// a virtual clock that moves only when the test says so.
//
//   HeadlessScreen screen(240, 400);      // installs the headless backend (clock at 0)
//   HWND hwnd = CreateWindowW(L"MyClass", L"", WS_VISIBLE, CW_USEDEFAULT, ...);
//   screen.PumpUntilIdle();               // creation messages, first paint, composition
//   screen.Tap(120, 200);                 // pen down + up at screen pixels, then pumps
//   screen.Advance(100);                  // 100 ms, 1 ms at a time; timers fire exactly
//   EXPECT_EQ(screen.Pixel(120, 200), RGB(255, 0, 0));
//
// Coordinates are screen pixels: (0, 0) is the top-left of the phone screen, taskbar
// included (the work area starts at y = 26). Every input call pumps until idle. The
// pumping loop translates and dispatches like the program's own loop; WM_QUIT is recorded
// (QuitCode) and not re-posted.
//
// A handler that runs a modal loop (message box, menu, dialog) waits for input inside
// the pump: install an idle hook that answers it, e.g.
//   screen.SetIdleHook([&] { screen.InjectKey(VK_RETURN); return true; });
// The hook runs whenever the UI thread has nothing left to do inside such a loop; it
// answers true when it did something (injected input or moved the clock).
//
// The destructor destroys the thread's windows, clears queues, timers, focus, capture
// and the taskbar button, and puts back the default backend.
#pragma once

#include <functional>
#include <string>

#include "platform/backend/headless.h"
#include "platform/win/win.h"

class HeadlessScreen {
 public:
  explicit HeadlessScreen(int width = 240, int height = 400);
  ~HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  // Input, each followed by PumpUntilIdle.
  void PenDown(int x, int y);
  void PenMove(int x, int y);
  void PenUp(int x, int y);
  void Tap(int x, int y);
  // Down at (x1, y1), a move each millisecond along the line, up at (x2, y2) after ms.
  void Drag(int x1, int y1, int x2, int y2, uint32_t ms);
  void KeyDown(int vk);
  void KeyUp(int vk);
  void Key(int vk);  // down and up
  // Characters as the desktop's text input types them: WM_CHAR to the focus window,
  // without key presses ("a@b.c" in an edit control).
  void Type(const std::wstring& text);
  void Rotate();

  // Input without pumping (for idle hooks inside modal loops).
  void InjectPen(InputEvent::Kind kind, int x, int y);
  void InjectKey(int vk);  // down and up

  // Steps the virtual clock 1 ms at a time, pumping after each step.
  void Advance(uint32_t ms);
  // Dispatches until nothing is left (sent, posted, input, paint, due timers), then
  // composes and presents the screen. Answers false when WM_QUIT was taken.
  bool PumpUntilIdle();
  uint64_t Now();

  // The presented frame: a pixel as RGB(...) or as 0xAARRGGBB; PNG file.
  COLORREF Pixel(int x, int y);
  uint32_t PixelArgb(int x, int y);
  bool SavePng(const std::string& path);

  void SetIdleHook(std::function<bool()> hook);
  // The exit code of the last WM_QUIT taken by the pump (-1: none).
  int QuitCode() const { return mQuitCode; }
  HeadlessBackend* Backend() { return mBackend; }

 private:
  HeadlessBackend* mBackend;
  int mQuitCode = -1;
};
