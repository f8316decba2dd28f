// Test helpers for the shell UI: a window that records the messages it gets, and a script
// of user actions played by the headless screen's idle hook while a modal loop waits.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"

struct RecordedMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A plain top-level window over the work area that records WM_COMMAND and
// WM_INITMENUPOPUP and lets a test react to WM_INITMENUPOPUP.
class CRecordingWindow {
 public:
  explicit CRecordingWindow(HINSTANCE hInstance, LPCWSTR title = L"Recorder");
  ~CRecordingWindow();
  HWND hwnd() const { return m_hwnd; }
  std::vector<RecordedMessage> Messages(UINT msg) const;
  std::function<void(HMENU, int)> onInitMenuPopup;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hwnd = nullptr;
  std::vector<RecordedMessage> m_messages;
};

// Steps run one per idle moment while a popup menu or a dialog waits for the user. When the script
// has run out the hook presses Escape, so a test that goes wrong ends instead of waiting forever.
class CUserScript {
 public:
  explicit CUserScript(HeadlessScreen& screen);
  // Leaves a hook that only wakes the waiting thread, so later pumping ends when idle.
  ~CUserScript();
  CUserScript(const CUserScript&) = delete;
  CUserScript& operator=(const CUserScript&) = delete;
  void Then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
  void TapAt(int x, int y);  // adds a pen down and up at screen pixels
  void TapCenter(const RECT& rc) { TapAt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2); }
  void Press(int vk);
  // Taps evaluated when the step runs, on the innermost open popup menu.
  void TapPopupItem(int nPos);
  void TapPopupHead();  // the head of a nested popup: back to its parent
  bool Finished() const { return m_steps.empty(); }
  int EscapesPressed() const { return m_nEscapes; }

 private:
  HeadlessScreen& m_screen;
  std::deque<std::function<void()>> m_steps;
  int m_nEscapes = 0;
};

// Lets PumpUntilIdle end when nothing is left to do, whatever the backend does when idle.
void InstallWakingIdleHook(HeadlessScreen& screen);

// The screen rectangle of item nPos of the open popup menu (empty when none is open).
RECT PopupItemRect(int nPos);
