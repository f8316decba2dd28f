#pragma once

#include "platform/sys/types.h"

// Registers bitmaps 201 to 225 and icon 128 under hInstance.
void RegisterBitmapResources(HINSTANCE hInstance);
