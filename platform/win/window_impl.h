// Message-map windows: a class lists one handler per message it handles; everything else,
// and every handler that leaves bHandled FALSE, goes to the default window procedure.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

template <class T>
struct MessageMapEntry {
  UINT uMsg;
  UINT uMsgLast;  // the entry covers uMsg to uMsgLast
  LRESULT (T::*pfnHandler)(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};

#define BEGIN_MESSAGE_MAP(theClass)                                       \
  static const MessageMapEntry<theClass>* GetMessageMap(size_t* pCount) { \
    static const MessageMapEntry<theClass> entries[] = {
#define MESSAGE_HANDLER(msg, handler) {static_cast<UINT>(msg), static_cast<UINT>(msg), &handler},
#define MESSAGE_RANGE_HANDLER(first, last, handler) \
  {static_cast<UINT>(first), static_cast<UINT>(last), &handler},
#define END_MESSAGE_MAP()                         \
  }                                               \
  ;                                               \
  *pCount = sizeof(entries) / sizeof(entries[0]); \
  return entries;                                 \
  }

template <class T>
class CWindowImpl {
 public:
  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }

 protected:
  // The object travels in the creation parameter and is kept in the window's user data.
  // Messages that arrive before WM_CREATE, or after the object let go of the window, get
  // default handling.
  static LRESULT WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    T* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (self == nullptr && uMsg == WM_CREATE) {
      const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      self = static_cast<T*>(cs->lpCreateParams);
      if (self != nullptr) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = hwnd;
      }
    }
    if (self == nullptr) return DefWindowProcW(hwnd, uMsg, wParam, lParam);

    size_t count = 0;
    const MessageMapEntry<T>* entries = T::GetMessageMap(&count);
    LRESULT result = 0;
    BOOL handled = FALSE;
    for (size_t i = 0; i < count && !handled; ++i) {
      if (uMsg < entries[i].uMsg || uMsg > entries[i].uMsgLast) continue;
      handled = TRUE;
      result = (self->*entries[i].pfnHandler)(uMsg, wParam, lParam, handled);
    }
    if (!handled) result = DefWindowProcW(hwnd, uMsg, wParam, lParam);
    if (uMsg == WM_DESTROY) {
      SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
      self->m_hWnd = nullptr;
    }
    return result;
  }
};
