// Reading a folder the way the message list's load thread does: open the account's store
// and inbox, sort the contents by delivery time, then open every message with its row
// texts and read its flags and SIM index. Beside it, listing the accounts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/list/account_rows.h"
#include "app/resources/strings.h"
#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "app/store/store_text.h"
#include "bench/sms_inbox_fill.h"
#include "platform/sys/debug.h"

namespace {

// One store database per folder size, made once and kept for the run.
std::string PrepareStore(int nMessages) {
  // Removed when the run ends.
  struct TempRoot {
    std::string path;
    TempRoot() {
      PlatformSetDebugSink([](const std::wstring&) {});  // the lines of every logout
      char tmpl[] = "/tmp/morvane-bench-store-XXXXXX";
      path = mkdtemp(tmpl);
    }
    ~TempRoot() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static TempRoot temp;
  const std::string& root = temp.path;
  std::string path = root + "/store-" + std::to_string(nMessages) + ".db";
  PlatformSetStorePath(path.c_str());
  if (std::filesystem::exists(path)) return path;
  FillSmsInbox(nMessages);
  return path;
}

void BM_LoadFolder(benchmark::State& state) {
  PrepareStore(static_cast<int>(state.range(0)));
  int64_t nRows = 0;
  for (auto _ : state) {
    CMAPIEX mapi;
    mapi.Logon();
    mapi.OpenStore(L"SMS");
    mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
    mapi.GetContentsTable();
    mapi.SortContents(TABLE_SORT_DESCEND, PR_MESSAGE_DELIVERY_TIME);
    CMapiMessage message;
    while (mapi.NextMessage(message, false)) {
      benchmark::DoNotOptimize(message.GetMessageFlags());
      benchmark::DoNotOptimize(message.GetSimIndex());
      ++nRows;
    }
  }
  state.SetItemsProcessed(nRows);
}
BENCHMARK(BM_LoadFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first screenful: what the list publishes before the rest arrives.
void BM_FirstScreenful(benchmark::State& state) {
  PrepareStore(10000);
  for (auto _ : state) {
    CMAPIEX mapi;
    mapi.Logon();
    mapi.OpenStore(L"SMS");
    mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
    mapi.GetContentsTable();
    mapi.SortContents(TABLE_SORT_DESCEND, PR_MESSAGE_DELIVERY_TIME);
    CMapiMessage message;
    for (int i = 0; i < 7 && mapi.NextMessage(message, false); ++i)
      benchmark::DoNotOptimize(message.GetMessageFlags());
  }
}
BENCHMARK(BM_FirstScreenful)->Unit(benchmark::kMillisecond);

void BM_EnumerateAccounts(benchmark::State& state) {
  PrepareStore(1000);
  RegisterStringResources(nullptr);
  SetStoreTextInstance(nullptr);
  for (auto _ : state) {
    CMAPIEX mapi;
    mapi.Logon();
    std::vector<MessageItem> accounts;
    benchmark::DoNotOptimize(EnumerateAccounts(mapi, accounts));
  }
}
BENCHMARK(BM_EnumerateAccounts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
