#include "platform/backend/backend.h"

#include <mutex>

#include "platform/backend/clock.h"
#include "platform/backend/headless.h"

namespace {

std::mutex gMutex;
std::unique_ptr<Backend> gBackend;

}  // namespace

Backend* GetBackend() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gBackend) gBackend = std::make_unique<HeadlessBackend>(240, 400, true);
  return gBackend.get();
}

void SetBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard<std::mutex> lock(gMutex);
  gBackend = std::move(backend);
}

HeadlessBackend* GetHeadlessBackend() {
  return dynamic_cast<HeadlessBackend*>(GetBackend());
}

uint64_t PlatformClockNowMs() {
  return GetBackend()->NowMs();
}
