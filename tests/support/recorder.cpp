/*
 * Logs the messages its windows receive, then hands each to a test's handler or to the default
 * procedure. The static window procedure finds the recorder through a global pointer that the
 * constructor sets and the destructor clears; with no recorder, messages only get default
 * handling.
 */
#include "tests/support/recorder.h"

namespace {
Recorder* gRecorder = nullptr;
}

Recorder::Recorder() {
  gRecorder = this;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Recorder::CALLBACK_Proc;
  wc.lpszClassName = L"Recorder";
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
}

Recorder::~Recorder() {
  gRecorder = nullptr;
}

HWND Recorder::Create(DWORD style, HWND parent, RECT r, DWORD exStyle, LPCWSTR title) {
  // CW_USEDEFAULT is a marker, not a coordinate, so it is passed on unsubtracted; {10, 20, 110,
  // 70} gives 100 by 50.
  int w = r.right == CW_USEDEFAULT ? CW_USEDEFAULT : r.right - r.left;
  int h = r.right == CW_USEDEFAULT ? 0 : r.bottom - r.top;
  return CreateWindowExW(exStyle, L"Recorder", title, style, r.left, r.top, w, h, parent, nullptr,
                         nullptr, nullptr);
}

std::vector<Received> Recorder::Of(UINT msg, HWND hwnd) const {
  std::vector<Received> out;
  std::lock_guard<std::mutex> lock(mLogLock);
  for (const Received& r : mLog)
    if (r.msg == msg && (!hwnd || r.hwnd == hwnd)) out.push_back(r);
  return out;
}

std::vector<UINT> Recorder::Sequence(std::vector<UINT> interesting, HWND hwnd) const {
  std::vector<UINT> out;
  std::lock_guard<std::mutex> lock(mLogLock);
  for (const Received& r : mLog)
    for (UINT m : interesting)
      if (r.msg == m && (!hwnd || r.hwnd == hwnd)) out.push_back(m);
  return out;
}

LRESULT Recorder::CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Recorder* self = gRecorder;
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  {
    // The lock ends with this block, before the handler runs, so a handler can call Of, Sequence
    // or Clear without deadlocking.
    std::lock_guard<std::mutex> lock(self->mLogLock);
    self->mLog.push_back(Received{hwnd, msg, wParam, lParam});
  }
  auto it = self->mHandlers.find(msg);
  if (it != self->mHandlers.end() && it->second) {
    auto handler = it->second;  // the handler may change the table
    return handler(hwnd, wParam, lParam);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
