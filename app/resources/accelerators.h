#pragma once

#include "platform/sys/types.h"

// Registers accelerator table 128 under hInstance.
void RegisterAcceleratorResources(HINSTANCE hInstance);
