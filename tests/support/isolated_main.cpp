// The main of every test program: the tests run in runtime, data, config, state, cache and
// temporary folders of their own, made fresh for the process and removed when it ends, so the
// suite neither finds the user's running inbox (its instance socket, its windows) nor reads
// or writes the user's store, registry or logs. Programs the tests start inherit them.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A death test's child is this program started again to run one test: it keeps the
// folders of the process that started it.
bool IsDeathTestChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
  return false;
}

std::string MakeRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                        "/morvane-test-" + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return "";
  static const struct {
    const char* variable;
    const char* folder;
  } kFolders[] = {{"XDG_RUNTIME_DIR", "run"},    {"XDG_DATA_HOME", "data"},
                  {"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"},
                  {"XDG_CACHE_HOME", "cache"},   {"TMPDIR", "tmp"}};
  for (const auto& f : kFolders) {
    std::string path = pattern + "/" + f.folder;
    if (mkdir(path.c_str(), 0700) != 0) return "";
    setenv(f.variable, path.c_str(), 1);
  }
  setenv("MORVANE_TEST_ROOT", pattern.c_str(), 1);
  return pattern;
}

// Descriptors the program was started with beyond the standard three (the lock a landing
// script holds while the suite runs, say) are not handed on to the programs the tests start:
// an X server or a server left running would otherwise hold them, and the lock, for as long
// as it runs.
void KeepInheritedDescriptorsToThisProcess() {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return;
  int own = dirfd(fds);
  while (struct dirent* entry = readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  closedir(fds);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string root;
  if (!IsDeathTestChild(argc, argv)) {
    KeepInheritedDescriptorsToThisProcess();
    root = MakeRoot();
    if (root.empty()) {
      std::perror("tests: cannot make their own folders below TMPDIR");
      return 2;
    }
  }
  int code = RUN_ALL_TESTS();
  if (!root.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return code;
}
