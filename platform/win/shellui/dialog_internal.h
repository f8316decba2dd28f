// What the dialog manager shares with message boxes and full-screen initialisation.
#pragma once

#include "platform/win/shellui/dialog.h"

struct DialogState {
  DLGPROC pfnProc = nullptr;
  LPARAM lInitParam = 0;
  bool bModal = false;
  bool bEnded = false;
  INT_PTR nResult = 0;
  HWND hwndFocus = nullptr;  // the control that had the focus last
  HINSTANCE hInstance = nullptr;
  // The Done button this dialog took over from another window, given back when it goes.
  HWND hwndPreviousDoneOwner = nullptr;
  int nPreviousDoneKind = 0;
};

// Null when hwnd is not a live dialog.
DialogState* FindDialogState(HWND hwnd);
// Pumps messages until isDone answers true (checked after each message) or WM_QUIT comes,
// which is posted again for the outer loop.
void RunModalLoop(bool (*isDone)(void*), void* ctx);
void RegisterDialogClass();
