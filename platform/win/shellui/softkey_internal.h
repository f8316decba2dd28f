#pragma once

#include "platform/win/win.h"

// A shown, current soft-key bar for hwndParent whose keys are the first two items of
// hMenu (the bar takes the menu over); null on failure.
HWND CreateSoftKeyBarFromMenu(HWND hwndParent, HMENU hMenu);
