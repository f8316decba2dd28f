#include "app/shell/single_instance.h"

#include "app/resources/resource_ids.h"
#include "app/resources/ui_messages.h"
#include "platform/sys/sync.h"
#include "platform/sys/systime.h"
#include "platform/win/resource.h"
#include "platform/win/win.h"

namespace {

// Hands the request to the running instance's frame and asks for it to come to the front.
bool ActivateRunningInstance(HWND hWndOther, const std::wstring& strCommandLine) {
  LPARAM first = strCommandLine.empty() ? 0 : static_cast<LPARAM>(strCommandLine[0]);
  SendMessageW(hWndOther, UM_START_REQUEST, 0, first);
  // The lowest bit asks for the window's last active popup to be activated.
  HWND hWndFront = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hWndOther) | 1);
  return SetForegroundWindow(hWndFront) != FALSE;
}

}  // namespace

InstanceCheckResult CheckPreviousInstance(HINSTANCE hInstance, const std::wstring& strCommandLine) {
  InstanceCheckResult result;
  WCHAR name[INSTANCE_NAME_CHARS] = {0};
  LoadStringW(hInstance, IDS_APP_NAME, name, INSTANCE_NAME_CHARS);
  if (name[0] == 0) {
    result.hrError = E_FAIL;
    return result;
  }
  result.strInstanceName = name;

  for (int attempt = 0; attempt < INSTANCE_CHECK_ATTEMPTS; ++attempt) {
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, name);
    DWORD dwError = GetLastError();
    if (hMutex == nullptr) {
      result.hrError = dwError == ERROR_INVALID_HANDLE ? E_INVALIDARG : E_FAIL;
      return result;
    }
    if (dwError != ERROR_ALREADY_EXISTS) {
      result.outcome = InstanceCheck::FirstInstance;
      result.hMutex = hMutex;
      return result;
    }
    CloseHandle(hMutex);
    HWND hWndOther = FindWindowW(name, nullptr);
    if (hWndOther == nullptr) {
      Sleep(INSTANCE_CHECK_WAIT_MS);  // the other instance is still starting
      continue;
    }
    if (ActivateRunningInstance(hWndOther, strCommandLine)) {
      result.outcome = InstanceCheck::OtherActivated;
      return result;
    }
  }
  // Another instance holds the name but never took the request: a second instance beside it
  // would run the same store and screen twice, so this start ends instead.
  result.outcome = InstanceCheck::Failed;
  result.hrError = INSTANCE_E_NO_HANDOVER;
  return result;
}
