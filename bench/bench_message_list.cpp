// The message list's Reload of a large folder through its load thread: the time until the
// first page is published and until the whole list is, beside a raw SQLite scan of the same
// columns; and the peak memory of a fresh process with 10,000 or 100,000 messages loaded.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/strings.h"
#include "app/store/store_text.h"
#include "bench/sms_inbox_fill.h"
#include "platform/sys/debug.h"
#include "platform/win/testing.h"

namespace {

constexpr int kRowsPerPage = 7;

// Set up as the benchmarks are, in a process of its own.
void SetUpProcess() {
  PlatformSetDebugSink([](const std::wstring&) {});
  RegisterStringResources(nullptr);
  SetStoreTextInstance(nullptr);
}

std::string PrepareStore(int nMessages) {
  struct TempRoot {
    std::string path;
    TempRoot() {
      SetUpProcess();
      char tmpl[] = "/tmp/morvane-bench-list-XXXXXX";
      path = mkdtemp(tmpl);
    }
    ~TempRoot() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static TempRoot temp;
  std::string path = temp.path + "/store-" + std::to_string(nMessages) + ".db";
  PlatformSetStorePath(path.c_str());
  if (std::filesystem::exists(path)) return path;
  FillSmsInbox(nMessages);
  return path;
}

LRESULT HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto* pList = reinterpret_cast<CMessageList*>(GetWindowLongPtrW(hWnd, GWL_USERDATA));
  if (pList != nullptr && uMsg >= WM_USER && pList->OnListMessage(uMsg, wParam, lParam)) return 0;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Handles the window's messages, sleeping for each, while the condition holds: the window's
// thread waits for the load as the inbox's does, rather than spinning beside it on a core
// the load may share.
template <class Condition>
void PumpWhile(Condition condition) {
  MSG msg;
  while (condition()) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return;
    DispatchMessageW(&msg);
  }
}

// A list on the headless screen with the SMS inbox opened once.
struct ListHost {
  HeadlessScreen screen{240, 400};
  HWND hWnd = nullptr;
  CMessageList list;
  double firstLoadFirstPageMs = 0;  // the first load of the process, account opening included
  ListHost() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &HostProc;
    wc.lpszClassName = L"BenchListHost";
    RegisterClassW(&wc);
    hWnd = CreateWindowW(L"BenchListHost", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr, nullptr,
                         nullptr, nullptr);
    SetWindowLongPtrW(hWnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&list));
    list.Touch().SetParentWindow(hWnd);
    list.Touch().SetListArea(RECT{0, 0, 240, kRowsPerPage * 47});
    list.Touch().SetRowHeight(47);
    list.SetList(TRUE);
    CInboxContext& context = GetInboxContext();
    context.accountRows.clear();
    list.LoadAccounts();
    context.strAccountName = L"SMS";
    list.FindCurrentAccount();
    list.SetAccountMode(FALSE);
    auto start = std::chrono::steady_clock::now();
    list.Reload(TRUE, FALSE);
    PumpWhile([&] { return list.RowCount() < kRowsPerPage && !list.IsIdle(); });
    firstLoadFirstPageMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    WaitIdle();
  }
  ~ListHost() { SetWindowLongPtrW(hWnd, GWL_USERDATA, 0); }
  void WaitIdle() {
    PumpWhile([&] { return !list.IsIdle(); });
    screen.PumpUntilIdle();
  }
};

// The same columns straight from SQLite, sorted the same way: what a reload is measured
// against. Answers the rows read.
int64_t RawScan(sqlite3* db) {
  const char* kSql =
      "SELECT id, flags, status, sender_name, sender_addr, subject, class, delivery_time,"
      " mod_time, sim_index FROM messages WHERE folder_id ="
      " (SELECT folder_id FROM messages LIMIT 1) ORDER BY delivery_time DESC";
  int64_t nRows = 0;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, kSql, -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < 10; ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    ++nRows;
  }
  sqlite3_finalize(stmt);
  return nRows;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_ListReload(benchmark::State& state) {
  int nMessages = static_cast<int>(state.range(0));
  std::string path = PrepareStore(nMessages);
  ListHost host;
  // A raw scan follows every reload, so that the two are compared under the same conditions
  // on a machine whose speed drifts from minute to minute.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<double> firstPages, wholes, raws;
  double firstPageMs = 0, wholeMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    host.list.Reload(FALSE, FALSE);
    PumpWhile([&] { return host.list.RowCount() < kRowsPerPage && !host.list.IsIdle(); });
    auto firstPage = std::chrono::steady_clock::now();
    PumpWhile([&] { return !host.list.IsIdle(); });
    auto whole = std::chrono::steady_clock::now();
    firstPages.push_back(std::chrono::duration<double, std::milli>(firstPage - start).count());
    firstPageMs += firstPages.back();
    wholeMs += std::chrono::duration<double, std::milli>(whole - start).count();
    state.SetIterationTime(std::chrono::duration<double>(whole - start).count());
    wholes.push_back(std::chrono::duration<double, std::milli>(whole - start).count());
    host.screen.PumpUntilIdle();
    if (host.list.RowCount() != nMessages) state.SkipWithError("not every row was loaded");
    auto rawStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RawScan(db));
    raws.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - rawStart)
            .count());
  }
  sqlite3_close(db);
  state.counters["whole_median_ms"] = Median(wholes);
  state.counters["raw_median_ms"] = Median(raws);
  if (Median(raws) > 0) state.counters["whole_vs_raw"] = Median(wholes) / Median(raws);
  state.counters["first_page_ms"] = firstPageMs / static_cast<double>(state.iterations());
  // The machine is shared: the median says more than the mean of a few runs. Every iteration
  // is a reload, which frees or reuses the rows of the one before.
  std::sort(firstPages.begin(), firstPages.end());
  if (!firstPages.empty()) {
    state.counters["first_page_median_ms"] = firstPages[firstPages.size() / 2];
    state.counters["first_page_worst_ms"] = firstPages.back();
  }
  state.counters["first_load_first_page_ms"] = host.firstLoadFirstPageMs;
  state.counters["whole_ms"] = wholeMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ListReload)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

void BM_RawScan(benchmark::State& state) {
  std::string path = PrepareStore(static_cast<int>(state.range(0)));
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  int64_t nRows = 0;
  for (auto _ : state) nRows += RawScan(db);
  sqlite3_close(db);
  state.SetItemsProcessed(nRows);
}
BENCHMARK(BM_RawScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// The child's part: loads the store's SMS inbox and prints its rows and its peak memory.
int PeakChild(const char* pszStore) {
  SetUpProcess();
  PlatformSetStorePath(pszStore);
  ListHost host;
  std::printf("%d %ld\n", host.list.RowCount(), StatusKb("VmHWM:"));
  return 0;
}

// Runs this program again to load the store in a fresh process; answers its rows and peak kB.
bool MeasureInFreshProcess(const std::string& path, int* pnRows, long* pnPeakKb) {
  std::string command = "/proc/" + std::to_string(getpid()) + "/exe --peak-child " + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  bool bRead = std::fscanf(pipe, "%d %ld", pnRows, pnPeakKb) == 2;
  return pclose(pipe) == 0 && bRead;
}

// Peak resident memory while a folder of each size is loaded, each in a fresh process (a peak
// taken after a larger load in the same process would only show that one), beside the same
// process on an empty folder: the difference over the messages is what each one costs.
void BM_PeakMemoryLoaded(benchmark::State& state) {
  int nMessages = static_cast<int>(state.range(0));
  std::string path = PrepareStore(nMessages);
  std::string empty = PrepareStore(0);
  int nRows = 0, nEmptyRows = 0;
  long nPeakKb = 0, nBaseKb = 0;
  for (auto _ : state) {
    if (!MeasureInFreshProcess(path, &nRows, &nPeakKb) ||
        !MeasureInFreshProcess(empty, &nEmptyRows, &nBaseKb)) {
      state.SkipWithError("the measuring process failed");
      return;
    }
  }
  if (nRows != nMessages) state.SkipWithError("not every row was loaded");
  state.counters["peak_rss_mb"] = static_cast<double>(nPeakKb) / 1024.0;
  state.counters["base_rss_mb"] = static_cast<double>(nBaseKb) / 1024.0;
  state.counters["bytes_per_message"] =
      static_cast<double>(nPeakKb - nBaseKb) * 1024.0 / static_cast<double>(nMessages);
  state.counters["rows"] = nRows;
}
BENCHMARK(BM_PeakMemoryLoaded)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
