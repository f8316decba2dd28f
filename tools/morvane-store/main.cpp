/*
 * Passes everything after the program name to the store tool.
 */
#include "tools/morvane-store/store_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunStoreTool(args);
}
