// The headless backend: a virtual screen and a virtual clock that moves only when told
// (or follows real time when asked to). Input is injected; the last presented frame is kept.
// Tests normally use the driver API of platform/win/testing.h rather than this class.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/backend/backend.h"

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int width, int height, bool realtime);

  int ScreenWidth() const override;
  int ScreenHeight() const override;
  void SetScreenSize(int width, int height) override;
  bool WaitEvent(InputEvent* event, uint32_t timeoutMs) override;
  uint64_t NowMs() override;
  void TimeOfDay(int* hour, int* minute) override;
  void Present(const uint8_t* pixels, int width, int height, int stride) override;
  void Wake() override;
  void Inject(const InputEvent& event) override;
  void Raise() override;

  // Moves the virtual clock forward (ignored while following real time).
  void AdvanceClock(uint64_t ms);
  // Called by WaitEvent when the UI thread has nothing to do: answers true when it did
  // something (injected input, moved the clock); false lets the thread sleep until woken.
  void SetIdleHook(std::function<bool()> hook);
  bool HasPendingInput();
  // The last presented frame as 0xAARRGGBB pixels, row by row; empty before any frame.
  std::vector<uint32_t> LastFrame(int* width, int* height);
  int PresentCount();
  // How often the screen was brought to the front.
  int RaiseCount();

 private:
  // Whole milliseconds of real time since the backend was made.
  uint64_t RealMs() const;

  mutable std::mutex mMutex;
  std::condition_variable mCv;
  int mWidth;
  int mHeight;
  bool mRealtime;
  uint64_t mVirtualMs = 0;
  std::chrono::steady_clock::time_point mStartReal;
  bool mWoken = false;
  std::deque<InputEvent> mEvents;
  std::function<bool()> mIdleHook;
  std::vector<uint32_t> mFrame;
  int mFrameWidth = 0;
  int mFrameHeight = 0;
  int mPresentCount = 0;
  int mRaiseCount = 0;
};

// The installed backend when it is headless, else null.
HeadlessBackend* GetHeadlessBackend();
