// Fuzz entry: an input script as --script reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/entry/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptCommand> commands;
  std::string error;
  ParseScript(text, &commands, &error);
  return 0;
}
