// The IMAP sync against a real dovecot on loopback, side by side with what it is measured
// against:
//   FirstSync/10000    morvane-store sync of a 10,000-message INBOX into an empty store (its
//                      peak memory as a counter), beside RawFetch/10000: curl fetching every
//                      message of the same mailbox into /dev/null over one connection, one
//                      URL (INBOX;UID=n) a message: curl takes the answer of one
//                      UID FETCH 1:* BODY.PEEK[] as response headers and refuses it past
//                      300 KB. FirstSync reports the ratio of the two.
//   NothingChanged     a sync of 10,000 messages in 20 folders where nothing changed, in the
//                      process, with the bytes the server sent per folder (a fixed number of
//                      round trips, no traffic per message).
//   PushLatency        a message delivered into dovecot until it is in the store through the
//                      connection in IDLE (the list follows the store's notification).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/mail/account_secret.h"
#include "platform/mail/account_servers.h"
#include "platform/mail/account_sync.h"
#include "platform/mail/push_watcher.h"
#include "platform/mapi/store_ops.h"
#include "tests/support/cut_proxy.h"
#include "tests/support/mail_servers.h"
#include "tests/support/tool_process.h"

namespace {
// Also the UID range RawFetch asks for and the count FirstSync expects in the Inbox. The names
// RawFetch/10000 and FirstSync/10000 spell it out and must change with it.
constexpr int kInboxMessages = 10000;
// Should divide kInboxMessages evenly, since Filled drops the remainder: 10000 / 20 gives 500
// messages a folder.
constexpr int kFolders = 20;

// The same n gives the same text, and its Message-ID is unique to n. The 24 body lines come to
// 1,334 bytes.
std::string Message(int n) {
  std::string text = "From: Bob Sender <bob@example.com>\nTo: ann@example.com\nSubject: Message " +
                     std::to_string(n) + "\nMessage-ID: <b" + std::to_string(n) +
                     "@example.com>\nDate: Mon, 4 Jan 2027 10:00:00 +0000\nMIME-Version: 1.0\n"
                     "Content-Type: text/plain; charset=utf-8\n\n";
  for (int line = 0; line < 24; ++line)
    text += "Line " + std::to_string(line) + " of a message of an ordinary length, as mail is.\n";
  return text;
}

struct Servers {
  std::unique_ptr<CMailServers> imap;
  bool bReady = false;
};

// Starts and fills a server on the first call and returns the same one afterwards. The folders
// flag counts only until bReady is set, so a given Servers must be passed the same value each
// time. bReady is set last: after a failed start the result is null and the next call tries again
// with a new server.
CMailServers* Filled(Servers* servers, bool folders) {
  if (servers->bReady) return servers->imap.get();
  MailServerOptions options;
  options.bSmtp = false;
  servers->imap.reset(new CMailServers(options));
  std::string error;
  if (!servers->imap->Start(&error)) return nullptr;
  int perFolder = kInboxMessages / kFolders;
  // Message numbers run on across folders, so no Message-ID repeats: message 7 of Folder3 is 3 *
  // 500 + 7 = 1507. INBOX gets nothing in this case.
  for (int f = 0; f < (folders ? kFolders : 0); ++f) {
    std::string name = "Folder" + std::to_string(f);
    servers->imap->Doveadm({"mailbox", "create", name});
    for (int i = 0; i < perFolder; ++i)
      servers->imap->Deliver(name, Message(f * perFolder + i), i % 2 == 0);
  }
  for (int i = 0; !folders && i < kInboxMessages; ++i)
    servers->imap->Deliver("INBOX", Message(i), i % 2 == 0);
  servers->bReady = true;
  return servers->imap.get();
}

Servers g_inbox, g_folders;
// Mean seconds of one RawFetch run. It stays 0 when RawFetch was filtered out or failed, and
// FirstSync then leaves out its ratio. RawFetch must therefore be registered before FirstSync.
double g_rawSeconds = 0;

// The port is a parameter of its own so that UnchangedAccount can send the account through its
// proxy instead of straight to the server.
std::vector<std::string> AddAccountArgs(CMailServers& s, const std::string& store, int port) {
  return {"--store",         store,
          "add-account",     "Work",
          "--email",         "ann@example.com",
          "--user",          s.User(),
          "--imap",          "imaps://127.0.0.1:" + std::to_string(port),
          "--smtp",          "smtps://127.0.0.1:1",
          "--password-file", s.PasswordFile(),
          "--tls-ca",        s.CaFile()};
}

// Wall time and peak resident memory (KiB) of a program run to its end.
double RunMeasured(const std::vector<std::string>& argv, long* maxRssKb, int* exitCode) {
  // The clock starts before the fork, so starting the process is part of the measured time.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // The pointers borrow from argv, which lives until execvp replaces the process; execvp needs
    // the closing null.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and 127 reaches the caller as a non-zero exit code.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage(RUSAGE_CHILDREN) would give the
  // largest of all children so far.
  wait4(pid, &status, 0, &usage);
  *maxRssKb = usage.ru_maxrss;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RawFetch(benchmark::State& state) {
  CMailServers* s = Filled(&g_inbox, false);
  if (!s) return state.SkipWithError("dovecot did not start");
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    long rss = 0;
    int code = 0;
    // curl expands the [1-10000] range itself into one URL per UID, which keeps the whole fetch in
    // one process. This relies on the UIDs starting at 1 without gaps, as in a mailbox filled once
    // and never expunged.
    double seconds =
        RunMeasured({"curl", "-s", "--cacert", s->CaFile(), "-u", s->User() + ":" + s->Password(),
                     "imaps://127.0.0.1:" + std::to_string(s->ImapsPort()) + "/INBOX;UID=[1-" +
                         std::to_string(kInboxMessages) + "]",
                     "-o", "/dev/null"},
                    &rss, &code);
    if (code != 0) return state.SkipWithError("curl failed");
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  if (runs) g_rawSeconds = total / runs;
}
BENCHMARK(RawFetch)
    ->Name("RawFetch/10000")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void FirstSync(benchmark::State& state) {
  CMailServers* s = Filled(&g_inbox, false);
  if (!s) return state.SkipWithError("dovecot did not start");
  // Set in this process so that the tool runs started below inherit both changes: configuration
  // under the server's own directory, and no session bus address.
  setenv("XDG_CONFIG_HOME", (s->Dir() + "/config").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  long peak = 0;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string store = s->Dir() + "/bench.db";
    // The store goes together with its SQLite -wal and -shm files, so every iteration syncs into
    // an empty store and no old log is left beside the new database.
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((store + suffix).c_str());
    RunToolCaptured(AddAccountArgs(*s, store, s->ImapsPort()));
    state.ResumeTiming();
    long rss = 0;
    int code = 0;
    double seconds = RunMeasured({StoreToolPath(), "--store", store, "sync", "Work"}, &rss, &code);
    if (code != 0) return state.SkipWithError("the sync failed");
    state.PauseTiming();
    // An exit code of 0 does not show that all messages arrived, so the Inbox count is checked
    // too. The search depends on the exact key order and spacing of the tool's JSON.
    ToolOutput listed = RunToolCaptured({"--store", store, "--json", "folders", "Work"});
    if (listed.out.find("\"name\": \"Inbox\", \"depth\": 0, \"messages\": " +
                        std::to_string(kInboxMessages)) == std::string::npos)
      return state.SkipWithError("the Inbox does not hold every message");
    state.ResumeTiming();
    state.SetIterationTime(seconds);
    peak = std::max(peak, rss);
    total += seconds;
    ++runs;
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  // Mean sync time over mean raw time: 12 s in 3 runs against a raw mean of 2 s gives 4 / 2 = 2.
  if (g_rawSeconds > 0 && runs) state.counters["x_raw_fetch"] = total / runs / g_rawSeconds;
}
BENCHMARK(FirstSync)
    ->Name("FirstSync/10000")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Set up once: the benchmark runs its body more than once.
struct Unchanged {
  std::unique_ptr<CCutProxy> proxy;
  std::shared_ptr<CStoreDb> db;
  StoreInfo store;
  std::string strError;
};

// The result is kept for the life of the process, failures included: once strError is set, every
// later call returns the same error without trying again.
Unchanged* UnchangedAccount() {
  static Unchanged* made = nullptr;
  if (made) return made;
  made = new Unchanged;
  CMailServers* s = Filled(&g_folders, true);
  if (!s) {
    made->strError = "dovecot did not start";
    return made;
  }
  setenv("XDG_CONFIG_HOME", (s->Dir() + "/config").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  made->proxy.reset(new CCutProxy(s->ImapsPort()));
  std::string path = s->Dir() + "/unchanged.db";
  RunToolCaptured(AddAccountArgs(*s, path, made->proxy->Port()));
  made->db = CStoreDb::Acquire(path, &made->strError);
  if (!made->db || !FindStoreByName(*made->db, "Work", &made->store)) {
    made->strError = "no store";
    return made;
  }
  // This sync downloads all the messages, so that the timed ones find nothing new.
  AccountSyncResult first;
  if (!SyncServerAccount(*made->db, made->store, &first))
    made->strError = "the first sync failed: " + first.error.strText;
  return made;
}

void NothingChanged(benchmark::State& state) {
  Unchanged* account = UnchangedAccount();
  if (!account->strError.empty()) return state.SkipWithError(account->strError.c_str());
  // Discards the bytes relayed before the loop, or the first sync's download would count towards
  // the figure per folder.
  account->proxy->TakeRelayed();
  int64_t folders = 0;
  for (auto _ : state) {
    AccountSyncResult result;
    if (!SyncServerAccount(*account->db, account->store, &result))
      return state.SkipWithError("the sync failed");
    folders = result.counts.nMailboxesRead;
  }
  // Bytes per sync, spread over 20 + 4 folders: 48,000 bytes in 10 iterations are 4,800 a sync and
  // 200 a folder.
  state.counters["server_bytes_per_folder"] = static_cast<double>(account->proxy->TakeRelayed()) /
                                              static_cast<double>(state.iterations()) /
                                              (kFolders + 4);
  state.counters["mailboxes_listed"] = static_cast<double>(folders);
}
BENCHMARK(NothingChanged)->Unit(benchmark::kMillisecond);
void PushLatency(benchmark::State& state) {
  static CMailServers* s = nullptr;
  if (!s) {
    MailServerOptions options;
    options.bSmtp = false;
    s = new CMailServers(options);
    std::string error;
    if (!s->Start(&error)) return state.SkipWithError("dovecot did not start");
  }
  // Marks the setup as done and numbers the messages, so no Message-ID repeats between
  // repetitions. The test below also adds one each time: the first repetition delivers 1 to 20,
  // the second 22 to 41.
  static int64_t made = 0;
  setenv("XDG_CONFIG_HOME", (s->Dir() + "/config").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::string path = s->Dir() + "/push.db";
  if (!made++) {
    RunToolCaptured(AddAccountArgs(*s, path, s->ImapsPort()));
    s->Deliver("INBOX", Message(0), false);
  }
  CPushWatcher watcher(path, "Work", true);
  // Without this wait the first delivery could be picked up by the watcher's starting sync instead
  // of through IDLE.
  if (!watcher.WaitForWaiting(true, 60000)) return state.SkipWithError("no IDLE");
  for (auto _ : state) {
    // Read before the delivery: a sync that finished before a later reading would already be in
    // the count, and the wait would time out.
    long long syncs = watcher.Syncs();
    auto start = std::chrono::steady_clock::now();
    s->Deliver("INBOX", Message(static_cast<int>(made++)), false);
    if (!watcher.WaitSyncsPast(syncs, 10000)) return state.SkipWithError("nothing came");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    // The connection must be back in IDLE before the next delivery, or that one would also be
    // timed waiting for this sync to end.
    watcher.WaitForWaiting(true, 10000);
    state.ResumeTiming();
  }
}
BENCHMARK(PushLatency)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->ComputeStatistics("p50",
                        [](const std::vector<double>& v) {
                          // v holds one mean per repetition, not the single deliveries, so this is
                          // the median of three means: 12, 15 and 30 ms give index 3 / 2 = 1, or
                          // 15 ms.
                          std::vector<double> sorted = v;
                          std::sort(sorted.begin(), sorted.end());
                          return sorted[sorted.size() / 2];
                        })
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
