// Progress of a long import (or export) on standard error: one line rewritten in place on a
// terminal, plain lines every few seconds otherwise; nothing for imports done within a second.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

class CImportProgress {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CImportProgress(bool quiet, std::FILE* out = stderr);
  // With the terminal question answered and the clock given, for tests.
  CImportProgress(bool quiet, std::FILE* out, bool terminal,
                  std::function<Clock::time_point()> now);
  // total: messages expected when known (0 when not); fraction below for byte-counted sources.
  void SetTotal(long long total) { m_nTotal = total; }
  // What the line says is done: "imported" unless an export says "exported".
  void SetVerb(const std::string& verb) { m_strVerb = verb; }
  // done: messages handled so far; fraction: of the input read, from 0 to 1, or -1.
  void Update(long long done, double fraction = -1);
  // Ends the updating line.
  void Finish();

 private:
  void Print(long long done, double fraction, bool last);

  bool m_bQuiet;
  std::FILE* m_pOut;
  bool m_bTerminal;
  std::function<Clock::time_point()> m_now;
  std::string m_strVerb = "imported";
  long long m_nTotal = 0;
  long long m_nLastDone = 0;
  long long m_nLastPrinted = -1;
  double m_fLastFraction = -1;
  bool m_bShown = false;
  Clock::time_point m_start, m_lastPrint;
};
