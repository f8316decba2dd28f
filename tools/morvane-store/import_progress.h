// Progress of a long import on standard error: one line rewritten in place on a terminal,
// plain lines every few seconds otherwise; nothing for imports done within a second.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class CImportProgress {
 public:
  CImportProgress(bool quiet, std::FILE* out = stderr);
  // total: messages expected when known (0 when not); fraction below for byte-counted sources.
  void SetTotal(long long total) { m_nTotal = total; }
  // done: messages handled so far; fraction: of the input read, from 0 to 1, or -1.
  void Update(long long done, double fraction = -1);
  // Ends the updating line.
  void Finish();

 private:
  void Print(long long done, double fraction, bool last);

  bool m_bQuiet;
  std::FILE* m_pOut;
  bool m_bTerminal;
  long long m_nTotal = 0;
  long long m_nLastDone = 0;
  double m_fLastFraction = -1;
  bool m_bShown = false;
  std::chrono::steady_clock::time_point m_start, m_lastPrint;
};
