// Reaching the running instance of another process (platform/win/remote.h holds the calls
// the window system makes). Proxies for windows of other processes are handles of their own
// range that never name a local window.
#pragma once

#include "platform/win/remote.h"

// The proxy of the main window (the frame's first child) behind a frame proxy, or null.
HWND RemoteMainWindow(HWND frameProxy);

// How long a request to another process may take before the caller gives up.
const int kRemoteRequestTimeoutMs = 5000;
