// The taskbar at the top of the screen: the active window's title, a clock, and for
// full-screen dialogs an OK or Done button. Tapping the button sends WM_COMMAND IDOK to
// the window that asked for it.
#pragma once

#include "platform/win/win.h"

#ifndef IDOK
#define IDOK 1
#endif

#define TASKBAR_BUTTON_NONE 0
#define TASKBAR_BUTTON_OK 1    // shows "ok"
#define TASKBAR_BUTTON_DONE 2  // shows "done"

// Shows the button of `kind` for `owner` (TASKBAR_BUTTON_NONE removes it). The button
// disappears with its owner.
void PlatformSetTaskbarDoneButton(HWND owner, int kind);
int PlatformGetTaskbarDoneButton(HWND* owner);
// Where the button is drawn, in screen coordinates.
RECT PlatformTaskbarButtonRect();
