// What the program entry and its input scripts need of the window system.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend/backend.h"

// Installs the backend; the calling thread becomes the UI thread that takes its input.
void PlatformAttachBackend(std::unique_ptr<Backend> backend);
// Called on the UI thread when the screen is asked to close (the window's close box, the
// end of a script), before WM_CLOSE goes to the top-level windows.
void PlatformSetCloseHook(std::function<void()> hook);
// Called on the UI thread with every input event the screen takes (pen, keys, typed text,
// rotation, close; not automation calls), from the device or injected alike, before it
// becomes a message. Null: none.
void PlatformSetInputHook(std::function<void(const InputEvent&)> hook);
// On the UI thread: nothing queued, no paint due and no timer due within `withinMs`.
bool PlatformUiIdle(uint32_t withinMs);
// Composes and presents the screen now.
void PlatformComposeScreen();
// Writes the last composed screen as PNG.
bool PlatformSaveScreenPng(const char* path);
// True once this process brought a window of another process to the front: a second start
// that handed its request to the running instance.
bool PlatformBroughtAnotherProcessToFront();
// Gives back the screen frame and the taskbar's fonts (at the end of the program).
void PlatformReleaseScreen();
