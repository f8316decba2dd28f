// The instance handle the tests of the shell's parts load the program's texts, menus and
// pictures from.
#pragma once

#include "platform/sys/types.h"

// A handle of the tests' own, with every resource of the program registered under it once.
HINSTANCE ShellPartsInstance();
