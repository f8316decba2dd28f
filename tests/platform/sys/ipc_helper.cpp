// A second start of the program, as the single-instance check does it:
//   start NAME FIRSTCHAR   the mutex exists; find the frame of class NAME, send it the start
//                          request (1138) and bring it to the front.
// Exit codes: 0 done, 1 the mutex did not exist, 2 no window found, 3 the answer was not
// the frame's (7), 4 the front could not be raised, 5 a refused message got through.
#include <string>

#include "platform/sys/ipc.h"
#include "platform/sys/sync.h"
#include "platform/sys/text.h"
#include "platform/win/win.h"

int main(int argc, char** argv) {
  if (argc < 4) return 100;
  std::wstring name = Utf8ToWide(argv[2]);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  bool existed = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(mutex);
  if (!existed) return 1;
  HWND frame = FindWindowW(name.c_str(), nullptr);
  if (frame == nullptr || !IsRemoteWindow(frame)) return 2;
  if (SendMessageW(frame, 1138, 0, static_cast<LPARAM>(argv[3][0])) != 7) return 3;
  if (SendMessageW(frame, WM_CLOSE, 0, 0) != 0) return 5;
  HWND popupForm = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(frame) | 1);
  if (!SetForegroundWindow(popupForm)) return 4;
  return 0;
}
