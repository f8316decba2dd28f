// Settings that the platform's command-line options give to the platform's services.
// The program entry fills them before the inbox starts; tests may set them directly.
#pragma once

#include <string>

struct PlatformOptions {
  std::string storePath;  // --store: the message store database; empty = the default place
  std::string logPath;    // --log: debug output file; empty = standard error
};

PlatformOptions& GetPlatformOptions();
