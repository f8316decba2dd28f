// main(): platform options, the backend, the optional input script, then the program's
// WinMain with the rest of the command line.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/backend/clock.h"
#include "platform/backend/deferred.h"
#include "platform/backend/headless.h"
#include "platform/backend/sdl.h"
#include "platform/entry/entry.h"
#include "platform/entry/options.h"
#include "platform/entry/recorder.h"
#include "platform/entry/script_runner.h"
#include "platform/mail/mail_service.h"
#include "platform/mapi/store_db.h"
#include "platform/sys/ipc.h"
#include "platform/sys/options.h"
#include "platform/sys/paths.h"
#include "platform/win/automation.h"

namespace {

// The window system reaches other processes' windows through weak references; naming the
// hooks here makes every program started by this entry link them in.
__attribute__((used))
const void* const kRemoteHooks[] = {reinterpret_cast<const void*>(&RemoteFindWindow),
                                    reinterpret_cast<const void*>(&IsRemoteWindow),
                                    reinterpret_cast<const void*>(&RemoteSendMessage),
                                    reinterpret_cast<const void*>(&RemotePostMessage),
                                    reinterpret_cast<const void*>(&RemoteSetForegroundWindow)};

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t u = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) u = (u << 6) | (text[i + k] & 0x3F);
    out += wchar_t(u);
    i += extra + 1;
  }
  return out;
}

bool LoadScript(const std::string& path, std::vector<ScriptCommand>* commands) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fprintf(stderr, "morvane: the script %s is a folder\n", path.c_str());
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "morvane: cannot read the script %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!ParseScript(text.str(), commands, &error)) {
    fprintf(stderr, "%s:%s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// A log named on the command line must be writable from the start: its lines would be lost.
bool LogWritable(const std::string& path) {
  if (path.empty() || path == "-") return true;
  FILE* file = fopen(path.c_str(), "a");
  if (file == nullptr) {
    fprintf(stderr, "morvane: cannot write the log %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  fclose(file);
  return true;
}

// The window opens when the program makes its first window, after its instance check: a start
// that hands its request over opens none, even without a display. No display, or one that
// does not answer, is told then, and no window is made.
std::unique_ptr<Backend> MakeBackend(const EntryOptions& o, DeferredBackend** deferred) {
  if (o.headless) return std::make_unique<HeadlessBackend>(o.width, o.height, o.script.empty());
  const char* display = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  bool anyDisplay = (display && *display) || (wayland && *wayland);
  std::string where;
  if (display && *display) where = std::string("DISPLAY ") + display;
  if (wayland && *wayland)
    where += (where.empty() ? "WAYLAND_DISPLAY " : " or WAYLAND_DISPLAY ") + std::string(wayland);
  int zoom = o.zoom;
  auto backend = std::make_unique<DeferredBackend>(
      o.width, o.height,
      [zoom, anyDisplay](int width, int height, std::string* error) {
        return anyDisplay ? CreateSdlBackend(width, height, zoom, error) : nullptr;
      },
      [where, anyDisplay](const std::string& error) {
        if (!anyDisplay) {
          fprintf(stderr, "morvane: no display found; run with --headless for a virtual screen\n");
          return;
        }
        fprintf(stderr,
                "morvane: cannot open a window on %s (%s); run with --headless for a virtual "
                "screen\n",
                where.c_str(), error.c_str());
      });
  *deferred = backend.get();
  return backend;
}

// A start with work of its own (a script, a screenshot) that found the program running for
// this user: the running one got the request, this one did nothing of its own, and says why.
void TellHandedOver(const EntryOptions& o) {
  fprintf(stderr,
          "morvane: the program already runs for this user (its instance holds %s), so this "
          "start handed its request over to it and ends without running %s; a separate "
          "instance needs a runtime folder of its own (XDG_RUNTIME_DIR)\n",
          PlatformRuntimeDir().c_str(),
          !o.script.empty() ? "its script" : "to take its screenshot");
}

// The window system's backend goes after everything else of the program, but only when the
// program ended by returning from main: when the X server dies, Xlib ends the program with
// exit() from inside a call, and tearing SDL down then would spin on the dead connection.
bool g_bMainReturned = false;
void ReleaseBackendAtExit() {
  if (g_bMainReturned) SetBackend(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(ReleaseBackendAtExit);
  EntryOptions o;
  std::string error;
  if (!ParseEntryOptions(argc, argv, &o, &error)) {
    fprintf(stderr, "morvane: %s\n%s", error.c_str(), EntryUsage());
    return 2;
  }
  if (o.help) {
    fputs(EntryUsage(), stdout);
    return 0;
  }
  if (o.version) {
    fputs(EntryVersion(), stdout);
    return 0;
  }
  std::unique_ptr<ScriptRunner> runner;
  if (o.script == "-") {
    runner = std::make_unique<ScriptRunner>();
  } else if (!o.script.empty()) {
    std::vector<ScriptCommand> commands;
    if (!LoadScript(o.script, &commands)) return 2;
    runner = std::make_unique<ScriptRunner>(std::move(commands));
  }
  GetPlatformOptions().storePath = o.store;
  GetPlatformOptions().logPath = o.log;
  if (!LogWritable(o.log)) return 2;
  CSessionRecorder recorder;
  if (!o.record.empty() && !recorder.Open(o.record, o.width, o.height, &error)) {
    fprintf(stderr, "morvane: %s\n", error.c_str());
    return 2;
  }
  DeferredBackend* deferred = nullptr;
  std::unique_ptr<Backend> backend = MakeBackend(o, &deferred);
  auto noWindow = [deferred] { return deferred != nullptr && deferred->OpenFailed(); };
  Backend* raw = backend.get();
  PlatformAttachBackend(std::move(backend));
  // The screen is saved when it is asked to close (window closed, end of the script) and,
  // if that never happened, as last composed when the program ends by itself.
  std::string screenshot = o.screenshot;
  // A file that cannot be written is reported once and makes the exit code 4.
  bool saved = false, failed = false;
  auto saveScreenshot = [&screenshot, &saved, &failed, &noWindow](bool compose) {
    if (screenshot.empty() || failed || noWindow()) return;
    if (compose) PlatformComposeScreen();
    if (PlatformSaveScreenPng(screenshot.c_str())) {
      saved = true;
    } else {
      failed = true;
      fprintf(stderr, "morvane: cannot write %s\n", screenshot.c_str());
    }
  };
  PlatformSetCloseHook([&saveScreenshot] { saveScreenshot(true); });
  if (!o.record.empty()) {
    PlatformSetInputHook(
        [&recorder](const InputEvent& event) { recorder.Input(event, PlatformClockNowMs()); });
    if (runner)
      runner->SetShotHook(
          [&recorder](const std::string& file) { recorder.Shot(file, PlatformClockNowMs()); });
  }
  if (runner) runner->Start(raw, o.headless);

  std::wstring commandLine = FromUtf8(o.commandLine);
  // New mail of the accounts with servers comes while the inbox runs. A store not made yet
  // has none, and is not made here.
  struct stat storeFile;
  std::string storePath = ResolveStorePath();
  if (stat(storePath.c_str(), &storeFile) == 0) MailServiceStartPush(storePath);
  int code = WinMain(HINSTANCE(uintptr_t(0x400000)), nullptr, &commandLine[0], 1);
  MailServiceStopPush();

  if (runner) {
    runner->Stop();
    if (runner->ExitOverride() >= 0) code = runner->ExitOverride();
  }
  if (PlatformBroughtAnotherProcessToFront() && (runner || !screenshot.empty())) TellHandedOver(o);
  PlatformSetCloseHook(nullptr);
  PlatformSetInputHook(nullptr);
  recorder.Close();
  if (!saved) saveScreenshot(false);
  if (failed) code = kExitNoScreenshot;
  if (noWindow()) code = 2;
  PlatformReleaseScreen();
  g_bMainReturned = true;
  return code;
}
