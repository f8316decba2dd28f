/*
 * Sends each debug text to the installed sink, or else to the log file, or else to standard error.
 * One lock covers choosing the destination and writing, so lines from different threads don't
 * interleave.
 */
#include "platform/sys/debug.h"

#include <cstdio>
#include <mutex>

#include "platform/sys/options.h"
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

void WriteLine(const std::string& line) {
  const std::string& path = GetPlatformOptions().logPath;
  if (!path.empty()) {
    // Opened and closed for each line; if the open fails, the line goes to standard error.
    if (FILE* file = std::fopen(path.c_str(), "a")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
      return;
    }
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  std::wstring wide = text != nullptr ? text : L"";
  std::lock_guard<std::mutex> hold(DebugLock());
  if (DebugSink()) {
    // Runs under the lock, so a sink must not call OutputDebugStringW itself.
    DebugSink()(wide);
    return;
  }
  std::string line = WideToUtf8(wide);
  if (line.empty() || line.back() != '\n') line += '\n';
  WriteLine(line);
}

void PlatformSetDebugSink(std::function<void(const std::wstring&)> sink) {
  std::lock_guard<std::mutex> hold(DebugLock());
  DebugSink() = std::move(sink);
}
