#include "platform/win/modal.h"

bool PlatformRunModalLoop(bool (*isDone)(void*), void* ctx) {
  while (!isDone(ctx)) {
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(int(msg.wParam));  // the outer loop must see it too
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}
