// The program's entry routine: single instance, COM and the common controls, the frame,
// the message loop, and teardown in reverse order.
#include <memory>

#include "app/resources/resources.h"
#include "app/shell/main_frame.h"
#include "app/shell/single_instance.h"
#include "platform/entry/entry.h"
#include "platform/sys/com.h"

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nShowCmd) {
  RegisterProgramResources(hInstance);
  std::wstring strCommandLine = lpCmdLine != nullptr ? lpCmdLine : L"";

  InstanceCheckResult check = CheckPreviousInstance(hInstance, strCommandLine);
  if (check.outcome == InstanceCheck::Failed) return static_cast<int>(check.hrError);
  if (check.outcome == InstanceCheck::OtherActivated) return 1;

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  _Module.Init(hInstance);

  int nExitCode = 0;
  {
    CMessageLoop theLoop;
    _Module.AddMessageLoop(&theLoop);
    std::unique_ptr<CMainFrame> frame(new CMainFrame());
    frame->SetCommandLine(strCommandLine);
    if (frame->Create(hInstance, check.strInstanceName) != nullptr) {
      frame->LoadAccelerators(hInstance);
      ShowWindow(frame->m_hWnd, nShowCmd);
      nExitCode = theLoop.Run();
    }
    _Module.RemoveMessageLoop();
    frame.reset();
  }
  _Module.Term();
  CoUninitialize();
  return nExitCode;
}
