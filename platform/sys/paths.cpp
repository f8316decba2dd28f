#include "platform/sys/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/sys/debug.h"
#include "platform/sys/text.h"

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Why the folder cannot hold this user's instance files, or empty when it can: it must be a
// real directory of ours that nobody else can enter (a folder of ours open to others is
// closed to them).
std::string WhyNotPrivate(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return path + " cannot be made";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != getuid())
    return path + " belongs to user " + std::to_string(static_cast<unsigned long>(st.st_uid));
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
    return path + " is open to other users and cannot be closed to them";
  return "";
}

// Why a folder that holds the instance folder lets others replace it, or empty: only its
// owner (this user or the superuser) may change it, or it is sticky like /tmp.
std::string WhyNotSafeParent(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != getuid() && st.st_uid != 0)
    return path + " belongs to user " + std::to_string(static_cast<unsigned long>(st.st_uid));
  if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0)
    return path + " can be changed by other users";
  return "";
}

// Said once per process and reason: the program may look for the folder many times.
void TellOnce(const std::string& text) {
  static std::mutex lock;
  static std::string told;
  std::lock_guard<std::mutex> hold(lock);
  if (text == told) return;
  told = text;
  std::wstring line = Utf8ToWide(text);
  PlatformTellUser(line.c_str());
}

// dir made below base (0700), or the reason it cannot serve.
std::string MakePrivateIn(const std::string& base, const std::string& dir) {
  std::string why = WhyNotSafeParent(base);
  if (!why.empty()) return why;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + " cannot be made";
  return WhyNotPrivate(dir);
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

std::string PlatformStateDir() {
  return UserDir("XDG_STATE_HOME", "/.local/state");
}

std::string PlatformRuntimeDir() {
  std::string base = EnvOrEmpty("XDG_RUNTIME_DIR");
  if (!base.empty() && base[0] == '/') {
    if (!MakeDirectories(base, 0700)) {
      TellOnce("Runtime folder: " + base + " ($XDG_RUNTIME_DIR) cannot be made");
      return "";
    }
    std::string dir = base + "/morvane";
    std::string why = MakePrivateIn(base, dir);
    if (why.empty()) return dir;
    TellOnce("Runtime folder: refused, " + why + " ($XDG_RUNTIME_DIR)");
    return "";
  }
  std::string tmp = EnvOrEmpty("TMPDIR");
  if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
  std::string dir = tmp + "/morvane-" + std::to_string(static_cast<unsigned long>(getuid()));
  std::string why = MakePrivateIn(tmp, dir);
  if (why.empty()) return dir;
  // Another user may have taken the name first: the user's own cache folder serves instead.
  std::string cache = UserDir("XDG_CACHE_HOME", "/.cache");
  if (!cache.empty() && MakeDirectories(cache, 0700)) {
    std::string fallback = cache + "/run";
    if (MakePrivateIn(cache, fallback).empty()) {
      TellOnce("Runtime folder: " + why + "; using " + fallback + " instead");
      return fallback;
    }
  }
  TellOnce("Runtime folder: refused, " + why + "; set XDG_RUNTIME_DIR to a folder of your own");
  return "";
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
