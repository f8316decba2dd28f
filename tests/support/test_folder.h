// Temporary folders of a test program, removed with everything in them when it ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// A new folder /tmp/PREFIX-XXXXXX (empty when none can be made).
inline std::string NewTestFolder(const std::string& prefix) {
  struct Folders {
    std::mutex lock;
    std::vector<std::string> paths;
    pid_t owner = getpid();
    ~Folders() {
      if (getpid() != owner) return;  // a forked child leaves its parent's folders alone
      std::error_code ignored;
      for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
    }
  };
  static Folders folders;
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (mkdtemp(buffer.data()) == nullptr) return std::string();
  std::lock_guard<std::mutex> hold(folders.lock);
  folders.paths.push_back(buffer.data());
  return folders.paths.back();
}
