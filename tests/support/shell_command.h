// Runs a shell command line for a test and keeps what it printed, standard output and error
// together.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ShellOutcome {
  int code = -1;
  std::string out;  // standard output and error together
};

inline ShellOutcome Shell(const std::string& command) {
  ShellOutcome run;
  FILE* p = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  int status = pclose(p);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline bool Have(const std::string& tool) {
  return Shell("command -v " + tool + " >/dev/null").code == 0;
}
