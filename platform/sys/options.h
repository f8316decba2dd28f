// Settings that the platform's command-line options give to the platform's services.
// The program entry fills them before the inbox starts; tests may set them directly.
#pragma once

#include <string>

struct PlatformOptions {
  std::string storePath;  // --store: the message store database; empty = the default place
  // --log: the debug output's file; "-" = standard error; empty = standard error with
  // MORVANE_DEBUG=1 in the environment, else the log in the state folder (debug.h).
  std::string logPath;
};

PlatformOptions& GetPlatformOptions();
