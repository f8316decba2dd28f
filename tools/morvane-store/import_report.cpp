/*
 * Turns the counters of an import into its closing summary and exit status, and words the warnings
 * about single messages. The summary goes to standard output and the warnings to standard error,
 * so JSON read from standard output is not mixed with them.
 */
#include "tools/morvane-store/import_report.h"

#include <cstdio>

#include "platform/import/text_bound.h"
#include "tools/morvane-store/store_tool.h"
#include "tools/morvane-store/tool_common.h"

int ReportImport(const ImportSummary& summary, bool json) {
  if (json) {
    std::printf("{\"imported\": %lld, \"duplicates\": %lld, \"skipped\": %lld", summary.nImported,
                summary.nDuplicates, summary.nSkipped);
    // The key appears only when the count is not zero, so a reader of the JSON must treat it as
    // optional.
    if (summary.nMms) std::printf(", \"mms_skipped\": %lld", summary.nMms);
    std::printf(", \"folders\": {");
    bool first = true;
    for (const auto& folder : summary.byFolder) {
      std::printf("%s%s: %lld", first ? "" : ", ", JsonText(folder.first).c_str(), folder.second);
      first = false;
    }
    std::printf("}}\n");
  } else {
    std::printf("imported %lld, duplicates %lld, skipped %lld\n", summary.nImported,
                summary.nDuplicates, summary.nSkipped);
    if (summary.nMms) std::printf("multimedia messages passed over: %lld\n", summary.nMms);
    for (const auto& folder : summary.byFolder)
      std::printf("  %s\t%lld\n", PlainText(folder.first).c_str(), folder.second);
  }
  // One skipped message is enough for a failure status, although the others were imported.
  // Duplicates and passed-over multimedia messages do not change the status.
  return summary.nSkipped ? kExitFailure : kExitOk;
}

void ReportSkipped(const std::string& where, const std::string& why) {
  std::fprintf(stderr, "morvane-store: %s: %s; skipped\n", where.c_str(), why.c_str());
}

void ReportRepaired(const std::string& where, const std::vector<std::string>& repairs) {
  if (repairs.empty()) return;
  std::string what;
  // Joins the repairs on one line with "; " between them, so two repairs a and b read "a; b".
  for (const std::string& repair : repairs) what += (what.empty() ? "" : "; ") + repair;
  std::fprintf(stderr, "morvane-store: %s: warning: malformed, read with repairs: %s\n",
               where.c_str(), what.c_str());
}

void ReportCut(const std::string& where, const std::string& what) {
  // The shift by 20 turns bytes into units of 1048576 bytes, dropping any remainder.
  std::fprintf(stderr, "morvane-store: %s: warning: %s is longer than %zu MB, cut there\n",
               where.c_str(), what.c_str(), kMaxImportedTextBytes >> 20);
}
