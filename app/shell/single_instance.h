// Makes sure only one instance of the program runs: a second start hands its request to the
// running instance and brings it to the front.
#pragma once

#include <string>

#include "platform/sys/types.h"

#define INSTANCE_NAME_CHARS 260
#define INSTANCE_CHECK_ATTEMPTS 25
#define INSTANCE_CHECK_WAIT_MS 100
// The running instance could not be found or did not take the request.
#define INSTANCE_E_NO_HANDOVER ((HRESULT)0x800705B4L)
// The exit code of a start that could not hand its request over.
#define INSTANCE_EXIT_NO_HANDOVER 3

enum class InstanceCheck {
  FirstInstance,   // go on starting; the mutex stays open for the life of the process
  OtherActivated,  // the running instance has the request; end with exit code 1
  Failed           // end with the error in hrError (INSTANCE_EXIT_NO_HANDOVER for that one)
};

struct InstanceCheckResult {
  InstanceCheck outcome = InstanceCheck::Failed;
  HRESULT hrError = E_FAIL;
  std::wstring strInstanceName;
  HANDLE hMutex = nullptr;
};

InstanceCheckResult CheckPreviousInstance(HINSTANCE hInstance, const std::wstring& strCommandLine);
