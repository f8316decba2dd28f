#include "platform/backend/backend.h"

#include <mutex>

#include "platform/backend/clock.h"
#include "platform/backend/headless.h"

namespace {

std::mutex gMutex;
// A plain pointer on purpose: no static destructor tears the backend down. When the X server
// dies, Xlib's error path calls exit(), and tearing SDL down on the dead connection from a
// static destructor spins forever; a program ending normally releases it itself.
Backend* gBackend = nullptr;

}  // namespace

Backend* GetBackend() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gBackend) gBackend = new HeadlessBackend(240, 400, true);
  return gBackend;
}

void SetBackend(std::unique_ptr<Backend> backend) {
  Backend* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    old = gBackend;
    gBackend = backend.release();
  }
  delete old;
}

HeadlessBackend* GetHeadlessBackend() {
  return dynamic_cast<HeadlessBackend*>(GetBackend());
}

uint64_t PlatformClockNowMs() {
  return GetBackend()->NowMs();
}
