/*
 * Turns pen, key, character and rotation calls into backend events and runs the calling thread's
 * message loop until it is empty, so a test sees the finished effect of its input. Events enter
 * through the backend's Inject and come back out of PeekMessageW in PumpUntilIdle, which
 * dispatches them. Window system state is global, so the constructor and the destructor both reset
 * it.
 */
#include "platform/win/testing.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win/automation.h"
#include "platform/win/surface_internal.h"
#include "platform/win/window_internal.h"

using namespace win;

namespace {

// Windows go first: their WM_DESTROY handlers can still post messages, set timers or move the
// focus, and the later resets clear what that leaves behind.
void ResetWindowSystem() {
  DestroyAllWindowsOfThread(GetCurrentThreadId());
  ResetThreadState();
  ResetInput();
  ResetFocus();
  ResetTaskbar();
  ResetScreen();
}

}  // namespace

HeadlessScreen::HeadlessScreen(int width, int height) {
  auto backend = std::make_unique<HeadlessBackend>(width, height, false);
  // Kept as a raw pointer because ownership moves to SetBackend below; it must not be used once
  // another backend is installed.
  mBackend = backend.get();
  ResetWindowSystem();
  SetBackend(std::move(backend));
  EnsureQueue();
  SetInputThread(GetCurrentThreadId());
}

HeadlessScreen::~HeadlessScreen() {
  // The hook may capture the test's locals, so it is dropped before window destruction can run
  // handlers.
  mBackend->SetIdleHook(nullptr);
  ResetWindowSystem();
  PlatformReleaseScreen();
  SetBackend(nullptr);
}

void HeadlessScreen::InjectPen(InputEvent::Kind kind, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  mBackend->Inject(e);
}

void HeadlessScreen::InjectKey(int vk) {
  InputEvent e;
  e.kind = InputEvent::KeyDown;
  e.key = vk;
  mBackend->Inject(e);
  e.kind = InputEvent::KeyUp;
  mBackend->Inject(e);
}

void HeadlessScreen::PenDown(int x, int y) {
  InjectPen(InputEvent::PenDown, x, y);
  PumpUntilIdle();
}

void HeadlessScreen::PenMove(int x, int y) {
  InjectPen(InputEvent::PenMove, x, y);
  PumpUntilIdle();
}

void HeadlessScreen::PenUp(int x, int y) {
  InjectPen(InputEvent::PenUp, x, y);
  PumpUntilIdle();
}

void HeadlessScreen::Tap(int x, int y) {
  PenDown(x, y);
  PenUp(x, y);
}

void HeadlessScreen::Drag(int x1, int y1, int x2, int y2, uint32_t ms) {
  PenDown(x1, y1);
  for (uint32_t t = 1; t <= ms; ++t) {
    Advance(1);
    // Widened to 64 bits before multiplying. From x 10 to 40 in 100 ms, t = 50 gives 10 + 30 * 50
    // / 100 = 25; t = ms lands exactly on the end point.
    PenMove(x1 + int((x2 - x1) * int64_t(t) / ms), y1 + int((y2 - y1) * int64_t(t) / ms));
  }
  PenUp(x2, y2);
}

void HeadlessScreen::KeyDown(int vk) {
  InputEvent e;
  e.kind = InputEvent::KeyDown;
  e.key = vk;
  mBackend->Inject(e);
  PumpUntilIdle();
}

void HeadlessScreen::KeyUp(int vk) {
  InputEvent e;
  e.kind = InputEvent::KeyUp;
  e.key = vk;
  mBackend->Inject(e);
  PumpUntilIdle();
}

void HeadlessScreen::Key(int vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void HeadlessScreen::Type(const std::wstring& text) {
  for (wchar_t ch : text) {
    InputEvent e;
    e.kind = InputEvent::Char;
    e.key = int(ch);
    mBackend->Inject(e);
    PumpUntilIdle();
  }
}

void HeadlessScreen::Rotate() {
  InputEvent e;
  e.kind = InputEvent::Rotate;
  mBackend->Inject(e);
  PumpUntilIdle();
}

// One jump would lose timer ticks: over 100 ms a 30 ms timer fires at 30, 60 and 90, but a single
// step of 100 would deliver it once.
void HeadlessScreen::Advance(uint32_t ms) {
  for (uint32_t i = 0; i < ms; ++i) {
    mBackend->AdvanceClock(1);
    PumpUntilIdle();
  }
}

bool HeadlessScreen::PumpUntilIdle() {
  bool quit = false;
  MSG msg;
  for (long n = 0; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (n > 1000000) {
      fprintf(stderr, "HeadlessScreen: the queue never empties (a WM_PAINT not validated?)\n");
      abort();
    }
    // The loop goes on after WM_QUIT to drain the rest, so a later WM_QUIT overwrites the code.
    if (msg.message == WM_QUIT) {
      mQuitCode = int(msg.wParam);
      quit = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return !quit;
}

uint64_t HeadlessScreen::Now() {
  return mBackend->NowMs();
}

uint32_t HeadlessScreen::PixelArgb(int x, int y) {
  int w, h;
  std::vector<uint32_t> frame = mBackend->LastFrame(&w, &h);
  // Outside the frame the answer is 0, which Pixel turns into black.
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  return frame[size_t(y) * w + x];
}

COLORREF HeadlessScreen::Pixel(int x, int y) {
  uint32_t p = PixelArgb(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool HeadlessScreen::SavePng(const std::string& path) {
  return cairo_surface_write_to_png(PlatformScreenSurface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void HeadlessScreen::SetIdleHook(std::function<bool()> hook) {
  mBackend->SetIdleHook(std::move(hook));
}
