#pragma once

#include "platform/sys/types.h"

// Registers the program's string table under hInstance.
void RegisterStringResources(HINSTANCE hInstance);
