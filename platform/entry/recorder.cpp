#include "platform/entry/recorder.h"

#include "platform/entry/script.h"
#include "platform/sys/sync.h"
#include "platform/sys/text.h"

namespace {

// A character `type` can carry: the line keeps blanks inside only, and '#' starts a comment.
bool TypesAsText(int codePoint) {
  return codePoint > 0x20 && codePoint != '#' && codePoint != 0x7F;
}

}  // namespace

CSessionRecorder::~CSessionRecorder() {
  Close();
}

bool CSessionRecorder::Open(const std::string& path, int width, int height, std::string* error) {
  Close();
  m_pFile = std::fopen(path.c_str(), "w");
  if (!m_pFile) {
    *error = "cannot write the recording " + path;
    return false;
  }
  std::fprintf(m_pFile,
               "# Recorded by morvane --record on a %dx%d screen; play it back with\n"
               "#   morvane --screen %dx%d --script FILE\n",
               width, height, width, height);
  std::fflush(m_pFile);
  m_nLastMs = 0;
  m_nThreadsStarted = PlatformStartedThreadCount();
  m_bEnded = false;
  return true;
}

std::string CSessionRecorder::LineOf(const InputEvent& e) {
  std::string at = " " + std::to_string(e.x) + " " + std::to_string(e.y);
  switch (e.kind) {
    case InputEvent::PenDown:
      return "down" + at;
    case InputEvent::PenMove:
      return "move" + at;
    case InputEvent::PenUp:
      return "up" + at;
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
      std::string name = KeyNameOf(e.key);
      if (name.empty()) return std::string();
      if (e.kind == InputEvent::KeyUp) return "keyup " + name;
      return "keydown " + name + (e.textFollows ? " typed" : "");
    }
    case InputEvent::Char:
      if (TypesAsText(e.key)) return "type " + WideToUtf8(std::wstring(1, wchar_t(e.key)));
      return "char " + std::to_string(e.key);
    case InputEvent::Rotate:
      return "rotate";
    case InputEvent::Close:
      return "quit";
    case InputEvent::Call:
      return std::string();
  }
  return std::string();
}

void CSessionRecorder::Input(const InputEvent& event, uint64_t nowMs) {
  std::string line = LineOf(event);
  if (line.empty()) return;
  Write(line, nowMs);
  if (event.kind == InputEvent::Close) m_bEnded = true;
}

void CSessionRecorder::Shot(const std::string& file, uint64_t nowMs) {
  Write("shot " + file, nowMs);
}

void CSessionRecorder::Write(const std::string& line, uint64_t nowMs) {
  if (!m_pFile || m_bEnded) return;
  // A script's numbers stop at a day and more: a longer gap takes several lines.
  const uint64_t kLongestPause = 86400000;
  for (uint64_t gap = nowMs > m_nLastMs ? nowMs - m_nLastMs : 0; gap > 0;) {
    uint64_t part = gap < kLongestPause ? gap : kLongestPause;
    std::fprintf(m_pFile, "pause %llu\n", static_cast<unsigned long long>(part));
    gap -= part;
  }
  // A worker thread (a folder's load) that ran since the line before did its work before this
  // line came; a pause, even of no time, makes the playback wait for it here.
  long long started = PlatformStartedThreadCount();
  bool threadsRan = started != m_nThreadsStarted || PlatformRunningThreadCount() > 0;
  m_nThreadsStarted = started;
  if (nowMs <= m_nLastMs && threadsRan) std::fprintf(m_pFile, "pause 0\n");
  if (nowMs > m_nLastMs) m_nLastMs = nowMs;
  std::fprintf(m_pFile, "%s\n", line.c_str());
  std::fflush(m_pFile);
}

void CSessionRecorder::Close() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}
