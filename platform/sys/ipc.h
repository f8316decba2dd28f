// Reaching the running instance of another process. FindWindowW, SendMessageW, PostMessageW
// and SetForegroundWindow of the window system call these for handles that name a window of
// another process. Proxies for windows of other processes are handles of their own range that
// never name a local window.
#pragma once

#include "platform/sys/types.h"

// The top-level window of class `className` in a running instance of another process of
// the same user, or null.
HWND RemoteFindWindow(LPCWSTR className);
bool IsRemoteWindow(HWND hwnd);
// Synchronous: waits for the other process's answer. Only messages the other process
// accepts pass; the answer is 0 for a refused or failed send.
LRESULT RemoteSendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RemotePostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RemoteSetForegroundWindow(HWND hwnd);

// The proxy of the main window (the frame's first child) behind a frame proxy, or null.
HWND RemoteMainWindow(HWND frameProxy);

// How long a request to another process may take before the caller gives up.
const int kRemoteRequestTimeoutMs = 5000;
