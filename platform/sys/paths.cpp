#include "platform/sys/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/sys/text.h"

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The folder must be a real directory of ours that nobody else can enter.
bool IsPrivateDirectory(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

bool MakeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), 0755))
    return false;
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

// $VARIABLE when it is an absolute path, else the folder below $HOME; empty without either.
std::string UserDir(const char* variable, const char* belowHome) {
  std::string base = EnvOrEmpty(variable);
  if (base.empty() || base[0] != '/') {
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) return "";
    base = home + belowHome;
  }
  return base + "/morvane";
}

std::string PlatformConfigDir() {
  return UserDir("XDG_CONFIG_HOME", "/.config");
}

std::string PlatformDataDir() {
  return UserDir("XDG_DATA_HOME", "/.local/share");
}

std::string PlatformRuntimeDir() {
  std::string base = EnvOrEmpty("XDG_RUNTIME_DIR");
  std::string dir;
  if (!base.empty() && base[0] == '/') {
    dir = base + "/morvane";
    if (!MakeDirectories(base, 0700)) return "";
  } else {
    dir = "/tmp/morvane-" + std::to_string(static_cast<unsigned long>(getuid()));
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  return IsPrivateDirectory(dir) ? dir : "";
}

std::string EscapeObjectName(const std::wstring& name) {
  std::string out;
  for (unsigned char c : WideToUtf8(name)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}
