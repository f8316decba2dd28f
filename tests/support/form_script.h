// Steps played while one of the mail application's forms waits for the user, from the
// headless screen's idle hook; with no step left the form is cancelled. A step that waits
// (WaitUntil) leaves the UI thread asleep until a message posted to it (a worker's answer)
// wakes it.
#pragma once

#include <cwchar>
#include <deque>
#include <functional>
#include <string>

#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"

class FormScript {
 public:
  explicit FormScript(HeadlessScreen& screen) : m_screen(screen) {
    m_screen.SetIdleHook([this] {
      if (!FormOpen()) {
        m_screen.Backend()->Wake();
        return false;
      }
      if (m_steps.empty()) {
        PlatformPressSoftKey(1);
        return true;
      }
      if (!m_steps.front()(GetActiveWindow())) return false;
      m_steps.pop_front();
      return true;
    });
  }
  ~FormScript() {
    HeadlessBackend* backend = m_screen.Backend();
    m_screen.SetIdleHook([backend] {
      backend->Wake();
      return false;
    });
  }
  void Then(std::function<void(HWND)> step) {
    m_steps.push_back([step](HWND form) {
      step(form);
      return true;
    });
  }
  // Waits while done answers false.
  void WaitUntil(std::function<bool(HWND)> done) { m_steps.push_back(std::move(done)); }
  void Type(int id, const std::wstring& text) {
    Then([id, text](HWND form) { SetDlgItemTextW(form, id, text.c_str()); });
  }
  // Characters one by one into the field, as the keyboard would: the form hears each change.
  void TypeKeys(int id, const std::wstring& text) {
    Then([id, text](HWND form) {
      HWND field = GetDlgItem(form, id);
      SetFocus(field);
      for (wchar_t c : text) SendMessageW(field, WM_CHAR, c, 1);
    });
  }
  void PressKey(int index) {
    Then([index](HWND) { PlatformPressSoftKey(index); });
  }

 private:
  static bool FormOpen() {
    WCHAR name[32] = {0};
    HWND active = GetActiveWindow();
    return active && GetClassNameW(active, name, 32) > 0 && wcscmp(name, DIALOG_CLASS_NAME) == 0;
  }
  HeadlessScreen& m_screen;
  std::deque<std::function<bool(HWND)>> m_steps;
};
