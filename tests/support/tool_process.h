// Running morvane-store as its own program, from tests and benchmarks.
#pragma once

#include <sys/wait.h>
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

struct ToolOutput {
  int exitCode = -1;
  std::string out, err;
};

// Runs the tool to its end with both outputs captured (standard error through a file, so
// neither pipe can fill while the other is read).
inline ToolOutput RunToolCaptured(const std::vector<std::string>& args) {
  ToolOutput run;
  char errName[] = "/tmp/morvane-tool-err-XXXXXX";
  int errFd = mkstemp(errName);
  int out[2];
  if (errFd < 0 || pipe(out) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(errFd, 2);
    close(out[0]);
    ExecTool(StoreToolPath(), args);
  }
  close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  lseek(errFd, 0, SEEK_SET);
  while ((n = read(errFd, buf, sizeof buf)) > 0) run.err.append(buf, static_cast<size_t>(n));
  close(errFd);
  unlink(errName);
  return run;
}
