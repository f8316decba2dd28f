// The program entry of the platform: main() parses the platform options, sets up the
// backend and calls the program's WinMain with the rest of the command line.
//
//   morvane [--screen WxH] [--zoom N] [--store PATH] [--headless] [--script FILE|-]
//           [--screenshot FILE] [--log FILE|-] [--help] [--] [program command line]
#pragma once

#include "platform/sys/types.h"

// Defined by the program. Its answer is the process's exit code.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPWSTR commandLine, int showCmd);
