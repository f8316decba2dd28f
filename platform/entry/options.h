// The platform's command-line options.
#pragma once

#include <string>

struct EntryOptions {
  int width = 240;
  int height = 400;
  int zoom = 1;
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string store;
  std::string script;  // "-": standard input
  std::string screenshot;
  std::string record;  // the input script the session is written to
  std::string log;
  std::string commandLine;  // the words that remain, joined by spaces (UTF-8)
};

// Answers false with a message in *error for a bad option.
bool ParseEntryOptions(int argc, const char* const* argv, EntryOptions* options,
                       std::string* error);
const char* EntryUsage();
// "morvane VERSION\n".
const char* EntryVersion();
