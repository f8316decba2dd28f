// The store's speed beside bare SQLite, in one run: the first page of a sorted folder, a
// whole folder read the way the inbox's load thread reads it (CMAPIEX::NextMessage opening
// each message), the raw scan of the same columns, and delivering messages against a raw
// insert of the same rows into the same tables with the same settings, and the store's file
// beside a bare table of the same rows.
//   bench_store_speed --benchmark_filter=...   (folders of 1,000, 10,000 and 100,000)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/store/mapi_folder.h"
#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "platform/sys/debug.h"

namespace {

const ULONG kSortKeys[] = {PR_MESSAGE_CLASS_W, PR_SENDER_NAME_W, PR_MESSAGE_DELIVERY_TIME,
                           PR_SUBJECT_W};
const char* const kSortColumns[] = {"class", "sender_name", "delivery_time", "subject"};
const int64_t kBaseTime = 133000000000000000LL;

// Removed when the run ends.
struct TempRoot {
  std::string path;
  TempRoot() {
    PlatformSetDebugSink([](const std::wstring&) {});  // the lines of every logout
    char pattern[] = "/tmp/morvane-bench-speed-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
TempRoot& Temp() {
  static TempRoot temp;
  return temp;
}

// A text message as the phone files them: few senders, many equal classes, times that tie.
std::vector<PropVal> SampleMessage(int i, int size) {
  static const char* kClasses[] = {"IPM.SMStext", "IPM.Note", "IPM.MMS", "IPM.SMStext.SIM"};
  return {PropVal::Text(PR_SENDER_NAME_W, "Sender " + std::to_string((i * 7919) % 997)),
          PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, "+1555" + std::to_string(i)),
          PropVal::Text(PR_SUBJECT_W, "Subject " + std::to_string((i * 104729) % 10007) +
                                          " with the text of a short message"),
          PropVal::Text(PR_MESSAGE_CLASS_W, kClasses[i % 4]),
          PropVal::Long(PR_MESSAGE_DELIVERY_TIME, kBaseTime + ((i * 31) % size) * 10000000LL),
          PropVal::Long(PR_MESSAGE_FLAGS, i % 3 == 0 ? 1 : 0),
          PropVal::Long(PR_MSG_STATUS, 0)};
}

int64_t SmsInbox(CStoreDb& db) {
  StoreInfo sms;
  FindStoreByName(db, "SMS", &sms);
  return FolderOfRole(db, sms.nId, kRoleInbox);
}

void Deliver(CStoreDb& db, int64_t folder, int count, int batch) {
  for (int done = 0; done < count;) {
    CWriteTxn txn(db);
    for (int end = std::min(count, done + batch); done < end; ++done) {
      int64_t id = 0;
      InsertMessage(db, folder, SampleMessage(done, count), &id);
    }
    txn.Commit();
  }
}

// One store per folder size, filled once for the run.
std::string FilledStore(int size) {
  static std::map<int, std::string> paths;
  auto it = paths.find(size);
  if (it != paths.end()) return it->second;
  std::string path = Temp().path + "/filled-" + std::to_string(size) + ".db";
  std::string error;
  auto db = CStoreDb::Acquire(path, &error);
  Deliver(*db, SmsInbox(*db), size, 1000);
  paths[size] = path;
  return path;
}

// The inbox of the filled store of that size, opened through mapi as the inbox opens it.
CMapiFolder* OpenFilledInbox(CMAPIEX& mapi, int size) {
  PlatformSetStorePath(FilledStore(size).c_str());
  mapi.Logon();
  mapi.OpenStore(L"SMS");
  return mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
}

// The folder sizes the reading benchmarks run at.
void FolderSizes(benchmark::internal::Benchmark* pBenchmark) {
  pBenchmark->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("messages");
}

// ---- First page ------------------------------------------------------------------------
// The store service alone: a contents table of the inbox sorted on one key, its first 7 rows.
void BM_FirstPageService(benchmark::State& state) {
  CMAPIEX mapi;
  CMapiFolder* inbox = OpenFilledInbox(mapi, static_cast<int>(state.range(0)));
  ULONG key = kSortKeys[state.range(1)];
  ULONG order = state.range(2) ? TABLE_SORT_DESCEND : TABLE_SORT_ASCEND;
  SizedSPropTagArray(2, cols) = {2, {PR_MESSAGE_FLAGS, PR_ENTRYID}};
  for (auto _ : state) {
    IMAPITable* table = nullptr;
    inbox->GetFolder()->GetContentsTable(MAPI_UNICODE, &table);
    table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    SizedSSortOrderSet(1, sort) = {1, 0, 0, {{key, order}}};
    table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0);
    for (int i = 0; i < 7; ++i) {
      LPSRowSet rows = nullptr;
      table->QueryRows(1, 0, &rows);
      benchmark::DoNotOptimize(rows->cRows);
      FreeProws(rows);
    }
    table->Release();
  }
  PlatformSetStorePath(nullptr);
}
BENCHMARK(BM_FirstPageService)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"messages", "key", "desc"})
    ->Unit(benchmark::kMicrosecond);

// The inbox's way: the count, then the first 7 messages opened through CMAPIEX.
void BM_FirstPageInbox(benchmark::State& state) {
  CMAPIEX mapi;
  OpenFilledInbox(mapi, static_cast<int>(state.range(0)));
  CMapiMessage message;
  for (auto _ : state) {
    mapi.GetContentsTable();
    benchmark::DoNotOptimize(mapi.GetItemCount());
    mapi.SortContents(TABLE_SORT_DESCEND, PR_MESSAGE_DELIVERY_TIME);
    for (int i = 0; i < 7 && mapi.NextMessage(message, false); ++i)
      benchmark::DoNotOptimize(message.GetSubject().size());
  }
  PlatformSetStorePath(nullptr);
}
BENCHMARK(BM_FirstPageInbox)->Apply(FolderSizes)->Unit(benchmark::kMicrosecond);

// What a reload reads before its first page: the folder's count and unread count.
void BM_FolderCounts(benchmark::State& state) {
  CMAPIEX mapi;
  CMapiFolder* inbox = OpenFilledInbox(mapi, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    mapi.GetContentsTable();
    benchmark::DoNotOptimize(mapi.GetItemCount());
    benchmark::DoNotOptimize(inbox->GetUnreadCount());
  }
  PlatformSetStorePath(nullptr);
}
BENCHMARK(BM_FolderCounts)->Apply(FolderSizes)->Unit(benchmark::kMicrosecond);

// ---- Whole folder ----------------------------------------------------------------------
// Every message of the sorted inbox opened once through CMAPIEX, as the load thread reads
// them, with the flags and SIM index that a row also takes.
void BM_WholeFolderInbox(benchmark::State& state) {
  CMAPIEX mapi;
  OpenFilledInbox(mapi, static_cast<int>(state.range(0)));
  CMapiMessage message;
  int64_t rows = 0;
  for (auto _ : state) {
    mapi.GetContentsTable();
    mapi.SortContents(TABLE_SORT_DESCEND, PR_MESSAGE_DELIVERY_TIME);
    while (mapi.NextMessage(message, false)) {
      benchmark::DoNotOptimize(message.GetMessageFlags());
      benchmark::DoNotOptimize(message.GetSimIndex());
      ++rows;
    }
  }
  state.SetItemsProcessed(rows);
  PlatformSetStorePath(nullptr);
}
BENCHMARK(BM_WholeFolderInbox)->Apply(FolderSizes)->Unit(benchmark::kMillisecond);

// The same columns in the same order straight from SQLite, each text and number read.
void BM_WholeFolderRawScan(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open_v2(FilledStore(size).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const char* sql =
      "SELECT id, flags, sender_name, sender_addr, delivery_time, mod_time, class, subject,"
      " status, sim_index FROM messages WHERE folder_id = (SELECT id FROM folders WHERE role = 2"
      " ORDER BY id LIMIT 1) ORDER BY delivery_time DESC, id";
  int64_t rows = 0;
  size_t sum = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < 10; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
          sum +=
              static_cast<size_t>(sqlite3_column_bytes(stmt, c)) + sqlite3_column_text(stmt, c)[0];
        } else {
          sum += static_cast<size_t>(sqlite3_column_int64(stmt, c) & 1);
        }
      }
      ++rows;
    }
    sqlite3_finalize(stmt);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_close(db);
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_WholeFolderRawScan)->Apply(FolderSizes)->Unit(benchmark::kMillisecond);

// The messages table's columns with only the folder index: the floor of the store's file.
const char* const kBareTable =
    "CREATE TABLE messages(id INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER"
    " NOT NULL, folder_id INTEGER NOT NULL, flags INTEGER NOT NULL DEFAULT 0,"
    " status INTEGER, sender_name TEXT, sender_addr TEXT, subject TEXT, class TEXT,"
    " delivery_time INTEGER, mod_time INTEGER NOT NULL, creation_time INTEGER NOT"
    " NULL, size INTEGER, sim_index INTEGER, body TEXT, display_to TEXT);"
    " CREATE INDEX messages_folder ON messages(folder_id)";

// ---- Delivery --------------------------------------------------------------------------
const int kDeliveries = 10000;
const int kBatch = 1000;

// 10,000 messages through the store's delivery, 1,000 to a transaction, into a new store.
// Every repetition starts from a new store: a store the repetition before filled would be
// timed instead.
int g_nStoreRound = 0;

void BM_Deliver(benchmark::State& state) {
  int& round = g_nStoreRound;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    auto db =
        CStoreDb::Acquire(Temp().path + "/deliver-" + std::to_string(round++) + ".db", &error);
    int64_t inbox = SmsInbox(*db);
    state.ResumeTiming();
    Deliver(*db, inbox, kDeliveries, kBatch);
  }
  state.SetItemsProcessed(state.iterations() * kDeliveries);
}
BENCHMARK(BM_Deliver)->Iterations(5)->Unit(benchmark::kMillisecond);

const char* const kRawInsert =
    "INSERT INTO messages(store_id, folder_id, flags, status, sender_name,"
    " sender_addr, subject, class, delivery_time, mod_time, creation_time)"
    " VALUES(1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The sample rows with one prepared statement of kRawInsert, kBatch to a transaction.
void InsertRawRows(sqlite3* db, sqlite3_stmt* stmt, int64_t inbox, int count) {
  for (int done = 0; done < count;) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int end = std::min(count, done + kBatch); done < end; ++done) {
      std::vector<PropVal> m = SampleMessage(done, count);
      int64_t now = FileTimeNow();
      sqlite3_bind_int64(stmt, 1, inbox);
      sqlite3_bind_int64(stmt, 2, m[5].nValue);
      sqlite3_bind_int64(stmt, 3, m[6].nValue);
      sqlite3_bind_text(stmt, 4, m[0].strText.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 5, m[1].strText.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 6, m[2].strText.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 7, m[3].strText.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 8, m[4].nValue);
      sqlite3_bind_int64(stmt, 9, now);
      sqlite3_bind_int64(stmt, 10, now);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
}

// The same rows inserted with one prepared statement, 1,000 to a transaction, with the
// store's settings (WAL, synchronous NORMAL): into the messages table of a new
// store (its indexes and counting triggers included), or (bare) into a table of the same columns
// with only the folder index.
void RawInsert(benchmark::State& state, bool bare) {
  int& round = g_nStoreRound;
  for (auto _ : state) {
    state.PauseTiming();
    std::string path =
        Temp().path + "/raw-" + std::to_string(bare) + "-" + std::to_string(round++) + ".db";
    std::string error;
    int64_t inbox = 1;
    if (!bare) {
      auto store = CStoreDb::Acquire(path, &error);
      inbox = SmsInbox(*store);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    if (bare) sqlite3_exec(db, kBareTable, nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kRawInsert, -1, &stmt, nullptr);
    state.ResumeTiming();
    InsertRawRows(db, stmt, inbox, kDeliveries);
    state.PauseTiming();
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDeliveries);
}

void BM_DeliverRawInsert(benchmark::State& state) {
  RawInsert(state, false);
}
BENCHMARK(BM_DeliverRawInsert)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DeliverRawInsertBareTable(benchmark::State& state) {
  RawInsert(state, true);
}
BENCHMARK(BM_DeliverRawInsertBareTable)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- File size ------------------------------------------------------------------------
int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  int64_t bytes = 0;
  for (const char* suffix : {"", "-wal"}) {
    auto size = std::filesystem::file_size(path + suffix, ec);
    if (!ec) bytes += static_cast<int64_t>(size);
  }
  return bytes;
}

// The store's file once that many messages were delivered 1,000 to a transaction and the
// store was closed, beside the bare table (kBareTable) with the same rows inserted the same
// way: bytes a message of each, and their ratio. (At 1,000,000 the ratio is that of 100,000,
// after a minute of filling.)
void BM_StoreFileSize(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  int64_t storeBytes = 0, bareBytes = 0;
  for (auto _ : state) {
    std::string stem = Temp().path + "/size-" + std::to_string(g_nStoreRound++);
    {
      std::string error;
      auto db = CStoreDb::Acquire(stem + "-store.db", &error);
      Deliver(*db, SmsInbox(*db), count, kBatch);
    }
    sqlite3* db = nullptr;
    sqlite3_open((stem + "-bare.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, kBareTable, nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kRawInsert, -1, &stmt, nullptr);
    InsertRawRows(db, stmt, 1, count);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    storeBytes = FileBytes(stem + "-store.db");
    bareBytes = FileBytes(stem + "-bare.db");
    std::error_code ec;
    for (const char* suffix : {"-store.db", "-store.db.bell", "-bare.db"})
      std::filesystem::remove(stem + suffix, ec);
  }
  state.counters["store_bytes_per_message"] = static_cast<double>(storeBytes) / count;
  state.counters["bare_bytes_per_message"] = static_cast<double>(bareBytes) / count;
  state.counters["store_vs_bare"] =
      static_cast<double>(storeBytes) / static_cast<double>(bareBytes);
}
BENCHMARK(BM_StoreFileSize)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
