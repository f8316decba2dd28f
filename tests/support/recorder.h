// A window class for tests that records the messages its windows receive and lets a test
// add behaviour to one message. Windows of several threads may share one recorder.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/win.h"

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Recorder {
 public:
  Recorder();
  ~Recorder();
  HWND Create(DWORD style = WS_VISIBLE, HWND parent = nullptr,
              RECT rect = {CW_USEDEFAULT, 0, CW_USEDEFAULT, 0}, DWORD exStyle = 0,
              LPCWSTR title = L"");
  // Messages of `msg` received so far (all windows when hwnd is null).
  std::vector<Received> Of(UINT msg, HWND hwnd = nullptr) const;
  // The recorded messages in order, only those in `interesting`.
  std::vector<UINT> Sequence(std::vector<UINT> interesting, HWND hwnd = nullptr) const;
  void Clear() {
    std::lock_guard<std::mutex> lock(mLogLock);
    mLog.clear();
  }
  // Replaces the default handling of msg.
  std::function<LRESULT(HWND, WPARAM, LPARAM)>& On(UINT msg) { return mHandlers[msg]; }

  static LRESULT CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  mutable std::mutex mLogLock;
  std::vector<Received> mLog;
  std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> mHandlers;
};
