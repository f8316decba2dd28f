// The message store service against bare SQLite and bare inotify: delivering messages,
// reading a sorted 10,000-message folder, and a commit in one process reaching a sink in
// another.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"

namespace {
// Times the message store through its own interfaces and, beside them, through bare SQLite or
// inotify, so that a service figure can be read against a floor. The folder benchmarks share one
// filled database, built on first use. The latency benchmarks fork a child that writes once for
// each byte on a pipe and answers with a monotonic time, which the parent subtracts from the
// moment it saw the change. The raw latency benchmark has to stay registered ahead of the sink
// one, since it leaves its percentiles in globals that the sink one divides by.
const int kFolderSize = 10000;
// Parallel to kSortColumns: a benchmark argument from 0 to 3 picks the same sort in both arrays,
// so a new key needs its column at the same index and a wider DenseRange.
const ULONG kSortKeys[] = {PR_MESSAGE_CLASS_W, PR_SENDER_NAME_W, PR_MESSAGE_DELIVERY_TIME,
                           PR_SUBJECT_W};
const char* const kSortColumns[] = {"class", "sender_name", "delivery_time", "subject"};

std::string TempDir() {
  static std::string dir = [] {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array. The
    // static initializer runs once, which gives all benchmarks of the run one directory.
    char pattern[] = "/tmp/morvane-bench-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

// CLOCK_MONOTONIC is one clock for all processes of the machine, so a time taken in the child can
// be subtracted from one taken in the parent. 2 s and 500,000 ns give 2000.5.
double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The message depends on i and base alone, so folders filled alike sort alike. The multipliers
// share no factor with their moduli and scatter the values: i = 0, 1, 2 are delivered 0, 31 and 62
// steps after base, and i = 323 only 13 steps after. Over 10,000 messages times and subjects are
// all distinct, while senders repeat among 997 names and classes among four. The int products
// limit i: i * 104729 fits in 32 bits up to i = 20505.
std::vector<PropVal> SampleMessage(int i, int64_t base) {
  std::string n = std::to_string(i);
  static const char* kClasses[] = {"IPM.SMStext", "IPM.Note", "IPM.MMS", "IPM.SMStext.SIM"};
  return {PropVal::Text(PR_SENDER_NAME_W, "Sender " + std::to_string((i * 7919) % 997)),
          PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, "+1555" + n),
          PropVal::Text(PR_SUBJECT_W, "Subject " + std::to_string((i * 104729) % 10007) + " text"),
          PropVal::Text(PR_MESSAGE_CLASS_W, kClasses[i % 4]),
          PropVal::Long(PR_MESSAGE_DELIVERY_TIME, base + ((i * 31) % kFolderSize) * 10000000LL),
          PropVal::Long(PR_MESSAGE_FLAGS, i % 3 == 0 ? 1 : 0),
          PropVal::Long(PR_MSG_STATUS, 0)};
}

void Deliver(CStoreDb& db, int64_t folder, int count, int batch) {
  int64_t base = FileTimeNow();
  // The outer loop has no step of its own, because the inner one advances done; batch must
  // therefore be above zero. With count 2500 and batch 1000 the transactions hold 1000, 1000 and
  // 500 messages.
  for (int done = 0; done < count;) {
    CWriteTxn txn(db);
    for (int end = std::min(count, done + batch); done < end; ++done) {
      int64_t id = 0;
      InsertMessage(db, folder, SampleMessage(done, base), &id);
    }
    txn.Commit();
  }
}

// A store holding one 10,000-message inbox, made once.
std::string FilledStore() {
  // Filled by the first caller, which calls it ahead of its timed loop. The handle goes out of
  // scope with the lambda, and callers get only the path to open for themselves.
  static std::string path = [] {
    std::string p = TempDir() + "/filled.db";
    std::string error;
    auto db = CStoreDb::Acquire(p, &error);
    StoreInfo sms;
    FindStoreByName(*db, "SMS", &sms);
    Deliver(*db, FolderOfRole(*db, sms.nId, kRoleInbox), kFolderSize, 1000);
    return p;
  }();
  return path;
}

void BM_DeliverBatched(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    std::string error;
    // A new file each round, so every iteration fills an empty store rather than a growing one.
    // Creating and opening that store is part of the time measured.
    auto db = CStoreDb::Acquire(TempDir() + "/deliver" + std::to_string(round++) + ".db", &error);
    StoreInfo sms;
    FindStoreByName(*db, "SMS", &sms);
    Deliver(*db, FolderOfRole(*db, sms.nId, kRoleInbox), static_cast<int>(state.range(0)), 1000);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeliverBatched)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One commit per message through the MAPI interfaces, as a program filing messages does.
void BM_DeliverOneCommitEach(benchmark::State& state) {
  // Set before the logon, so that the session opens this database and not one left by an earlier
  // benchmark.
  PlatformSetStorePath((TempDir() + "/single.db").c_str());
  IMAPISession* session = nullptr;
  MAPILogonEx(0, nullptr, nullptr, 0, &session);
  IMsgStore* store = nullptr;
  IMAPITable* table = nullptr;
  session->GetMsgStoresTable(0, &table);
  LPSRowSet rows = nullptr;
  table->QueryRows(1, 0, &rows);
  // No columns were set on the table, so index 1 relies on its default column order. The ID's
  // bytes lie inside the row set, which is why FreeProws waits until OpenMsgStore has used them.
  SBinary id = rows->aRow[0].lpProps[1].Value.bin;
  session->OpenMsgStore(0, id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, 0, &store);
  FreeProws(rows);
  table->Release();
  // The macro declares a structure with room for one tag, laid out like SPropTagArray; hence the
  // cast where it is passed.
  SizedSPropTagArray(1, tags) = {1, {PR_CE_IPM_INBOX_ENTRYID}};
  ULONG count = 0;
  LPSPropValue inboxId = nullptr;
  store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &inboxId);
  IUnknown* unk = nullptr;
  ULONG type = 0;
  // MAPI_MODIFY because messages are created in this folder; OpenFilledInbox, which only reads,
  // passes 0. The ID belongs to the inboxId buffer, so that is freed only afterwards.
  store->OpenEntry(inboxId->Value.bin.cb, reinterpret_cast<LPENTRYID>(inboxId->Value.bin.lpb),
                   nullptr, MAPI_MODIFY, &type, &unk);
  MAPIFreeBuffer(inboxId);
  IMAPIFolder* inbox = static_cast<IMAPIFolder*>(unk);
  std::wstring subject = L"A message filed on its own";
  for (auto _ : state) {
    IMessage* message = nullptr;
    inbox->CreateMessage(nullptr, 0, &message);
    // The value union holds non-const string pointers, hence the casts. Both strings outlive the
    // SetProps call that reads them.
    SPropValue values[2] = {};
    values[0].ulPropTag = PR_SUBJECT_W;
    values[0].Value.lpszW = const_cast<wchar_t*>(subject.c_str());
    values[1].ulPropTag = PR_MESSAGE_CLASS_W;
    values[1].Value.lpszW = const_cast<wchar_t*>(L"IPM.SMStext");
    message->SetProps(2, values, nullptr);
    message->Release();
  }
  inbox->Release();
  store->Release();
  session->Release();
  PlatformSetStorePath(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeliverOneCommitEach)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Holds one reference to the session and one to the folder; Close gives both back.
struct Opened {
  IMAPISession* session = nullptr;
  IMAPIFolder* inbox = nullptr;
};

Opened OpenFilledInbox() {
  Opened o;
  PlatformSetStorePath(FilledStore().c_str());
  MAPILogonEx(0, nullptr, nullptr, 0, &o.session);
  IMAPITable* table = nullptr;
  o.session->GetMsgStoresTable(0, &table);
  LPSRowSet rows = nullptr;
  table->QueryRows(1, 0, &rows);
  IMsgStore* store = nullptr;
  SBinary id = rows->aRow[0].lpProps[1].Value.bin;
  o.session->OpenMsgStore(0, id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, 0, &store);
  FreeProws(rows);
  table->Release();
  SizedSPropTagArray(1, tags) = {1, {PR_CE_IPM_INBOX_ENTRYID}};
  ULONG count = 0;
  LPSPropValue inboxId = nullptr;
  store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &inboxId);
  IUnknown* unk = nullptr;
  ULONG type = 0;
  store->OpenEntry(inboxId->Value.bin.cb, reinterpret_cast<LPENTRYID>(inboxId->Value.bin.lpb),
                   nullptr, 0, &type, &unk);
  MAPIFreeBuffer(inboxId);
  // The store pointer is not handed on: the folder is used after this release and has to keep
  // alive what it needs by its own references.
  store->Release();
  o.inbox = static_cast<IMAPIFolder*>(unk);
  return o;
}

// The folder goes before the session it came from, and the path is cleared last, so that the next
// benchmark starts from none.
void Close(Opened& o) {
  o.inbox->Release();
  o.session->Release();
  PlatformSetStorePath(nullptr);
}

// Open the folder's table, sort it, read every row with the list's seven properties.
void BM_FolderSortedThroughService(benchmark::State& state) {
  // Opened outside the loop: the logon, and the filling of the store if this is the first use, are
  // not timed.
  Opened o = OpenFilledInbox();
  SizedSPropTagArray(8, cols) = {
      8,
      {PR_ENTRYID, PR_SENDER_NAME_W, PR_SENDER_EMAIL_ADDRESS_W, PR_MESSAGE_DELIVERY_TIME,
       PR_SUBJECT_W, PR_MESSAGE_CLASS_W, PR_MSG_STATUS, PR_MESSAGE_FLAGS}};
  ULONG key = kSortKeys[state.range(0)];
  size_t chars = 0;
  for (auto _ : state) {
    IMAPITable* table = nullptr;
    o.inbox->GetContentsTable(MAPI_UNICODE, &table);
    table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    // One sort key, with no categories and none expanded.
    SizedSSortOrderSet(1, sort) = {1, 0, 0, {{key, TABLE_SORT_DESCEND}}};
    table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0);
    for (;;) {
      LPSRowSet rows = nullptr;
      table->QueryRows(1, 0, &rows);
      // The answer is kept in a flag because the row set is freed before the loop is left, the
      // empty one that marks the end included. One row per call means 10,001 calls for 10,000
      // messages.
      bool more = rows && rows->cRows == 1;
      // Index 4 is the subject in the order of cols. Summing the lengths makes the loop read the
      // text, and it must do so before FreeProws.
      if (more) chars += wcslen(rows->aRow[0].lpProps[4].Value.lpszW);
      FreeProws(rows);
      if (!more) break;
    }
    table->Release();
  }
  benchmark::DoNotOptimize(chars);
  Close(o);
  state.SetItemsProcessed(state.iterations() * kFolderSize);
}
BENCHMARK(BM_FolderSortedThroughService)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same columns and order straight from SQLite.
void BM_FolderSortedRawSqlite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(FilledStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string column = kSortColumns[state.range(0)];
  // Text columns sort without regard to ASCII case; the delivery time is a number and needs no
  // collation. Argument 0 ends the statement with "ORDER BY class COLLATE NOCASE DESC, id": DESC
  // covers the first key only, so the many messages of equal class follow by rising id.
  std::string collate = column == "delivery_time" ? "" : " COLLATE NOCASE";
  std::string sql =
      "SELECT id, sender_name, sender_addr, delivery_time, subject, class, status, flags FROM "
      "messages WHERE folder_id = (SELECT id FROM folders WHERE role = 2 ORDER BY id LIMIT 1)"
      " ORDER BY " +
      column + collate + " DESC, id";
  size_t chars = 0;
  for (auto _ : state) {
    // Prepared anew each iteration, as the service benchmark opens and sorts a new table each
    // time.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < 8; ++c) {
        // The type is asked first because it is only defined before a conversion. Each column adds
        // something to the sum, so that none goes unread.
        if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
          chars += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
        else
          chars += static_cast<size_t>(sqlite3_column_int64(stmt, c) & 1);
      }
    }
    sqlite3_finalize(stmt);
  }
  benchmark::DoNotOptimize(chars);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kFolderSize);
}
BENCHMARK(BM_FolderSortedRawSqlite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// As the inbox's load thread reads: a table of flags and identifiers, then every message
// opened and read property by property.
void BM_FolderSortedInboxWay(benchmark::State& state) {
  Opened o = OpenFilledInbox();
  // Sets the order that the loop relies on: flags at index 0, the identifier at index 1.
  SizedSPropTagArray(2, cols) = {2, {PR_MESSAGE_FLAGS, PR_ENTRYID}};
  const ULONG reads[] = {PR_SENDER_NAME_W,
                         PR_SENDER_EMAIL_ADDRESS_W,
                         PR_MESSAGE_DELIVERY_TIME,
                         PR_LAST_MODIFICATION_TIME,
                         PR_MESSAGE_CLASS_W,
                         PR_SUBJECT_W,
                         PR_MSG_STATUS,
                         PR_MESSAGE_FLAGS,
                         PR_SIM_INDEX};
  ULONG key = kSortKeys[state.range(0)];
  for (auto _ : state) {
    IMAPITable* table = nullptr;
    o.inbox->GetContentsTable(MAPI_UNICODE, &table);
    table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    SizedSSortOrderSet(1, sort) = {1, 0, 0, {{key, TABLE_SORT_DESCEND}}};
    table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0);
    for (;;) {
      LPSRowSet rows = nullptr;
      table->QueryRows(1, 0, &rows);
      if (!rows || rows->cRows != 1) {
        FreeProws(rows);
        break;
      }
      SBinary id = rows->aRow[0].lpProps[1].Value.bin;
      IUnknown* unk = nullptr;
      ULONG type = 0;
      // Opened through the session by the row's ID, whose bytes are in the row set; the rows can
      // be freed only after this call.
      o.session->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, MAPI_BEST_ACCESS,
                           &type, &unk);
      FreeProws(rows);
      IMessage* message = static_cast<IMessage*>(unk);
      // One GetProps call and one buffer for each of the nine properties, so a pass over 10,000
      // messages makes 90,000 calls. This is the cost that sets it apart from reading the same
      // folder through table columns.
      for (ULONG tag : reads) {
        SizedSPropTagArray(1, one) = {1, {tag}};
        ULONG count = 0;
        LPSPropValue value = nullptr;
        message->GetProps(reinterpret_cast<LPSPropTagArray>(&one), MAPI_UNICODE, &count, &value);
        MAPIFreeBuffer(value);
      }
      message->Release();
    }
    table->Release();
  }
  Close(o);
  state.SetItemsProcessed(state.iterations() * kFolderSize);
}
BENCHMARK(BM_FolderSortedInboxWay)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ---- Latency from one process to another ----------------------------------------------
// A child process that, for each byte on its command pipe, commits a message through the store
// (or a raw row with its doorbell, or appends to a file) and answers with the monotonic time at
// which it began: the commit's own time counts.
enum class ChildWrites { Store, RawRow, PlainFile };

// The parent's ends of the two pipes: it writes commands and reads answers. The -1 values stand
// when the pipes could not be made.
struct Child {
  pid_t pid = -1;
  int commandFd = -1;
  int answerFd = -1;
};

// A row of the bare table and a byte on the bell: the least a commit seen by another process
// costs at the store's settings (WAL, synchronous NORMAL).
void RawCommitWithBell(sqlite3* db, sqlite3_stmt* insert, const std::string& bell, int i) {
  // IMMEDIATE takes the write lock at the start instead of at the first write.
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_bind_int64(insert, 1, i);
  // SQLITE_STATIC lets SQLite use the literal without copying it, which holds because a literal
  // lives as long as the program.
  sqlite3_bind_text(insert, 2, "Subject of a short message", -1, SQLITE_STATIC);
  sqlite3_step(insert);
  sqlite3_reset(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // The bell is rung only after COMMIT, so a reader woken by it finds the row. Opening and closing
  // the file each time is part of the measured cost.
  int fd = open(bell.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  ssize_t w = write(fd, "x", 1);
  (void)w;
  close(fd);
}

Child StartChild(const std::string& path, ChildWrites writes) {
  int command[2], answer[2];
  if (pipe(command) != 0 || pipe(answer) != 0) return Child();
  pid_t pid = fork();
  if (pid == 0) {
    // The child must drop its copy of the command pipe's write end: while it held one, its read
    // would never see the end of the pipe when the parent closes its own, and the loop below would
    // not finish.
    close(command[1]);
    close(answer[0]);
    std::string error;
    // Opened after the fork, as are the raw connection and its statement below, because a SQLite
    // connection must not be used across one.
    std::shared_ptr<CStoreDb> db =
        writes == ChildWrites::Store ? CStoreDb::Acquire(path, &error) : nullptr;
    int64_t inbox = 0;
    if (db) {
      StoreInfo sms;
      FindStoreByName(*db, "SMS", &sms);
      inbox = FolderOfRole(*db, sms.nId, kRoleInbox);
    }
    sqlite3* raw = nullptr;
    sqlite3_stmt* insert = nullptr;
    if (writes == ChildWrites::RawRow) {
      sqlite3_open(path.c_str(), &raw);
      // WAL mode is recorded in the database file, but synchronous belongs to each connection and
      // has to be set here again.
      sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
      sqlite3_prepare_v2(raw, "INSERT INTO bare(n, subject) VALUES(?, ?)", -1, &insert, nullptr);
    }
    char c;
    int i = 0;
    while (read(command[0], &c, 1) == 1) {
      double t = NowMs();
      if (writes == ChildWrites::Store) {
        int64_t id = 0;
        InsertMessage(*db, inbox, SampleMessage(i++, FileTimeNow()), &id);
      } else if (writes == ChildWrites::RawRow) {
        RawCommitWithBell(raw, insert, path + ".bell", i++);
      } else {
        int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        ssize_t w = write(fd, "x", 1);
        (void)w;
        // Taken again after the write, unlike in the other two cases: here only the wake-up is
        // wanted, not the cost of writing.
        t = NowMs();
        close(fd);
      }
      // The raw bytes of a double, which both sides read alike as they are the same program. So
      // small a write to a pipe is not split.
      ssize_t w = write(answer[1], &t, sizeof t);
      (void)w;
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    if (insert) sqlite3_finalize(insert);
    if (raw) sqlite3_close(raw);
    // _exit skips the exit handlers, static destructors and buffered output that the fork copied
    // from the parent.
    _exit(0);
  }
  close(command[0]);
  close(answer[1]);
  return Child{pid, command[1], answer[0]};
}

// Closing the command pipe is what ends the child's loop, so it has to come before waitpid, which
// would otherwise wait forever.
void StopChild(Child& child) {
  close(child.commandFd);
  close(child.answerFd);
  int status = 0;
  waitpid(child.pid, &status, 0);
}

// Lives on the stack of the benchmark, so the reference counts are constants and Release deletes
// nothing. It has to outlive the span from Advise to Unadvise. The lock lets OnNotify run on
// another thread than WaitNext.
class TimingSink : public IMAPIAdviseSink {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  ULONG OnNotify(ULONG, LPNOTIFICATION) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_times.push_back(NowMs());
    m_cv.notify_all();
    return 0;
  }
  // Waits for the call numbered index, counting from 0, and answers its time, or -1 if it has not
  // come within five seconds. Times are kept in a list, so a call that arrives before the wait
  // begins is not lost.
  double WaitNext(size_t index) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_times.size() > index; });
    return m_times.size() > index ? m_times[index] : -1;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::vector<double> m_times;
};

// Sorts the samples in place and picks by index, without interpolating: of 2000 samples, those at
// 1000, 1800 and 1980. With no samples the counters are left unset.
void ReportMedian(benchmark::State& state, std::vector<double>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
  state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
}

double g_floorP50 = 0, g_floorP99 = 0;  // measured first, in the same run

// The floor of the store's commit reaching a sink in another process: a raw row committed with its
// doorbell in the child, seen here when inotify wakes for the bell and a connection of this process
// reads the row.
void BM_RawCommitWithBellToReader(benchmark::State& state) {
  std::string path = TempDir() + "/raw-latency.db";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // The table has to exist before the child starts, because the child prepares its INSERT against
  // it at once.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               " CREATE TABLE bare(id INTEGER PRIMARY KEY, n INTEGER, subject TEXT)",
               nullptr, nullptr, nullptr);
  std::string bell = path + ".bell";
  // inotify can only watch a file that exists, and the watch is set before the child starts, so
  // that no ring is missed.
  close(open(bell.c_str(), O_WRONLY | O_CREAT, 0600));
  int fd = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(fd, bell.c_str(), IN_MODIFY);
  Child child = StartChild(path, ChildWrites::RawRow);
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT n, subject FROM bare WHERE id > ? ORDER BY id", -1, &read,
                     nullptr);
  std::vector<double> samples;
  char buffer[4096];
  // Serves both as a count of rows and as the highest id read: in a new table with no deletions
  // the ids run 1, 2, 3, so adding one per row keeps the two equal.
  int64_t last = 0;
  for (auto _ : state) {
    char go = 1;
    ssize_t w = write(child.commandFd, &go, 1);
    (void)w;
    // Blocks until the bell is written. The local statement is named read as well, hence the ::
    // before the system call.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    (void)n;
    sqlite3_bind_int64(read, 1, last);
    while (sqlite3_step(read) == SQLITE_ROW) ++last;
    // The reset ends the read transaction; without it the next query could go on seeing the old
    // snapshot.
    sqlite3_reset(read);
    double seen = NowMs();
    double began = 0;
    // Read last without harm to the result, as the answer carries the time at which the child
    // began and waits in the pipe.
    ssize_t r = ::read(child.answerFd, &began, sizeof began);
    (void)r;
    samples.push_back(seen - began);
    state.SetIterationTime((seen - began) / 1e3);
  }
  StopChild(child);
  close(fd);
  sqlite3_finalize(read);
  sqlite3_close(db);
  ReportMedian(state, samples);
  g_floorP50 = state.counters["median_ms"];
  g_floorP99 = state.counters["p99_ms"];
}
BENCHMARK(BM_RawCommitWithBellToReader)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CommitToSinkInAnotherProcess(benchmark::State& state) {
  std::string path = TempDir() + "/latency.db";
  {
    std::string error;
    CStoreDb::Acquire(path, &error);  // created before the child opens it
  }
  // Forked before the logon, so that the child does not inherit a live session.
  Child child = StartChild(path, ChildWrites::Store);
  PlatformSetStorePath(path.c_str());
  IMAPISession* session = nullptr;
  MAPILogonEx(0, nullptr, nullptr, 0, &session);
  IMAPITable* table = nullptr;
  session->GetMsgStoresTable(0, &table);
  LPSRowSet rows = nullptr;
  table->QueryRows(1, 0, &rows);
  IMsgStore* store = nullptr;
  SBinary id = rows->aRow[0].lpProps[1].Value.bin;
  session->OpenMsgStore(0, id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, 0, &store);
  FreeProws(rows);
  table->Release();
  TimingSink sink;
  ULONG connection = 0;
  // A null entry ID asks for events of the whole store, here only of objects created.
  store->Advise(0, nullptr, fnevObjectCreated, &sink, &connection);
  std::vector<double> samples;
  size_t index = 0;
  for (auto _ : state) {
    char go = 1;
    ssize_t w = write(child.commandFd, &go, 1);
    (void)w;
    double began = 0;
    ssize_t r = read(child.answerFd, &began, sizeof began);
    (void)r;
    // The n-th command is paired with the n-th call of the sink, so the figures depend on one call
    // for each message.
    double called = sink.WaitNext(index++);
    samples.push_back(called - began);
    state.SetIterationTime((called - began) / 1e3);
  }
  // The sink is a local variable, so the store must let go of it before the function returns.
  store->Unadvise(connection);
  store->Release();
  session->Release();
  PlatformSetStorePath(nullptr);
  StopChild(child);
  ReportMedian(state, samples);
  // The floors stay at 0 when the raw benchmark has not run, for instance under a filter; the
  // ratios are then left out.
  if (g_floorP99 > 0) {
    state.counters["p50_vs_floor"] = state.counters["median_ms"] / g_floorP50;
    state.counters["p99_vs_floor"] = state.counters["p99_ms"] / g_floorP99;
  }
}
BENCHMARK(BM_CommitToSinkInAnotherProcess)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BareInotifyRoundTrip(benchmark::State& state) {
  std::string file = TempDir() + "/plain.bell";
  close(open(file.c_str(), O_WRONLY | O_CREAT, 0600));
  int fd = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(fd, file.c_str(), IN_MODIFY);
  Child child = StartChild(file, ChildWrites::PlainFile);
  std::vector<double> samples;
  char buffer[4096];
  for (auto _ : state) {
    char go = 1;
    ssize_t w = write(child.commandFd, &go, 1);
    (void)w;
    ssize_t n = read(fd, buffer, sizeof buffer);
    (void)n;
    double woke = NowMs();
    double written = 0;
    ssize_t r = read(child.answerFd, &written, sizeof written);
    (void)r;
    // The child takes its time after the write, so the parent may already have woken by then. A
    // wake at 10.00 ms against an answer of 10.02 ms counts as 0, not as -0.02.
    samples.push_back(std::max(0.0, woke - written));
    state.SetIterationTime(std::max(0.0, woke - written) / 1e3);
  }
  StopChild(child);
  close(fd);
  ReportMedian(state, samples);
}
BENCHMARK(BM_BareInotifyRoundTrip)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
