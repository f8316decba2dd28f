// Runs an input script against the installed backend. Under the headless backend the
// script drives the virtual clock from the UI thread's idle moments (`wait MS` steps the
// clock 1 ms at a time, so timers fire exactly); under SDL a thread feeds the commands in
// real time. At the end of the script (or `quit`) the screen is asked to close.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/entry/script.h"

// The exit code when a screenshot (a script's `shot`, --screenshot) cannot be written.
const int kExitNoScreenshot = 4;

class Backend;
struct ScriptSource;

class ScriptRunner {
 public:
  // A whole script, already parsed.
  explicit ScriptRunner(std::vector<ScriptCommand> commands);
  // Lines from standard input, run as they arrive; a bad line ends the program (exit 2).
  ScriptRunner();
  ~ScriptRunner();

  void Start(Backend* backend, bool headless);
  // Waits for the feeding thread (SDL) after the program's loop has ended.
  void Stop();
  // Called on the UI thread with each shot the script saved (before Start).
  void SetShotHook(std::function<void(const std::string&)> hook);
  // 2 after a bad line from standard input, else -1.
  int ExitOverride() const;

  struct Feeder;  // headless or real time

 private:
  std::shared_ptr<ScriptSource> mSource;
  std::unique_ptr<Feeder> mFeeder;
};
