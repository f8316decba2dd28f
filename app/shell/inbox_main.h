// The program's entry routine, without the platform's main(): single instance, COM and the
// common controls, the frame, the message loop, and teardown in reverse order.
#pragma once

#include <string>

#include "platform/sys/types.h"

class CMainFrame;

// Runs the inbox and answers the process's exit code. `onFrameCreated`, when given, is
// called once the frame window exists (tests look at the running frame through it).
int RunInbox(HINSTANCE hInstance, const std::wstring& strCommandLine, int nShowCmd,
             void (*onFrameCreated)(CMainFrame&, void*) = nullptr, void* pContext = nullptr);
