/*
 * Drives modal menus and dialogs from a test and records what their owner window is told. A modal
 * loop blocks the test's thread, so the user's actions are queued beforehand and the screen's idle
 * hook plays them, one per idle moment, while a popup or dialog is open. The recording window ties
 * its C++ object to the window handle through the window's user data.
 */
#include "tests/support/shellui_test_util.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cwchar>

#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/menu.h"

CRecordingWindow::CRecordingWindow(HINSTANCE hInstance, LPCWSTR title) {
  WNDCLASSW wc = {};
  if (!GetClassInfoW(hInstance, L"ShellUiRecorder", &wc)) {
    wc.lpfnWndProc = &CRecordingWindow::Proc;
    wc.hInstance = hInstance;
    wc.lpszClassName = L"ShellUiRecorder";
    RegisterClassW(&wc);
  }
  // Passes this as the creation parameter, because messages arrive during the call, before m_hwnd
  // has its value.
  m_hwnd = CreateWindowExW(0, L"ShellUiRecorder", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, this);
}

CRecordingWindow::~CRecordingWindow() {
  if (IsWindow(m_hwnd)) {
    // Destroying the window sends it more messages; with the pointer cleared they get default
    // handling instead of reaching an object that is going away.
    SetWindowLongPtrW(m_hwnd, GWL_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

std::vector<RecordedMessage> CRecordingWindow::Messages(UINT msg) const {
  std::vector<RecordedMessage> found;
  for (const RecordedMessage& m : m_messages)
    if (m.msg == msg) found.push_back(m);
  return found;
}

LRESULT CRecordingWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  // Still null for messages that come before WM_CREATE, which therefore fall through to the
  // default procedure.
  auto* self = reinterpret_cast<CRecordingWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
  if (self != nullptr && (msg == WM_COMMAND || msg == WM_INITMENUPOPUP)) {
    // Recorded before the callback runs, so the callback already finds this message through
    // Messages.
    self->m_messages.push_back({msg, wParam, lParam});
    if (msg == WM_INITMENUPOPUP && self->onInitMenuPopup)
      self->onInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam));
    return msg == WM_INITMENUPOPUP ? 1 : 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace {

// The taskbar lays its text out with pango's default font map, which must be let go before
// the drawing layer hands fontconfig's data back at exit (fontconfig asserts otherwise).
class ReleaseDefaultFontMap : public ::testing::Environment {
 public:
  void TearDown() override { pango_cairo_font_map_set_default(nullptr); }
};
::testing::Environment* const kReleaseDefaultFontMap =
    ::testing::AddGlobalTestEnvironment(new ReleaseDefaultFontMap);

// A popup menu or a dialog (message boxes are dialogs) waiting for the user.
bool ModalUiOpen() {
  // A popup menu counts wherever the activation is; a dialog counts only while it is the active
  // window.
  if (PlatformActivePopupMenuWindow() != nullptr) return true;
  WCHAR className[32] = {0};
  HWND active = GetActiveWindow();
  return active != nullptr && GetClassNameW(active, className, 32) > 0 &&
         wcscmp(className, DIALOG_CLASS_NAME) == 0;
}

}  // namespace

CUserScript::CUserScript(HeadlessScreen& screen) : m_screen(screen) {
  m_screen.SetIdleHook([this] {
    // The user acts only on what is waiting for an answer.
    if (!ModalUiOpen()) {
      m_screen.Backend()->Wake();
      return false;
    }
    if (m_steps.empty()) {
      ++m_nEscapes;
      // Twenty idle moments each get an Escape. On the next one the test is failed and the dialog
      // is ended with -2, since a dialog may ignore Escape.
      if (m_nEscapes <= 20) {
        m_screen.InjectKey(VK_ESCAPE);
      } else {
        ADD_FAILURE() << "the modal window does not end";
        EndDialog(GetActiveWindow(), -2);
      }
      return true;
    }
    // Taken off the queue before it runs, so a step may add further steps, and Finished is already
    // true inside the last one.
    std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
    return true;
  });
}

CUserScript::~CUserScript() {
  // The script's hook captures this and must not outlive it; the replacement captures only the
  // backend pointer.
  InstallWakingIdleHook(m_screen);
}

void InstallWakingIdleHook(HeadlessScreen& screen) {
  HeadlessBackend* backend = screen.Backend();
  screen.SetIdleHook([backend] {
    backend->Wake();
    return false;
  });
}

void CUserScript::TapAt(int x, int y) {
  Then([this, x, y] {
    m_screen.InjectPen(InputEvent::PenDown, x, y);
    m_screen.InjectPen(InputEvent::PenUp, x, y);
  });
}

void CUserScript::Press(int vk) {
  Then([this, vk] { m_screen.InjectKey(vk); });
}

void CUserScript::TapPopupItem(int nPos) {
  Then([this, nPos] {
    // Looked up when the step runs, because the menu isn't open yet while the script is being
    // written.
    RECT rc = PopupItemRect(nPos);
    int x = (rc.left + rc.right) / 2;
    int y = (rc.top + rc.bottom) / 2;
    m_screen.InjectPen(InputEvent::PenDown, x, y);
    m_screen.InjectPen(InputEvent::PenUp, x, y);
  });
}

void CUserScript::TapPopupHead() {
  Then([this] {
    RECT rc = PopupItemRect(0);
    // Aims 8 pixels above the first item's top edge, where the head lies.
    m_screen.InjectPen(InputEvent::PenDown, 40, rc.top - 8);
    m_screen.InjectPen(InputEvent::PenUp, 40, rc.top - 8);
  });
}

RECT PopupItemRect(int nPos) {
  RECT rc = {0, 0, 0, 0};
  PlatformGetPopupMenuItemRect(nPos, &rc);
  return rc;
}
