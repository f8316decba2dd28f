// Reading a folder the way the message list's load thread does: open the account's store
// and inbox, sort the contents by delivery time, then open every message with its row
// texts and read its flags and SIM index. Beside it, listing the accounts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/resources/strings.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "app/store/store_text.h"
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
  CMAPIEX mapi;
  mapi.Logon();
  mapi.OpenStore(L"SMS");
  CMapiFolder* pInbox = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  for (int i = 0; i < nMessages; ++i) {
    IMessage* pMessage = nullptr;
    if (pInbox == nullptr || FAILED(pInbox->GetFolder()->CreateMessage(nullptr, 0, &pMessage)))
      break;
    std::wstring subject = L"Message number " + std::to_wstring(i) + L" with some text";
    std::wstring sender = L"Sender " + std::to_wstring(i % 97);
    SPropValue values[6] = {};
    values[0].ulPropTag = PR_MESSAGE_CLASS_W;
    values[0].Value.lpszW = const_cast<LPWSTR>(L"IPM.SMStext");
    values[1].ulPropTag = PR_SUBJECT_W;
    values[1].Value.lpszW = const_cast<LPWSTR>(subject.c_str());
    values[2].ulPropTag = PR_SENDER_NAME_W;
    values[2].Value.lpszW = const_cast<LPWSTR>(sender.c_str());
    values[3].ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
    values[3].Value.lpszW = const_cast<LPWSTR>(L"+8613800000000");
    values[4].ulPropTag = PR_MESSAGE_FLAGS;
    values[4].Value.ul = (i % 3 == 0) ? 0 : MSGFLAG_READ;
    values[5].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    values[5].Value.ft.dwHighDateTime = 0x01C93300u + static_cast<DWORD>(i);
    pMessage->SetProps(6, values, nullptr);
    pMessage->SaveChanges(0);
    pMessage->Release();
  }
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
    benchmark::DoNotOptimize(mapi.EnumerateAccounts(accounts));
  }
}
BENCHMARK(BM_EnumerateAccounts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
