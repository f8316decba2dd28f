// The SDL backend: a real desktop window showing the phone screen, zoomed by an integer
// factor. Left mouse button = pen; arrows, Enter (Return), keypad Enter (action), Backspace,
// Delete, Insert, Home, End, Page Up/Down, Tab, Escape (back), letters and digits = phone
// keys; what the desktop's text input types (any character of the layout: "@", ".") =
// typed characters; F1/F2 = left/right soft key; F5 rotates the screen; closing the window
// asks the program to close.
#pragma once

#include <memory>
#include <string>

#include "platform/backend/backend.h"

// Null with a message in *error when no display can be opened.
std::unique_ptr<Backend> CreateSdlBackend(int width, int height, int zoom, std::string* error);
