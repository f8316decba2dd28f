// Modal loops for message boxes, dialogs and popup menus: pumps the calling thread's
// messages (other windows keep painting and their timers keep running) until the loop
// is done or the quit message arrives.
#pragma once

#include "platform/win/win.h"

// Runs until isDone(ctx) answers true (checked before each message). Answers false when
// WM_QUIT ended the loop; the quit message is posted again so the outer loop ends too.
bool PlatformRunModalLoop(bool (*isDone)(void*), void* ctx);
