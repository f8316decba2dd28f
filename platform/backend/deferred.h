// A backend made on first need: the screen of a program that may end before it shows anything
// (a second start that hands its request to the running instance) opens only when the window
// system makes its first top-level window, first waits for input or presents a frame. Until then it
// answers the screen's size and the clock itself and keeps what other threads inject.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend/backend.h"

class DeferredBackend : public Backend {
 public:
  // `make` opens the real backend (null with a message in *error); `failed` is told once
  // when it cannot, and the program is then asked to close.
  using Maker = std::function<std::unique_ptr<Backend>(int width, int height, std::string* error)>;
  DeferredBackend(int width, int height, Maker make,
                  std::function<void(const std::string&)> failed);
  ~DeferredBackend() override;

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
  bool Ready() override;

  // The real backend was asked for and could not be made.
  bool OpenFailed();

 private:
  // The real backend, made now if it was not yet; null when it cannot be.
  Backend* Open();

  mutable std::mutex mMutex;
  int mWidth;
  int mHeight;
  Maker mMake;
  std::function<void(const std::string&)> mFailed;
  std::unique_ptr<Backend> mReal;
  bool mTried = false;
  bool mFailedOpen = false;
  bool mCloseTold = false;
  bool mWoken = false;
  std::deque<InputEvent> mPending;  // injected before the real one was made
  std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};
