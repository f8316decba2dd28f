// Turning SDL's desktop events into the phone's input events: the left mouse button as the
// pen, desktop keys as phone keys, and the desktop's text input as typed characters.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/backend/backend.h"

// The phone's virtual key for a desktop key (0: none).
int KeyFromSdl(SDL_Keycode key);

// Appends the input events `e` stands for to *out (none for events the phone has no use
// for). `zoom` divides window pixels into screen pixels; `mods` is the modifier state at
// the time of a text event, which carries none of its own.
//
// A key press that types text (a printable key without Ctrl or the left Alt) is marked
// textFollows: its character comes from the text event that follows, which knows the
// keyboard layout, Shift and Caps Lock ("@", ".", "A"). Text typed while Ctrl or the left
// Alt is held is dropped: those presses make their own control characters.
void TranslateSdlEvent(const SDL_Event& e, int zoom, Uint16 mods, std::vector<InputEvent>* out);
