// Running morvane-store as its own program, from tests and benchmarks.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// The tool in MORVANE_BIN_DIR, or else in the working folder.
inline std::string StoreToolPath() {
  const char* dir = std::getenv("MORVANE_BIN_DIR");
  return std::string(dir ? dir : ".") + "/morvane-store";
}

// In a forked child whose output is already in place: becomes the program at strTool with
// args, or ends with 127 when it cannot be started.
[[noreturn]] inline void ExecTool(const std::string& strTool,
                                  const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(strTool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(strTool.c_str(), argv.data());
  _exit(127);
}
