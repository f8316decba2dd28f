/*
 * Holds the place of a real backend until something needs one. WaitEvent, Present and Ready go
 * through Open, which runs the maker once and keeps its result. What arrives earlier is stored
 * under mMutex, as a queued event or the mWoken flag, until Open or WaitEvent picks it up.
 */
#include "platform/backend/deferred.h"

#include <ctime>
#include <thread>

DeferredBackend::DeferredBackend(int width, int height, Maker make,
                                 std::function<void(const std::string&)> failed)
    : mWidth(width), mHeight(height), mMake(std::move(make)), mFailed(std::move(failed)) {}

DeferredBackend::~DeferredBackend() = default;

Backend* DeferredBackend::Open() {
  std::unique_lock<std::mutex> lock(mMutex);
  // One attempt only: after a failure each later call gets null again, without a second message.
  if (mTried) return mReal.get();
  mTried = true;
  int width = mWidth, height = mHeight;
  // Opening can take long, so the maker runs unlocked and Inject, Wake and the size queries do not
  // block on it.
  lock.unlock();
  std::string error;
  std::unique_ptr<Backend> real = mMake(width, height, &error);
  lock.lock();
  if (!real) {
    mFailedOpen = true;
    lock.unlock();
    // Called without the lock, so the callback may itself ask OpenFailed.
    if (mFailed) mFailed(error);
    return nullptr;
  }
  mReal = std::move(real);
  // Replayed under the lock that published mReal, so a newer Inject cannot overtake the older
  // events.
  for (const InputEvent& event : mPending) mReal->Inject(event);
  mPending.clear();
  return mReal.get();
}

int DeferredBackend::ScreenWidth() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReal ? mReal->ScreenWidth() : mWidth;
}

int DeferredBackend::ScreenHeight() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReal ? mReal->ScreenHeight() : mHeight;
}

void DeferredBackend::SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> lock(mMutex);
  mWidth = width;
  mHeight = height;
  if (mReal) mReal->SetScreenSize(width, height);
}

bool DeferredBackend::WaitEvent(InputEvent* event, uint32_t timeoutMs) {
  Backend* real = Open();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // A wake from before the real one was made still counts.
    if (mWoken) {
      mWoken = false;
      return false;
    }
    // No screen: the program is asked to close, once; then time just passes.
    if (real == nullptr && !mCloseTold) {
      mCloseTold = true;
      *event = InputEvent();
      event->kind = InputEvent::Close;
      return true;
    }
  }
  // Waits without the lock: Inject and Wake need it to reach the real backend and end this wait.
  if (real != nullptr) return real->WaitEvent(event, timeoutMs);
  // Sleeps at most 10 ms even for a timeout of 5000, because Wake only sets a flag here. The
  // caller can get false well before its timeout.
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 10 ? timeoutMs : 10));
  return false;
}

// The same clock as the real one would keep: milliseconds since the program began.
uint64_t DeferredBackend::NowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - mStart)
                      .count());
}

void DeferredBackend::TimeOfDay(int* hour, int* minute) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  *hour = local.tm_hour;
  *minute = local.tm_min;
}

void DeferredBackend::Present(const uint8_t* pixels, int width, int height, int stride) {
  if (Backend* real = Open()) real->Present(pixels, width, height, stride);
}

void DeferredBackend::Wake() {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mReal)
    mReal->Wake();
  else
    mWoken = true;
}

void DeferredBackend::Inject(const InputEvent& event) {
  std::lock_guard<std::mutex> lock(mMutex);
  // After a failed open, events are dropped, as nothing would ever replay them.
  if (mReal)
    mReal->Inject(event);
  else if (!mFailedOpen)
    mPending.push_back(event);
}

void DeferredBackend::Raise() {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mReal) mReal->Raise();
}

bool DeferredBackend::Ready() {
  return Open() != nullptr;
}

bool DeferredBackend::OpenFailed() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mFailedOpen;
}
