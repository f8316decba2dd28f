// Exporting with morvane-store: an mbox, a Maildir and an SMS backup of 10,000 and of 100,000
// messages, each run's peak resident memory (which should not grow with the account) and its
// messages per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/tool_process.h"

namespace {

std::string TempDir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/morvane-bench-export-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

std::string ToolPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/')) + "/morvane-store";
}

// Runs the tool quietly; its exit status and peak resident memory in KiB.
int RunTool(const std::vector<std::string>& args, long* maxRssKb = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    ExecTool(ToolPath(), args);
  }
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  if (maxRssKb) *maxRssKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A store of count mails in Work's Inbox and count texts in the SMS Inbox, made once.
std::string FilledStore(int count) {
  std::string store = TempDir() + "/store-" + std::to_string(count) + ".db";
  if (access(store.c_str(), R_OK) == 0) return store;
  RunTool({"--store", store, "add-account", "Work", "--email", "me@example.com"});
  RunTool({"--store", store, "bulk-deliver", "Work", "Inbox", std::to_string(count)});
  RunTool({"--store", store, "bulk-deliver", "SMS", "Inbox", std::to_string(count)});
  return store;
}

enum Format { kMbox, kMaildir, kSmsBackup };

void BM_ExportPeakMemory(benchmark::State& state, Format format) {
  int count = static_cast<int>(state.range(0));
  std::string store = FilledStore(count);
  long maxRss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = TempDir() + "/out";
    std::system(("rm -rf '" + out + "' '" + out + ".xml' '" + out + ".mbox'").c_str());
    state.ResumeTiming();
    std::vector<std::string> args = {"--store", store, "--quiet"};
    if (format == kMbox) args.insert(args.end(), {"export", "Work", out + ".mbox"});
    if (format == kMaildir) args.insert(args.end(), {"export", "Work", out + "/"});
    if (format == kSmsBackup) args.insert(args.end(), {"export-sms", out + ".xml"});
    if (RunTool(args, &maxRss) != 0) state.SkipWithError("the export failed");
  }
  state.counters["peak_rss_MB"] = static_cast<double>(maxRss) / 1024.0;
  state.counters["messages_per_s"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_ExportPeakMemory, mbox, kMbox)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportPeakMemory, maildir, kMaildir)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportPeakMemory, sms_backup, kSmsBackup)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The stores and exports are large: they go with the run.
  std::string cleanup = "rm -rf '" + TempDir() + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
