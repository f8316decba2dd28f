/*
 * Simulates a screen, an input queue and a clock in memory. Inject and Wake signal mCv, on which
 * WaitEvent sleeps once the queue, a pending wake and the idle hook have given it nothing to do.
 * Present copies each frame so that LastFrame can return it later. One mutex guards the changing
 * state, and it is not recursive, so code holding it must not call the public methods.
 */
#include "platform/backend/headless.h"

#include <chrono>
#include <cstring>

HeadlessBackend::HeadlessBackend(int width, int height, bool realtime)
    : mWidth(width),
      mHeight(height),
      mRealtime(realtime),
      mStartReal(std::chrono::steady_clock::now()) {}

// Takes no lock, since NowMs calls it with the mutex held; mStartReal is set only in the
// constructor.
uint64_t HeadlessBackend::RealMs() const {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now() - mStartReal).count());
}

int HeadlessBackend::ScreenWidth() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mWidth;
}

int HeadlessBackend::ScreenHeight() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mHeight;
}

void HeadlessBackend::SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> lock(mMutex);
  mWidth = width;
  mHeight = height;
}

bool HeadlessBackend::WaitEvent(InputEvent* event, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mMutex);
  if (!mEvents.empty()) {
    *event = std::move(mEvents.front());
    mEvents.pop_front();
    return true;
  }
  if (timeoutMs == 0) return false;  // only polls; a pending wake is kept for the next wait
  if (mWoken) {
    mWoken = false;
    return false;
  }
  if (mIdleHook) {
    // The hook is copied and run unlocked: it may call Inject or AdvanceClock, which lock the
    // mutex, or be replaced through SetIdleHook while it runs.
    std::function<bool()> hook = mIdleHook;
    lock.unlock();
    if (hook()) return false;
    lock.lock();
  }
  // Tested before sleeping too, so input or a wake that came while the hook ran unlocked is not
  // missed.
  auto ready = [this] { return !mEvents.empty() || mWoken; };
  if (mRealtime) {
    // Until the clock reaches NowMs() + timeoutMs, to the microsecond: a wait of whole
    // milliseconds from an arbitrary moment would wake up to a millisecond late and lose the
    // ticks of a 1 ms timer.
    auto deadline = mStartReal + std::chrono::milliseconds(RealMs() + timeoutMs);
    // For example, 5.7 ms after the start with a timeout of 1, the deadline is 6.0 ms and the wait
    // lasts 0.3 ms.
    mCv.wait_until(lock, deadline, ready);
  } else
    mCv.wait(lock, ready);  // the virtual clock stands still: only input or a wake ends it
  // Input that ended the wait stays queued, and the next call returns it.
  mWoken = false;
  return false;
}

uint64_t HeadlessBackend::NowMs() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRealtime ? RealMs() : mVirtualMs;
}

void HeadlessBackend::TimeOfDay(int* hour, int* minute) {
  // Time starts at 12:00: 5400000 ms are 90 minutes, which gives 13:30. NowMs does its own
  // locking.
  uint64_t minutes = NowMs() / 60000;
  *hour = int((12 + minutes / 60) % 24);
  *minute = int(minutes % 60);
}

void HeadlessBackend::Present(const uint8_t* pixels, int width, int height, int stride) {
  std::lock_guard<std::mutex> lock(mMutex);
  // The stride counts bytes and may exceed a row's width * 4; the kept copy has no padding between
  // rows.
  mFrame.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(&mFrame[size_t(y) * width], pixels + size_t(y) * stride, size_t(width) * 4);
  mFrameWidth = width;
  mFrameHeight = height;
  ++mPresentCount;
}

void HeadlessBackend::Wake() {
  std::lock_guard<std::mutex> lock(mMutex);
  mWoken = true;
  mCv.notify_all();
}

void HeadlessBackend::Inject(const InputEvent& event) {
  std::lock_guard<std::mutex> lock(mMutex);
  mEvents.push_back(event);
  mCv.notify_all();
}

void HeadlessBackend::AdvanceClock(uint64_t ms) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Does not signal mCv, so a WaitEvent already asleep sleeps on until Inject or Wake.
  mVirtualMs += ms;
}

void HeadlessBackend::SetIdleHook(std::function<bool()> hook) {
  std::lock_guard<std::mutex> lock(mMutex);
  mIdleHook = std::move(hook);
}

bool HeadlessBackend::HasPendingInput() {
  std::lock_guard<std::mutex> lock(mMutex);
  return !mEvents.empty();
}

std::vector<uint32_t> HeadlessBackend::LastFrame(int* width, int* height) {
  std::lock_guard<std::mutex> lock(mMutex);
  *width = mFrameWidth;
  *height = mFrameHeight;
  return mFrame;
}

int HeadlessBackend::PresentCount() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mPresentCount;
}

void HeadlessBackend::Raise() {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mRaiseCount;
}

int HeadlessBackend::RaiseCount() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRaiseCount;
}
