/*
 * Decides when a progress line is due and writes it, with the clock and the kind of output fixed
 * at construction. Each Update records the latest count and fraction even when nothing is printed,
 * and Finish uses them for a closing line. Once a first line has appeared, later ones are spaced
 * by the interval for a terminal or a log.
 */
#include "tools/morvane-store/import_progress.h"

#include <unistd.h>

namespace {
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kTerminalEvery = std::chrono::milliseconds(200);
constexpr auto kLogEvery = std::chrono::seconds(5);
}  // namespace

CImportProgress::CImportProgress(bool quiet, std::FILE* out)
    : CImportProgress(quiet, out, isatty(fileno(out)) == 1, [] { return Clock::now(); }) {}

CImportProgress::CImportProgress(bool quiet, std::FILE* out, bool terminal,
                                 std::function<Clock::time_point()> now)
    : m_bQuiet(quiet), m_pOut(out), m_bTerminal(terminal), m_now(std::move(now)) {
  m_start = m_lastPrint = m_now();
}

void CImportProgress::Update(long long done, double fraction) {
  m_nLastDone = done;
  m_fLastFraction = fraction;
  if (m_bQuiet) return;
  Clock::time_point now = m_now();
  if (now - m_start < kQuietStart) return;
  // The first line is exempt from the interval. In a log it can come after 1 second, and the next
  // one not before 5 seconds after it.
  if (now - m_lastPrint < (m_bTerminal ? kTerminalEvery : kLogEvery) && m_bShown) return;
  m_lastPrint = now;
  Print(done, fraction, false);
}

void CImportProgress::Finish() {
  // A terminal line still needs its newline, while a log is left alone if its last line already
  // gave the final count.
  if (m_bQuiet || !m_bShown || (!m_bTerminal && m_nLastPrinted == m_nLastDone)) return;
  Print(m_nLastDone, m_nTotal > 0 || m_fLastFraction >= 0 ? 1.0 : -1, true);
}

void CImportProgress::Print(long long done, double fraction, bool last) {
  double seconds = std::chrono::duration<double>(m_now() - m_start).count();
  long long rate = seconds > 0 ? static_cast<long long>(done / seconds) : 0;
  std::string line = m_strVerb + " " + std::to_string(done);
  if (m_nTotal > 0) {
    line += " of " + std::to_string(m_nTotal) + " messages";
    fraction = static_cast<double>(done) / static_cast<double>(m_nTotal);
  } else {
    line += " messages";
  }
  // A negative fraction means unknown and prints no percentage. Adding 0.5 rounds to the nearest:
  // 50 of 400 is 12.5, printed as 13%.
  if (fraction >= 0) line += " (" + std::to_string(static_cast<int>(fraction * 100 + 0.5)) + "%)";
  line += ", " + std::to_string(rate) + " per second";
  if (m_bTerminal)
    std::fprintf(m_pOut, "\r%s\033[K%s", line.c_str(), last ? "\n" : "");
  else
    std::fprintf(m_pOut, "%s\n", line.c_str());
  std::fflush(m_pOut);
  m_bShown = true;
  m_nLastPrinted = done;
}
