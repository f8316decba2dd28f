// The commands of morvane-store, the message store's command-line tool.
#pragma once

#include <string>
#include <vector>

enum ToolExit { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Runs one command line (without the program name); output goes to standard output and
// errors to standard error.
int RunStoreTool(const std::vector<std::string>& args);
