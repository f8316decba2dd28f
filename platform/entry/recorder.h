// --record FILE: what the screen's input did, written as an input script that --script plays
// back to the same screens. Every event the screen takes is written, from the window or from a
// script alike, each after a `pause` for the time since the one before (the backend's clock:
// virtual under --headless, real in a window); a script's shots are written where they were
// taken. Where a worker thread (a folder's load) ran between two lines, the pause before the
// second makes the playback wait for its work there. The file is written line by line, so a
// session cut short keeps what it did.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/backend/backend.h"

class CSessionRecorder {
 public:
  CSessionRecorder() = default;
  ~CSessionRecorder();
  CSessionRecorder(const CSessionRecorder&) = delete;
  CSessionRecorder& operator=(const CSessionRecorder&) = delete;

  // Makes the file and writes its heading (how to play it back); false with a reason.
  bool Open(const std::string& path, int width, int height, std::string* error);
  // An input event taken at nowMs of the backend's clock (automation calls are no input).
  void Input(const InputEvent& event, uint64_t nowMs);
  // A screenshot a script took.
  void Shot(const std::string& file, uint64_t nowMs);
  void Close();

  // The script line of an event, empty for one a script cannot say (an unnamed key).
  static std::string LineOf(const InputEvent& event);

 private:
  void Write(const std::string& line, uint64_t nowMs);

  std::FILE* m_pFile = nullptr;
  uint64_t m_nLastMs = 0;
  long long m_nThreadsStarted = 0;  // worker threads started before the last line
  bool m_bEnded = false;            // the screen was closed: nothing after it is played
};
