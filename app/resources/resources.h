#pragma once

#include "platform/sys/types.h"

// Registers every resource of the program under hInstance.
void RegisterProgramResources(HINSTANCE hInstance);
