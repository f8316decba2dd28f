// Makes sure only one instance of the program runs: a second start hands its request to the
// running instance and brings it to the front.
#pragma once

#include <string>

#include "platform/sys/types.h"

#define INSTANCE_NAME_CHARS 260
#define INSTANCE_CHECK_ATTEMPTS 25
#define INSTANCE_CHECK_WAIT_MS 100

enum class InstanceCheck {
  FirstInstance,   // go on starting; the mutex stays open for the life of the process
  OtherActivated,  // the running instance has the request; end with exit code 1
  Failed           // end with the error in hrError
};

struct InstanceCheckResult {
  InstanceCheck outcome = InstanceCheck::Failed;
  HRESULT hrError = E_FAIL;
  std::wstring strInstanceName;
  HANDLE hMutex = nullptr;
};

InstanceCheckResult CheckPreviousInstance(HINSTANCE hInstance, const std::wstring& strCommandLine);
