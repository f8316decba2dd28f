// How the window system reaches the windows of another process. The single-instance IPC
// of platform/sys implements these; FindWindowW, SendMessageW, PostMessageW and
// SetForegroundWindow call them for handles that name a window of another process.
#pragma once

#include "platform/win/win.h"

// The top-level window of class `className` in a running instance of another process of
// the same user, or null.
HWND RemoteFindWindow(LPCWSTR className);
bool IsRemoteWindow(HWND hwnd);
// Synchronous: waits for the other process's answer. Only messages the other process
// accepts pass; the answer is 0 for a refused or failed send.
LRESULT RemoteSendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RemotePostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RemoteSetForegroundWindow(HWND hwnd);
