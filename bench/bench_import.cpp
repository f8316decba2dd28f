// Importing real-shaped data with morvane-store against a bare SQLite insert of the same
// rows: a 10,000-message mbox and a 10,000-message SMS backup, the peak memory of the import
// of a 100,000-message backup (which should not grow with the file), a text message and a
// mail of tens of megabytes, and a Maildir of 100,000 empty subfolders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tool_process.h"

namespace {
// Compares the morvane-store tool's imports with plain SQLite inserts of a similar set of rows.
// The input files are written once into a temporary directory and reused, while the database is
// made anew for each iteration with the timer paused. The imports run in a child process, whose
// exit status, peak memory and processor time are collected when it ends; the plain inserts run
// inside the benchmark process. The benchmarks share the directory and the store's path in it, so
// they have to run one after another. The directory is removed after the last one.
const int kMessages = 10000;
// Rows per transaction in RawInsert: 10,000 messages make 20 commits. The comparison holds only
// while this equals the importer's batch.
const int kBatch = 500;  // the importer's own batch

// The first call creates the directory and later calls return the same path, so files made by one
// benchmark are found by the next.
std::string TempDir() {
  static std::string dir = [] {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/morvane-bench-import-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

// Takes the directory of the running executable, so the tool must lie beside the benchmark:
// /b/bin/bench gives /b/bin/morvane-store, whatever the current directory is.
std::string ToolPath() {
  char self[4096];
  // readlink writes no terminating null, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/')) + "/morvane-store";
}

// Depends on i alone, so the mbox and the plain inserts carry the same bodies. The signature uses
// the same i % 97 as the sender's name: message 100 is signed by Sender 3.
std::string Body(int i) {
  return "Hello,\n\nthis is message " + std::to_string(i) +
         " of the benchmark, a few lines of ordinary text\nas people write them, with a "
         "greeting and a signature.\n\nBest regards\nSender " +
         std::to_string(i % 97);
}

// Callers pass the path as an argument, so the file is written before their timed loop starts. The
// stream closes as the lambda returns, which flushes the text before the tool reads it.
std::string MboxFile() {
  static std::string path = [] {
    std::string p = TempDir() + "/mail.mbox";
    std::ofstream out(p);
    // Senders repeat after 97 messages, but each Message-ID is unique. The blank line after a body
    // separates it from the next "From " line.
    for (int i = 0; i < kMessages; ++i)
      out << "From s" << i % 97 << "@example.com Tue Oct 21 12:05:09 2008\n"
          << "From: Sender " << i % 97 << " <s" << i % 97 << "@example.com>\n"
          << "To: me@example.com\nMessage-ID: <bench-" << i << "@example.com>\n"
          << "Subject: Message " << i << "\nDate: Tue, 21 Oct 2008 14:05:09 +0200\n"
          << "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n"
          << Body(i) << "\n\n";
    return p;
  }();
  return path;
}

std::string SmsFile(int count) {
  std::string p = TempDir() + "/sms-" + std::to_string(count) + ".xml";
  // The count is part of the name, so each size has its own file, and the 10,000-message backup
  // serves both SMS import benchmarks.
  if (access(p.c_str(), R_OK) == 0) return p;
  std::ofstream out(p);
  out << "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<smses count=\"" << count
      << "\">\n";
  // Dates rise by 1000 per message and 500 contacts take turns: message 501 has the address
  // +15551. The body ends in a surrogate pair written as two character references, which a reader
  // has to join into one character.
  for (int i = 0; i < count; ++i)
    out << "  <sms protocol=\"0\" address=\"+1555" << i % 500 << "\" date=\""
        << 1700000000000LL + i * 1000LL << "\" type=\"" << (i % 5 == 0 ? 2 : 1)
        << "\" subject=\"null\" body=\"Text message number " << i
        << ", see you at seven &#55357;&#56832;\" toa=\"null\" sc_toa=\"null\" "
           "service_center=\"null\" read=\""
        << (i % 3 == 0 ? 0 : 1) << "\" status=\"-1\" locked=\"0\" date_sent=\"0\" sub_id=\"1\" "
        << "readable_date=\"14 Nov 2023 22:13:21\" contact_name=\"Contact " << i % 500 << "\" />\n";
  out << "</smses>\n";
  return p;
}

// Runs the tool quietly; its exit status, peak resident memory in KiB and processor time in
// milliseconds (which a loaded machine disturbs less than the time on the clock).
int RunTool(const std::vector<std::string>& args, long* maxRssKb = nullptr,
            double* cpuMs = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    ExecTool(ToolPath(), args);
  }
  int status = 0;
  struct rusage usage = {};
  // wait4 reports the usage of this child alone; totals over all children would mix in the runs
  // that prepare the stores.
  wait4(pid, &status, 0, &usage);
  if (maxRssKb) *maxRssKb = usage.ru_maxrss;
  // User and system time together: 250,000 and 50,000 microseconds give 300 ms.
  if (cpuMs)
    *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  // A tool ended by a signal has no exit status and yields -1, so callers that test for nonzero
  // count it as failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FreshStore(bool withMailAccount) {
  std::string store = TempDir() + "/store.db";
  // The side files go with the database, since a write-ahead log left from the previous run does
  // not belong to the new one. Files that do not exist are passed over.
  for (const char* suffix : {"", "-wal", "-shm", ".bell"}) std::remove((store + suffix).c_str());
  // "Work" is the name that the mbox import and the lookup in RawInsert use, so the three must
  // agree.
  if (withMailAccount)
    RunTool({"--store", store, "add-account", "Work", "--email", "me@example.com"});
  else
    RunTool({"--store", store, "init"});
  return store;
}

// Imports into a fresh store (with a mail account when bMail) by the tool's arguments after
// the store's, as the user runs it.
void TimeImports(benchmark::State& state, bool bMail, const std::vector<std::string>& args) {
  double cpuMs = 0, totalCpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration starts from a new store, so messages of an earlier import neither slow this
    // one down nor meet it as duplicates.
    std::vector<std::string> command = {"--store", FreshStore(bMail), "--quiet"};
    command.insert(command.end(), args.begin(), args.end());
    state.ResumeTiming();
    if (RunTool(command, nullptr, &cpuMs) != 0) state.SkipWithError("the import failed");
    totalCpuMs += cpuMs;
  }
  // The sum is divided by the number of iterations, giving the mean processor time of one import.
  state.counters["tool_cpu_ms"] =
      benchmark::Counter(totalCpuMs, benchmark::Counter::kAvgIterations);
  // The count applies to each iteration and is divided by the elapsed time: imports of 2 s each
  // show 5,000 per second.
  state.counters["messages_per_s"] =
      benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportMbox(benchmark::State& state) {
  TimeImports(state, true, {"import", "Work", MboxFile()});
}
// Real time is needed because the work happens in a child process, which the benchmark's own
// processor time leaves out.
BENCHMARK(BM_ImportMbox)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportSmsBackup(benchmark::State& state) {
  TimeImports(state, false, {"import-sms", SmsFile(kMessages)});
}
BENCHMARK(BM_ImportSmsBackup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same rows, already parsed, inserted with bare SQLite in the importer's batches and with
// the store's settings (WAL, synchronous NORMAL): into the messages table of a real store, with
// every index the store keeps, or into a table of the same columns with one index.
std::string PrepareRaw(bool mail, bool storeSchema) {
  // The tool itself creates the real store, so the inserts meet its actual schema. The other path
  // starts with no file, so that RawInsert can create its tables.
  if (storeSchema) return FreshStore(mail);
  std::string path = TempDir() + "/raw.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  return path;
}

// The whole function is timed, including opening, creating the bare tables and closing, where
// SQLite normally checkpoints the log.
void RawInsert(const std::string& path, bool mail, bool storeSchema) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (!storeSchema)
    sqlite3_exec(db,
                 "CREATE TABLE messages(id INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER NOT "
                 "NULL, folder_id INTEGER NOT NULL, flags INTEGER NOT NULL DEFAULT 0, status "
                 "INTEGER, sender_name TEXT, sender_addr TEXT, subject TEXT, class TEXT, "
                 "delivery_time INTEGER, mod_time INTEGER NOT NULL, creation_time INTEGER NOT "
                 "NULL, size INTEGER, sim_index INTEGER, body TEXT, display_to TEXT);"
                 "CREATE INDEX messages_folder ON messages(folder_id);"
                 "CREATE TABLE message_props(message_id INTEGER NOT NULL, tag INTEGER NOT NULL, "
                 "value, PRIMARY KEY(message_id, tag)) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  // Status is a literal 0, so from sender_name on the parameter numbers are one behind the
  // columns: the body is column 13 but parameter 12.
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(store_id, folder_id, flags, status, sender_name, "
                     "sender_addr, subject, class, delivery_time, mod_time, creation_time, size, "
                     "body) VALUES(?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  // The account's Inbox in a real store; any numbers do in a bare table.
  int64_t storeId = 1, folderId = 2;
  if (storeSchema) {
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT f.store_id, f.id FROM folders f JOIN stores s ON s.id = f.store_id"
                       " WHERE s.name = ? AND f.role = 2",
                       -1, &find, nullptr);
    sqlite3_bind_text(find, 1, mail ? "Work" : "SMS", -1, SQLITE_STATIC);
    if (sqlite3_step(find) == SQLITE_ROW) {
      storeId = sqlite3_column_int64(find, 0);
      folderId = sqlite3_column_int64(find, 1);
    }
    sqlite3_finalize(find);
  }
  sqlite3_stmt* prop = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO message_props(message_id, tag, value) VALUES(?, ?, ?)", -1,
                     &prop, nullptr);
  // Only the inner loop advances done, and the outer one opens a transaction per batch: 0 to 499,
  // then 500 to 999. The minimum keeps a last, shorter batch within kMessages.
  for (int done = 0; done < kMessages;) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int end = std::min(kMessages, done + kBatch); done < end; ++done) {
      std::string n = std::to_string(done);
      std::string name = mail ? "Sender " + std::to_string(done % 97) : "Contact " + n;
      std::string addr = mail ? "s" + std::to_string(done % 97) + "@example.com" : "+1555" + n;
      std::string subject = mail ? "Message " + n : "Text message number " + n;
      std::string body = mail ? Body(done) : std::string();
      sqlite3_bind_int64(insert, 1, storeId);
      sqlite3_bind_int64(insert, 2, folderId);
      sqlite3_bind_int64(insert, 3, done % 3 == 0 ? 1 : 0);
      // SQLite takes its own copy, because a binding survives the reset while the string dies at
      // the end of this pass.
      sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, addr.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 6, subject.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 7, mail ? "IPM.Note" : "IPM.SMStext", -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 8, 128690643090000000LL + done);
      sqlite3_bind_int64(insert, 9, 134000000000000000LL);
      sqlite3_bind_int64(insert, 10, 134000000000000000LL);
      sqlite3_bind_int64(insert, 11, static_cast<int64_t>(subject.size() + body.size()));
      // An SMS row keeps its text in the subject and has no body, so its size is the subject's
      // length alone.
      if (mail)
        sqlite3_bind_text(insert, 12, body.c_str(), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(insert, 12);
      sqlite3_step(insert);
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(insert);
      if (mail) {
        std::string id = "bench-" + n + "@example.com";
        // The id of the message row just inserted; it has to be read before another insert on this
        // connection can change it.
        sqlite3_bind_int64(prop, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_int64(prop, 2, 0x1035001F);
        sqlite3_bind_text(prop, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(prop);
        sqlite3_reset(prop);
      }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // Both statements must be finalized first, as sqlite3_close refuses to close a connection that
  // still has some.
  sqlite3_finalize(insert);
  sqlite3_finalize(prop);
  sqlite3_close(db);
}

// Argument 1: into a real store's table with its indexes; 0: into a bare table.
void TimeRawInserts(benchmark::State& state, bool bMail) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = PrepareRaw(bMail, state.range(0) != 0);
    state.ResumeTiming();
    RawInsert(path, bMail, state.range(0) != 0);
  }
}

// Both tables, three runs of each, on the clock.
void RawInsertRuns(benchmark::internal::Benchmark* pBenchmark) {
  pBenchmark->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

void BM_RawSqliteMailRows(benchmark::State& state) {
  TimeRawInserts(state, true);
}
BENCHMARK(BM_RawSqliteMailRows)->Apply(RawInsertRuns);

void BM_RawSqliteSmsRows(benchmark::State& state) {
  TimeRawInserts(state, false);
}
BENCHMARK(BM_RawSqliteSmsRows)->Apply(RawInsertRuns);

// Peak resident memory of the whole import process for a backup of N messages: the same for
// 10,000 and 100,000 when the reading streams.
void BM_ImportSmsBackupPeakMemory(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string xml = SmsFile(count);
  long maxRss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string store = FreshStore(false);
    state.ResumeTiming();
    if (RunTool({"--store", store, "--quiet", "import-sms", xml}, &maxRss) != 0)
      state.SkipWithError("the import failed");
  }
  state.counters["peak_rss_MB"] = static_cast<double>(maxRss) / 1024.0;
  state.counters["messages_per_s"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportSmsBackupPeakMemory)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// One text message of an 80 MB body and one mail of a 47 MB base64 body: each is cut at the
// import's bound, and the time and memory of their import stay those of a few megabytes
// (expat reading the huge attribute in pieces of one size would cost its square).
std::string HugeSmsFile() {
  std::string p = TempDir() + "/huge-sms.xml";
  if (access(p.c_str(), R_OK) == 0) return p;
  std::ofstream out(p);
  out << "<?xml version='1.0' encoding='UTF-8'?>\n<smses count=\"1\">\n<sms address=\"+15550\" "
         "date=\"1700000000000\" type=\"1\" read=\"0\" body=\"";
  std::string words;
  for (int i = 0; i < 4096; ++i) words += "word ";
  for (size_t done = 0; done < (80u << 20); done += words.size()) out << words;
  out << "\" />\n</smses>\n";
  return p;
}

std::string HugeMailFile() {
  std::string p = TempDir() + "/huge-mail.eml";
  if (access(p.c_str(), R_OK) == 0) return p;
  std::ofstream out(p);
  out << "From: Big <big@example.com>\nSubject: big\nMessage-ID: <big@example.com>\n"
         "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
         "Content-Transfer-Encoding: base64\n\n";
  // 76 characters a line, as mail writers break base64: 57 bytes of "line of text ...".
  const std::string line =
      "bGluZSBvZiB0ZXh0IGxpbmUgb2YgdGV4dCBsaW5lIG9mIHRleHQgbGluZSBvZiB0ZXh0IGxpbmUg";
  for (size_t done = 0; done < (47u << 20); done += line.size() + 1) out << line << "\n";
  return p;
}

void TimeHugeImport(benchmark::State& state, bool bMail, const std::vector<std::string>& args) {
  long maxRss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> command = {"--store", FreshStore(bMail), "--quiet"};
    command.insert(command.end(), args.begin(), args.end());
    state.ResumeTiming();
    if (RunTool(command, &maxRss) != 0) state.SkipWithError("the import failed");
  }
  state.counters["peak_rss_MB"] = static_cast<double>(maxRss) / 1024.0;
}

void BM_ImportHugeSms(benchmark::State& state) {
  TimeHugeImport(state, false, {"import-sms", HugeSmsFile()});
}
BENCHMARK(BM_ImportHugeSms)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportHugeMail(benchmark::State& state) {
  TimeHugeImport(state, true, {"import", "Work", HugeMailFile()});
}
BENCHMARK(BM_ImportHugeMail)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A Maildir of N empty Maildir++ subfolders (".Folder 1" ... ".Folder N", each with cur and
// new), imported into a fresh account: the folders are made in one batch, so the time grows
// with N, not with its square (the goal: 100,000 in under 10 s).
std::string MaildirOfFolders(int count) {
  std::string root = TempDir() + "/maildir-" + std::to_string(count);
  if (access(root.c_str(), R_OK) == 0) return root;
  auto make = [](const std::string& dir) {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/cur").c_str(), 0700);
    mkdir((dir + "/new").c_str(), 0700);
  };
  make(root);
  for (int i = 1; i <= count; ++i) make(root + "/.Folder " + std::to_string(i));
  return root;
}

void BM_ImportMaildirFolders(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string root = MaildirOfFolders(count);
  double cpuMs = 0, totalCpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string store = FreshStore(true);
    state.ResumeTiming();
    if (RunTool({"--store", store, "--quiet", "import", "Work", root}, nullptr, &cpuMs) != 0)
      state.SkipWithError("the import failed");
    totalCpuMs += cpuMs;
  }
  state.counters["tool_cpu_ms"] =
      benchmark::Counter(totalCpuMs, benchmark::Counter::kAvgIterations);
  state.counters["folders_per_s"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportMaildirFolders)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
}  // namespace

// Written out instead of BENCHMARK_MAIN so that the directory can be removed after the run; a
// failed removal makes the exit status 1.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The generated files are large: they go with the run.
  std::string cleanup = "rm -rf '" + TempDir() + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
