// Answers other processes' requests on the UI thread that owns the windows. The instance's
// endpoint (platform/sys) is below the window system: this handler's maker is registered with
// it when the window system starts.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/backend/backend.h"
#include "platform/sys/instance_endpoint.h"
#include "platform/sys/ipc.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/win.h"
#include "platform/win/window_internal.h"
#include "platform/win/window_request_handler_internal.h"

namespace {

// How long the listener waits for the UI thread; the asking process waits a little longer.
const int kUiTimeoutMs = 4000;

struct PendingCall {
  std::mutex lock;
  std::condition_variable done;
  bool bDone = false;
  bool bStopped = false;  // the endpoint is closing: stop waiting for the UI thread
  IpcRequest request;
  IpcReply reply;
  std::shared_ptr<std::set<uint64_t>> granted;  // touched on the UI thread only
};

IpcReply Answer(int64_t result) {
  IpcReply reply;
  reply.status = IPC_ANSWERED;
  reply.result = result;
  return reply;
}

IpcReply FindOnUiThread(const IpcRequest& request, std::set<uint64_t>* granted) {
  InEndpointLookup() = true;
  HWND hwnd = FindWindowW(request.strClassName.c_str(), nullptr);
  InEndpointLookup() = false;
  if (hwnd == nullptr || IsRemoteWindow(hwnd) || GetParent(hwnd) != nullptr) return Answer(0);
  granted->insert(reinterpret_cast<uint64_t>(hwnd));
  return Answer(static_cast<int64_t>(reinterpret_cast<uintptr_t>(hwnd)));
}

struct ChildSearch {
  HWND parent;
  HWND found;
};

BOOL TakeFirstDirectChild(HWND hwnd, LPARAM lParam) {
  ChildSearch* search = reinterpret_cast<ChildSearch*>(lParam);
  if (GetParent(hwnd) != search->parent) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// The frame's first child: the main window.
HWND FirstChild(HWND frame) {
  ChildSearch search = {frame, nullptr};
  EnumChildWindows(frame, TakeFirstDirectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Only frames handed out by a find, still alive, and for the main window its first child.
HWND ResolveTarget(const IpcRequest& request, const std::set<uint64_t>& granted) {
  uint64_t frame = request.window & ~static_cast<uint64_t>(1);
  if (granted.count(frame) == 0) return nullptr;
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(frame));
  if (!IsWindow(hwnd)) return nullptr;
  if (request.kind != IPC_FOREGROUND && request.target == IPC_TARGET_MAIN_WINDOW)
    return FirstChild(hwnd);
  return hwnd;
}

BOOL PaintPending(HWND hwnd, LPARAM) {
  UpdateWindow(hwnd);
  return TRUE;
}

// Another start handed its request over: the screen comes to the front of the desktop with
// the keyboard focus and shows what the request changed at once, not at the clock's next tick.
void BringScreenToFront(HWND hwnd) {
  GetBackend()->Raise();
  UpdateWindow(hwnd);
  EnumChildWindows(hwnd, PaintPending, 0);
  win::ComposeNow();
}

IpcReply HandleOnUiThread(const IpcRequest& request, std::set<uint64_t>* granted) {
  if (request.kind == IPC_FIND) return FindOnUiThread(request, granted);
  HWND target = ResolveTarget(request, *granted);
  if (target == nullptr) return IpcReply();
  WPARAM w = static_cast<WPARAM>(request.wParam);
  LPARAM l = static_cast<LPARAM>(request.lParam);
  switch (request.kind) {
    case IPC_SEND:
      return Answer(SendMessageW(target, request.message, w, l));
    case IPC_POST:
      return Answer(PostMessageW(target, request.message, w, l));
    default: {
      uintptr_t popupBit = static_cast<uintptr_t>(request.window & 1);
      BOOL bFront = SetForegroundWindow(
          reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(target) | popupBit));
      if (bFront) BringScreenToFront(target);
      return Answer(bFront);
    }
  }
}

void RunPendingCall(void* ctx) {
  std::shared_ptr<PendingCall>* holder = static_cast<std::shared_ptr<PendingCall>*>(ctx);
  std::shared_ptr<PendingCall> call = *holder;
  delete holder;
  IpcReply reply = HandleOnUiThread(call->request, call->granted.get());
  std::lock_guard<std::mutex> hold(call->lock);
  call->reply = reply;
  call->bDone = true;
  call->done.notify_one();
}

class CWindowRequestHandler : public IInstanceRequestHandler {
 public:
  explicit CWindowRequestHandler(unsigned long uiThreadId) : m_uiThreadId(uiThreadId) {}

  void Stop() override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bStopped = true;
    if (m_current) {
      std::lock_guard<std::mutex> holdCall(m_current->lock);
      m_current->bStopped = true;
      m_current->done.notify_one();
    }
  }

  IpcReply Handle(const IpcRequest& request) override {
    if ((request.kind == IPC_SEND || request.kind == IPC_POST) &&
        !IsAcceptedRemoteMessage(request.target, request.message))
      return IpcReply();
    if (m_uiThreadId == 0) return IpcReply();
    auto call = std::make_shared<PendingCall>();
    call->request = request;
    call->granted = m_granted;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_bStopped) return IpcReply();
      m_current = call;
    }
    IpcReply reply = WaitOnUiThread(call);
    std::lock_guard<std::mutex> hold(m_lock);
    m_current.reset();
    return reply;
  }

 private:
  IpcReply WaitOnUiThread(const std::shared_ptr<PendingCall>& call) {
    auto* holder = new std::shared_ptr<PendingCall>(call);
    if (!PlatformPostThreadCallback(static_cast<DWORD>(m_uiThreadId), RunPendingCall, holder)) {
      delete holder;  // the UI thread has no queue yet: the instance is still starting
      return IpcReply();
    }
    std::unique_lock<std::mutex> lock(call->lock);
    bool done = call->done.wait_for(lock, std::chrono::milliseconds(kUiTimeoutMs),
                                    [&] { return call->bDone || call->bStopped; });
    return done && call->bDone ? call->reply : IpcReply();
  }

  unsigned long m_uiThreadId;
  std::mutex m_lock;
  bool m_bStopped = false;
  std::shared_ptr<PendingCall> m_current;
  std::shared_ptr<std::set<uint64_t>> m_granted = std::make_shared<std::set<uint64_t>>();
};

}  // namespace

std::unique_ptr<IInstanceRequestHandler> MakeWindowRequestHandler(unsigned long uiThreadId) {
  return std::unique_ptr<IInstanceRequestHandler>(new CWindowRequestHandler(uiThreadId));
}
