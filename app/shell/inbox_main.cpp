/*
 * Turns one start of the program into a running window or a handover to the instance already
 * there. The instance check comes before COM, the module and the frame, so its early returns have
 * nothing to tear down. The name it yields also names the frame's window class, which is how a
 * later start finds this window. After that the frame lives inside the message loop's scope and is
 * gone before the module and COM end.
 */
#include "app/shell/inbox_main.h"

#include <memory>

#include "app/resources/resources.h"
#include "app/shell/main_frame.h"
#include "app/shell/single_instance.h"
#include "app/store/store_text.h"
#include "platform/sys/com.h"
#include "platform/sys/debug.h"

namespace {
// Held from the instance check until the process ends; never released explicitly.
HANDLE g_hInstanceMutex = nullptr;
}  // namespace

int RunInbox(HINSTANCE hInstance, const std::wstring& strCommandLine, int nShowCmd,
             void (*onFrameCreated)(CMainFrame&, void*), void* pContext) {
  // Must precede the instance check, which loads its name from hInstance's string table and fails
  // on an empty one.
  RegisterProgramResources(hInstance);
  SetStoreTextInstance(hInstance);

  InstanceCheckResult check = CheckPreviousInstance(hInstance, strCommandLine);
  if (check.outcome == InstanceCheck::Failed) {
    if (check.hrError == INSTANCE_E_NO_HANDOVER) {
      PlatformTellUser(
          L"Morvane: another instance is running but did not take the request; this start ends");
      return INSTANCE_EXIT_NO_HANDOVER;
    }
    PlatformTellUser(L"Morvane: cannot start: the instance name cannot be taken");
    return static_cast<int>(check.hrError);
  }
  if (check.outcome == InstanceCheck::OtherActivated) return 1;
  if (check.hMutex != nullptr) g_hInstanceMutex = check.hMutex;

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  _Module.Init(hInstance);

  int nExitCode = 0;
  {
    CMessageLoop theLoop;
    // Registered before the frame is created, so GetMessageLoop already answers this loop while
    // the frame's creation handlers run.
    _Module.AddMessageLoop(&theLoop);
    std::unique_ptr<CMainFrame> frame(new CMainFrame());
    frame->SetCommandLine(strCommandLine);
    if (frame->Create(hInstance, check.strInstanceName) != nullptr) {
      frame->LoadAccelerators(hInstance);
      ShowWindow(frame->m_hWnd, nShowCmd);
      if (onFrameCreated != nullptr) onFrameCreated(*frame, pContext);
      nExitCode = theLoop.Run();
    }
    _Module.RemoveMessageLoop();
    frame.reset();
  }
  _Module.Term();
  CoUninitialize();
  // The instance mutex stays held until the process ends.
  return nExitCode;
}
