// Runs the tests' helper program as a second process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

inline std::string HelperPath(const char* name) {
  const char* dir = std::getenv("MORVANE_BIN_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// Starts the helper with its arguments; its stdin and stdout are pipes kept by the caller
// (either may be null to leave them alone).
inline pid_t StartHelper(const std::string& path, const std::vector<std::string>& args,
                         int* toChild, int* fromChild) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[1]);
    close(out[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (toChild != nullptr)
    *toChild = in[1];
  else
    close(in[1]);
  if (fromChild != nullptr)
    *fromChild = out[0];
  else
    close(out[0]);
  return pid;
}

inline int WaitExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int RunHelper(const std::string& path, const std::vector<std::string>& args) {
  return WaitExitCode(StartHelper(path, args, nullptr, nullptr));
}
