/*
 * Sends each debug line to one place: the sink if one is set, else standard error, the file named
 * by the log option, or the default log in the state folder. The public functions hold one lock
 * from start to end, so lines from several threads do not mix and the helpers need no locking. The
 * destination is chosen afresh for each line, and a log file is open only while that line is
 * written.
 */
#include "platform/sys/debug.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/sys/options.h"
#include "platform/sys/paths.h"
#include "platform/sys/text.h"

namespace {

std::mutex& DebugLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(const std::wstring&)>& DebugSink() {
  static std::function<void(const std::wstring&)> sink;
  return sink;
}

// The option wins over the environment: with a log file named there, MORVANE_DEBUG=1 has no
// effect.
bool DebugToStandardError() {
  const std::string& option = GetPlatformOptions().logPath;
  if (!option.empty()) return option == "-";
  const char* debug = std::getenv("MORVANE_DEBUG");
  return debug != nullptr && std::strcmp(debug, "1") == 0;
}

void WriteToStandardError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The default log stays within its bound: a line that would pass it moves the file to
// debug.log.1 (the one before goes) and begins a new one.
FILE* OpenDefaultLog(const std::string& path, size_t lineBytes) {
  struct stat st;
  // With the limit at 1048576, a file of 1048500 bytes and a line of 100 would reach 1048600, so
  // the file moves first. An empty file stays, or it would replace the older log with nothing.
  if (stat(path.c_str(), &st) == 0 && st.st_size > 0 &&
      st.st_size + static_cast<off_t>(lineBytes) > DEBUG_LOG_LIMIT_BYTES)
    std::rename(path.c_str(), (path + ".1").c_str());
  FILE* file = std::fopen(path.c_str(), "a");
  // The folder is made only after a failed open, as on a first run without it.
  if (file == nullptr && MakeDirectories(path.substr(0, path.rfind('/')), 0700))
    file = std::fopen(path.c_str(), "a");
  return file;
}

// Answers false when the line could not be written where the debug output goes.
bool WriteLine(const std::string& line) {
  if (DebugToStandardError()) {
    WriteToStandardError(line);
    return true;
  }
  const std::string& option = GetPlatformOptions().logPath;
  FILE* file = nullptr;
  if (!option.empty()) {
    file = std::fopen(option.c_str(), "a");
  } else {
    std::string dir = PlatformStateDir();
    if (!dir.empty()) file = OpenDefaultLog(dir + "/" DEBUG_LOG_FILE_NAME, line.size());
  }
  if (file == nullptr) return false;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
  return true;
}

// The caller holds DebugLock: the mutex is not recursive, so OutputDebugStringW cannot use the
// public form.
std::string PlatformDebugOutputPathLocked() {
  if (DebugToStandardError()) return "-";
  const std::string& option = GetPlatformOptions().logPath;
  if (!option.empty()) return option;
  std::string dir = PlatformStateDir();
  return dir.empty() ? std::string("the state folder (no home folder)")
                     : dir + "/" DEBUG_LOG_FILE_NAME;
}

std::string LineOf(LPCWSTR text) {
  std::string line = WideToUtf8(text != nullptr ? text : L"");
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  std::lock_guard<std::mutex> hold(DebugLock());
  if (DebugSink()) {
    // The sink runs under the lock, so it must not call back into these functions.
    DebugSink()(text != nullptr ? text : L"");
    return;
  }
  std::string line = LineOf(text);
  if (WriteLine(line)) return;
  // A log named on the command line that went away mid-run: its lines still reach someone.
  if (!GetPlatformOptions().logPath.empty()) {
    WriteToStandardError(line);
    return;
  }
  // Guarded by the lock; the failure is reported once per process, not for every lost line.
  static bool told = false;
  if (told) return;
  told = true;
  WriteToStandardError("Debug output: cannot write " + PlatformDebugOutputPathLocked() +
                       "; its lines are left out\n");
}

void PlatformTellUser(LPCWSTR text) {
  std::lock_guard<std::mutex> hold(DebugLock());
  if (DebugSink()) {
    DebugSink()(text != nullptr ? text : L"");
    return;
  }
  std::string line = LineOf(text);
  // When standard error already is the debug output, writing here too would show the line twice.
  if (!DebugToStandardError()) WriteLine(line);
  WriteToStandardError(line);
}

std::string PlatformDebugOutputPath() {
  std::lock_guard<std::mutex> hold(DebugLock());
  return PlatformDebugOutputPathLocked();
}

void PlatformSetDebugSink(std::function<void(const std::wstring&)> sink) {
  std::lock_guard<std::mutex> hold(DebugLock());
  DebugSink() = std::move(sink);
}
