// Internal state of the window system, shared by its source files.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/win/win.h"

namespace win {

struct WindowClass {
  std::wstring name;
  WNDCLASSW wc{};
  HINSTANCE instance = nullptr;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::wstring text;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;       // child windows
  HWND owner = nullptr;           // popups created with a parent
  std::vector<Window*> children;  // bottom to top
  RECT rect{};                    // parent's client coordinates; screen for top-level
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  DWORD threadId = 0;
  cairo_surface_t* surface = nullptr;
  RECT update{};
  bool updatePending = false;
  bool erasePending = false;
  bool destroyed = false;
  int calls = 0;  // handler calls running on this window
  HWND lastActivePopup = nullptr;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool IsTopmost() const { return (exStyle & WS_EX_TOPMOST) != 0; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

// ---- handles (windows.cpp) -----------------------------------------------------------
// Null for handles that are not live windows of this process. Safe from any thread.
Window* Find(HWND hwnd);
DWORD OwnerThread(HWND hwnd);  // 0 when not a live window
// Top-level windows of this process, bottom to top; the UI thread only.
std::vector<Window*>& TopLevels();
// Guards the window tree (TopLevels, parents' children) against windows of other threads;
// never held while a window procedure runs. The UI thread composes every window of the
// tree, whichever thread owns it, so the fields it reads there (style, rect, surface,
// destroyed) are written under this lock too.
std::recursive_mutex& TreeLock();
void SetStyle(Window* w, DWORD style);  // under the tree lock
std::vector<HWND> TopLevelHandles();    // bottom to top, a copy
LRESULT Call(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallHandle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsReallyVisible(const Window* w);  // itself and every ancestor visible
Window* TopLevelOf(Window* w);
POINT ScreenOrigin(const Window* w);
void DestroyAllWindowsOfThread(DWORD threadId);
void PlaceInZOrder(Window* w, HWND insertAfter);

// ---- queues (queue.cpp) -------------------------------------------------------------
void EnsureQueue();
void WakeThread(DWORD threadId);
void DropMessagesFor(HWND hwnd);
// Sends from another thread and waits for the answer.
LRESULT SendToOtherThread(DWORD threadId, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool InputThreadIsCurrent();
void SetInputThread(DWORD threadId);
// Answers whether a message was found (and removed when `remove`); waits when `wait`.
bool Retrieve(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool wait);
void KillTimersOf(HWND hwnd);
bool NextTimerDue(uint64_t* dueMs);  // of the calling thread
bool HasPendingWork();               // posted, sent or input waiting, or a paint due
void ResetThreadState();

// ---- input (input.cpp) ----------------------------------------------------------------
// Turns one backend event into a message for its target window; answers false when the
// event produced no message.
bool InputToMessage(const InputEvent& event, MSG* msg);
void ForgetWindowInInput(Window* w);
void ResetInput();
// Puts a message at the head of the calling thread's posted messages (WM_CHAR).
void PostToFront(const MSG& msg);
// The taskbar's share of pen input; answers true when the taskbar took the event.
bool TaskbarPen(InputEvent::Kind kind, POINT screen);
void DrawTaskbar(cairo_t* cr, int width);
void ResetTaskbar();
void ReleaseTaskbarFonts();

// ---- focus (focus.cpp) ----------------------------------------------------------------
void ActivateWindow(Window* w, int how);
void ForgetWindowInFocus(Window* w);
void ResetFocus();
Window* NextToActivate(Window* leaving);  // the top visible top-level other than it

// ---- painting and composition (paint.cpp, compose.cpp) -------------------------------
void ResizeSurface(Window* w);
void FreeSurface(Window* w);
bool FindWindowToPaint(HWND filter, HWND* hwnd);
void MarkScreenDirty();
void ComposeIfDirty();
void ComposeNow();
void ResetScreen();
std::function<void()>& CloseHook();                   // automation.cpp
std::function<void(const InputEvent&)>& InputHook();  // automation.cpp

}  // namespace win
