// What every import tells at its end: the summary on standard output (plain or JSON) and
// the exit status.
#pragma once

#include <string>
#include <vector>

#include "tools/morvane-store/import_writer.h"

// 0 when everything was taken in, 1 when some messages were skipped.
int ReportImport(const ImportSummary& summary, bool json);
// A message passed over, with where it is, on standard error.
void ReportSkipped(const std::string& where, const std::string& why);
// A message taken in although it is malformed, with what its reading repaired (a warning).
void ReportRepaired(const std::string& where, const std::vector<std::string>& repairs);
// A message taken in with a text cut at the import's bound (a warning).
void ReportCut(const std::string& where, const std::string& what);
