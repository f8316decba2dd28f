// Fuzz entry: the registry file as the registry reads it at start; what parses must write
// back and read again to the same contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sys/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  RegistryData parsed;
  int badLine = 0;
  if (!ParseRegistry(text, &parsed, &badLine)) return 0;
  std::string written = SerializeRegistry(parsed);
  RegistryData again;
  if (!ParseRegistry(written, &again, &badLine) || SerializeRegistry(again) != written) abort();
  return 0;
}
