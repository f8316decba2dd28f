// The one narrow interface between the window system and what shows the phone screen:
// its size, input events, the clock, presenting a frame, waking a waiting UI thread.
// Two implementations: headless (virtual screen and clock, input injected) and sdl.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct InputEvent {
  // Char: a typed character (the desktop's text input) for the focus window.
  enum Kind { PenDown, PenMove, PenUp, KeyDown, KeyUp, Rotate, Close, Call, Char };
  Kind kind = PenMove;
  int x = 0;  // pen position in screen pixels
  int y = 0;
  int key = 0;  // virtual key; for Char, the character's code point
  // Run on the UI thread when the event is taken (automation: screenshots, probes).
  std::function<void()> call;
  // KeyDown: the character this press types arrives as a Char event of its own, so the
  // press itself must not be turned into one.
  bool textFollows = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // Rotation and --screen: the frame size from now on.
  virtual void SetScreenSize(int width, int height) = 0;
  // Waits at most timeoutMs (of the backend's clock) for an input event. Answers false on
  // timeout or when woken. Called by the UI thread only.
  virtual bool WaitEvent(InputEvent* event, uint32_t timeoutMs) = 0;
  // Milliseconds since the backend started.
  virtual uint64_t NowMs() = 0;
  // The time of day the taskbar's clock shows: the local time on a real screen; on a
  // headless one, 12:00 plus the time its clock has run, so frames are the same on every run.
  virtual void TimeOfDay(int* hour, int* minute) = 0;
  // Shows a whole frame: ARGB32 premultiplied, `stride` bytes per row.
  virtual void Present(const uint8_t* pixels, int width, int height, int stride) = 0;
  // Any thread: makes a current or the next WaitEvent return at once.
  virtual void Wake() = 0;
  // Any thread: queues an input event as if it came from the device.
  virtual void Inject(const InputEvent& event) = 0;
  // UI thread, before a top-level window is made: the screen is open (a deferred one opens
  // now); false when it cannot be, and no window is made.
  virtual bool Ready() { return true; }
  // UI thread: brings the screen in front of the desktop's other windows with the keyboard
  // focus (another start handed its request to this program).
  virtual void Raise() {}
};

// The installed backend. Without one, a headless backend whose clock follows real time is
// created on first use, so the window system works in plain unit tests.
Backend* GetBackend();
// Installs `backend` (null: back to the default); the calling thread becomes the one that
// takes its input.
void SetBackend(std::unique_ptr<Backend> backend);
