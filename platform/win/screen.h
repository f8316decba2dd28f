// The phone screen's fixed areas: the 26-pixel taskbar at the top, the 26-pixel soft-key
// bar at the bottom and the work area between them, and rotation.
#pragma once

#include "platform/win/win.h"

#define PLATFORM_TASKBAR_HEIGHT 26
#define PLATFORM_SOFTKEY_BAR_HEIGHT 26
// wParam of the WM_SETTINGCHANGE that a rotation sends to every top-level window.
#define SETTINGCHANGE_RESET 0x3002

RECT PlatformScreenRect();
RECT PlatformTaskbarRect();
RECT PlatformWorkArea();
RECT PlatformSoftKeyBarRect();

// The window that shows the current soft-key bar (null: none). VK_TSOFT1/VK_TSOFT2 key
// presses and pen input inside the soft-key bar rectangle go to it.
void PlatformSetSoftKeyBarWindow(HWND hwnd);
HWND PlatformGetSoftKeyBarWindow();

// Changes the screen size; top-level windows that covered the old work area (or the whole
// old screen, or the old soft-key bar) are resized to the new one. Every top-level window
// gets WM_SETTINGCHANGE first, then the resized ones WM_SIZE.
void PlatformSetScreenSize(int width, int height);
// Swaps width and height (portrait <-> landscape).
void PlatformRotateScreen();

// Frames the screen has handed to the backend since the start; any thread may read it.
uint64_t PlatformPresentedFrames();
