// What the layers below the window system need of it, registered with them when the program
// starts (before main): the drawing layer's window surfaces, painting, screen size and
// resources; the instance endpoint's answers to other processes; the executor that runs work
// in a thread's loop and on its timers.
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/gdi/window_link_internal.h"
#include "platform/sys/executor.h"
#include "platform/sys/instance_endpoint.h"
#include "platform/win/lower_layer_links_internal.h"
#include "platform/win/resource.h"
#include "platform/win/surface_internal.h"
#include "platform/win/window_request_handler_internal.h"

namespace {

class CGdiWindowLink : public IGdiWindowLink {
 public:
  cairo_surface_t* WindowSurface(HWND hwnd) override { return PlatformWindowSurface(hwnd); }
  bool BeginPaint(HWND hwnd, RECT* update, BOOL* erased) override {
    return PlatformBeginPaint(hwnd, update, erased);
  }
  void EndPaint(HWND hwnd) override { PlatformEndPaint(hwnd); }
  cairo_surface_t* ScreenSurface() override { return PlatformScreenSurface(); }
  int ScreenWidth() override { return GetSystemMetrics(SM_CXSCREEN); }
  int ScreenHeight() override { return GetSystemMetrics(SM_CYSCREEN); }
  const void* FindResource(HINSTANCE hInstance, bool icon, UINT id) override {
    return FindResourceData(hInstance, icon ? ResourceType::Icon : ResourceType::Bitmap, id);
  }
};

// Work for another thread goes through its queue's callbacks; work for later is a one-shot
// thread timer of the calling thread, so it runs on the platform's clock like every timer.
class CQueueExecutor : public IPlatformExecutor {
 public:
  bool RunOnThread(DWORD threadId, ExecutorFn fn, void* ctx) override {
    return PlatformPostThreadCallback(threadId, fn, ctx) != FALSE;
  }
  UINT_PTR RunAfter(DWORD ms, ExecutorFn fn, void* ctx) override {
    std::lock_guard<std::mutex> guard(m_lock);
    UINT_PTR run = SetTimer(nullptr, 0, ms, &CQueueExecutor::OnDue);
    if (run) m_runs[run] = {fn, ctx};
    return run;
  }
  bool CancelRun(UINT_PTR run) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_runs.erase(run) == 0) return false;
    }
    KillTimer(nullptr, run);
    return true;
  }

  static CQueueExecutor& Instance() {
    static auto* executor = new CQueueExecutor();  // never destroyed: timers may still be due
    return *executor;
  }

 private:
  static void OnDue(HWND, UINT, UINT_PTR run, DWORD) {
    KillTimer(nullptr, run);
    std::pair<ExecutorFn, void*> work{nullptr, nullptr};
    {
      CQueueExecutor& self = Instance();
      std::lock_guard<std::mutex> guard(self.m_lock);
      auto it = self.m_runs.find(run);
      if (it == self.m_runs.end()) return;
      work = it->second;
      self.m_runs.erase(it);
    }
    work.first(work.second);
  }

  std::mutex m_lock;
  std::unordered_map<UINT_PTR, std::pair<ExecutorFn, void*>> m_runs;
};

}  // namespace

bool RegisterLowerLayerLinks() {
  // Never destroyed: the drawing layer may still ask while the process ends.
  static CGdiWindowLink* gdiLink = new CGdiWindowLink();
  PlatformSetGdiWindowLink(gdiLink);
  PlatformSetInstanceRequestHandlerMaker(MakeWindowRequestHandler);
  PlatformSetExecutor(&CQueueExecutor::Instance());
  return true;
}
