#include "platform/entry/script_runner.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/backend/headless.h"
#include "platform/sys/sync.h"
#include "platform/sys/text.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"

// Where the commands come from: a parsed file, or standard input read by a thread of its
// own (detached: it may stay blocked in a read when the program ends).
struct ScriptSource {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<ScriptCommand> commands;
  bool eof = false;
  bool stopped = false;
  int exitOverride = -1;
  Backend* backend = nullptr;
  std::function<void(const std::string&)> onShot;  // on the UI thread, after a shot is saved

  // The thread holds its own reference to the source, because being detached it can outlive the
  // runner.
  void ReadStdin(std::shared_ptr<ScriptSource> self) {
    std::thread([self] {
      std::string line;
      for (int number = 1; std::getline(std::cin, line); ++number) {
        ScriptCommand c;
        bool has;
        std::string error;
        bool ok = ParseScriptLine(line, number, &c, &has, &error);
        // Taken only after getline returned, so a blocked read does not hold up the other threads.
        std::lock_guard<std::mutex> lock(self->mutex);
        if (!ok) {
          fprintf(stderr, "stdin:%d: %s\n", number, error.c_str());
          // Ends the script at once: Next looks at exitOverride before the queue, so commands
          // still waiting are dropped. At a normal end of input they are still run.
          self->exitOverride = 2;
          break;
        }
        if (has) self->commands.push_back(c);
        self->cv.notify_all();
        // Called under the lock, so that once Stop has cleared `backend` there no Wake can reach
        // it.
        if (self->backend) self->backend->Wake();
      }
      std::lock_guard<std::mutex> lock(self->mutex);
      self->eof = true;
      self->cv.notify_all();
      if (self->backend) self->backend->Wake();
    }).detach();
  }

  // 1: a command; 0: none yet; -1: the script is over.
  int Next(ScriptCommand* c, bool block) {
    std::unique_lock<std::mutex> lock(mutex);
    if (block)
      cv.wait(lock, [&] { return !commands.empty() || eof || stopped || exitOverride >= 0; });
    if (exitOverride >= 0 || stopped) return -1;
    // End of input counts only once the queue is empty.
    if (commands.empty()) return eof ? -1 : 0;
    *c = commands.front();
    commands.pop_front();
    return 1;
  }
};

namespace {

void Inject(Backend* b, InputEvent::Kind kind, int x = 0, int y = 0, int key = 0,
            bool textFollows = false) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.key = key;
  e.textFollows = textFollows;
  b->Inject(e);
}

void InjectKeys(Backend* b, const ScriptCommand& c) {
  bool down = c.kind != ScriptCommand::KeyUp;
  bool up = c.kind != ScriptCommand::KeyDown;
  if (down) {
    for (int m : c.modifiers) Inject(b, InputEvent::KeyDown, 0, 0, m);
    Inject(b, InputEvent::KeyDown, 0, 0, c.key, c.typed);
  }
  if (up) {
    Inject(b, InputEvent::KeyUp, 0, 0, c.key);
    for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it)
      Inject(b, InputEvent::KeyUp, 0, 0, *it);
  }
}

// A shot that cannot be written ends the script with exit code 4: its pictures are its result.
void TakeShot(ScriptSource& source, const ScriptCommand& c) {
  PlatformComposeScreen();
  if (PlatformSaveScreenPng(c.file.c_str())) {
    printf("shot %s\n", c.file.c_str());
    fflush(stdout);
    if (source.onShot) source.onShot(c.file);
    return;
  }
  fprintf(stderr, "line %d: cannot write %s\n", c.line, c.file.c_str());
  std::lock_guard<std::mutex> lock(source.mutex);
  if (source.exitOverride < 0) source.exitOverride = kExitNoScreenshot;
  source.cv.notify_all();
}

// Commands that happen at once (no time passes).
bool RunInstant(Backend* b, const ScriptCommand& c) {
  switch (c.kind) {
    case ScriptCommand::Tap:
      Inject(b, InputEvent::PenDown, c.x1, c.y1);
      Inject(b, InputEvent::PenUp, c.x1, c.y1);
      return true;
    case ScriptCommand::Down:
      Inject(b, InputEvent::PenDown, c.x1, c.y1);
      return true;
    case ScriptCommand::Move:
      Inject(b, InputEvent::PenMove, c.x1, c.y1);
      return true;
    case ScriptCommand::Up:
      Inject(b, InputEvent::PenUp, c.x1, c.y1);
      return true;
    case ScriptCommand::Key:
    case ScriptCommand::KeyDown:
    case ScriptCommand::KeyUp:
      InjectKeys(b, c);
      return true;
    case ScriptCommand::Rotate:
      Inject(b, InputEvent::Rotate);
      return true;
    case ScriptCommand::Type:
      for (wchar_t ch : Utf8ToWide(c.text)) Inject(b, InputEvent::Char, 0, 0, int(ch));
      return true;
    case ScriptCommand::Char:
      Inject(b, InputEvent::Char, 0, 0, c.key);
      return true;
    default:
      return false;
  }
}

// Position t milliseconds into a drag, on a straight line: from x 0 to 100 in 200 ms, t = 50 gives
// 25. The product is 64 bits wide because script numbers go up to 100000000. A zero duration goes
// straight to the end point, which also avoids the division.
POINT DragPoint(const ScriptCommand& c, int t) {
  if (c.ms <= 0) return POINT{c.x2, c.y2};
  return POINT{LONG(c.x1 + int64_t(c.x2 - c.x1) * t / c.ms),
               LONG(c.y1 + int64_t(c.y2 - c.y1) * t / c.ms)};
}

const int kIdleCapMs = 30000;        // `wait idle` gives up after this (a timer that never stops)
const int kThreadWaitCapMs = 10000;  // real time `wait idle` waits for worker threads
const int kCloseGraceMs = 5000;

// Threads that have their last posts still to make, and posts promised after a pause (the
// list's next notification slice): either way the screen is not finished.
int BusyWorkers() {
  return PlatformRunningThreadCount() + PlatformPendingPostCount();
}

}  // namespace

struct ScriptRunner::Feeder {
  virtual ~Feeder() = default;
  virtual void Stop() {}
};

namespace {

// Headless: runs from the UI thread whenever it has nothing to do.
class HeadlessFeeder : public ScriptRunner::Feeder {
 public:
  HeadlessFeeder(std::shared_ptr<ScriptSource> source, HeadlessBackend* backend)
      : mSource(std::move(source)), mBackend(backend) {
    mBackend->SetIdleHook([this] { return Step(); });
  }
  // The hook captures `this`, so it must be removed before the feeder is gone.
  ~HeadlessFeeder() override { mBackend->SetIdleHook(nullptr); }

 private:
  // Does one small step per call and keeps the command in mCommand between calls, so the UI thread
  // can handle the injected events before the next step. It answers false only when standard input
  // has nothing to offer yet.
  bool Step() {
    if (mClosing) return Linger();
    if (!mActive) {
      int got = mSource->Next(&mCommand, false);
      if (got == 0) return false;  // standard input has no line yet
      if (got < 0 || mCommand.kind == ScriptCommand::Quit) return Close();
      mActive = true;
      mProgress = 0;
    }
    return Continue();
  }

  bool Continue() {
    const ScriptCommand& c = mCommand;
    if (RunInstant(mBackend, c)) return Done();
    switch (c.kind) {
      case ScriptCommand::Drag:
        if (mProgress == 0) Inject(mBackend, InputEvent::PenDown, c.x1, c.y1);
        if (mProgress >= c.ms) {
          Inject(mBackend, InputEvent::PenUp, c.x2, c.y2);
          return Done();
        }
        mBackend->AdvanceClock(1);
        ++mProgress;
        {
          POINT p = DragPoint(c, mProgress);
          Inject(mBackend, InputEvent::PenMove, p.x, p.y);
        }
        return true;
      case ScriptCommand::Pause:
        // A worker thread's work takes no time of the clock: it ends before time moves on.
        if (PlatformRunningThreadCount() > 0 && mThreadWaitMs < kThreadWaitCapMs) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ++mThreadWaitMs;
          return true;
        }
        [[fallthrough]];
      case ScriptCommand::Wait:
        if (mProgress >= c.ms) return Done();
        mBackend->AdvanceClock(1);
        ++mProgress;
        return true;
      case ScriptCommand::WaitIdle:
        // A worker thread (the inbox's load) or a paced post (the list's next notification
        // slice) has its posts still to make: wait for it in real time, with the virtual
        // clock standing still.
        if (BusyWorkers() > 0 && mThreadWaitMs < kThreadWaitCapMs) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ++mThreadWaitMs;
          return true;
        }
        if (PlatformUiIdle(50) && BusyWorkers() == 0) return Done();
        if (++mProgress > kIdleCapMs) {
          fprintf(stderr, "line %d: wait idle: still busy after %d ms\n", c.line, kIdleCapMs);
          return Done();
        }
        mBackend->AdvanceClock(1);
        return true;
      case ScriptCommand::Shot:
        TakeShot(*mSource, c);
        return Done();
      default:
        return Done();
    }
  }

  bool Done() {
    mActive = false;
    // The real-time allowance is per command, so each `wait idle` starts with a full one.
    mThreadWaitMs = 0;
    return true;
  }

  bool Close() {
    mClosing = true;
    Inject(mBackend, InputEvent::Close);
    return true;
  }

  // After the close request the program should end by itself; if it does not, its clock
  // keeps running for a while and then the loop is told to quit.
  bool Linger() {
    if (mProgress++ < kCloseGraceMs) {
      mBackend->AdvanceClock(1);
      return true;
    }
    PostQuitMessage(0);
    return true;
  }

  std::shared_ptr<ScriptSource> mSource;
  HeadlessBackend* mBackend;
  ScriptCommand mCommand;
  bool mActive = false;
  bool mClosing = false;
  int mProgress = 0;
  int mThreadWaitMs = 0;
};

// SDL: a thread feeds the commands in real time.
class RealtimeFeeder : public ScriptRunner::Feeder {
 public:
  RealtimeFeeder(std::shared_ptr<ScriptSource> source, Backend* backend)
      : mSource(std::move(source)), mBackend(backend), mThread([this] { Run(); }) {}
  ~RealtimeFeeder() override { Stop(); }

  // Setting the flag under the lock and notifying ends a running Sleep or a blocked Next. A second
  // call is harmless, since the thread is no longer joinable.
  void Stop() override {
    {
      std::lock_guard<std::mutex> lock(mSource->mutex);
      mSource->stopped = true;
      mSource->cv.notify_all();
    }
    if (mThread.joinable()) mThread.join();
  }

 private:
  bool Sleep(int ms) {  // false once stopped
    std::unique_lock<std::mutex> lock(mSource->mutex);
    // The predicate matters because the reader thread notifies the same variable for each line;
    // only `stopped` may cut a sleep short.
    return !mSource->cv.wait_for(lock, std::chrono::milliseconds(ms),
                                 [&] { return mSource->stopped; });
  }

  // Runs fn on the UI thread and waits for its answer (false when stopped first).
  bool OnUi(std::function<bool()> fn, bool* answer) {
    // Shared with the queued event: if this thread gives up first, the call can still run later
    // and set a promise that exists.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    InputEvent e;
    e.kind = InputEvent::Call;
    e.call = [fn, done] { done->set_value(fn()); };
    mBackend->Inject(e);
    // Waits in slices, with Sleep(0) as a check for a stop. Without it, Stop on the UI thread
    // would join a thread that itself waits for the UI thread.
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
      if (!Sleep(0)) return false;
    *answer = result.get();
    return true;
  }

  void Run() {
    ScriptCommand c;
    while (mSource->Next(&c, true) > 0 && c.kind != ScriptCommand::Quit) {
      if (RunInstant(mBackend, c)) continue;
      bool answer;
      if ((c.kind == ScriptCommand::Wait || c.kind == ScriptCommand::Pause) && !Sleep(c.ms)) return;
      if (c.kind == ScriptCommand::Drag) {
        Inject(mBackend, InputEvent::PenDown, c.x1, c.y1);
        for (int t = 10; t < c.ms; t += 10) {
          if (!Sleep(10)) return;
          POINT p = DragPoint(c, t);
          Inject(mBackend, InputEvent::PenMove, p.x, p.y);
        }
        Inject(mBackend, InputEvent::PenUp, c.x2, c.y2);
      }
      if (c.kind == ScriptCommand::WaitIdle)
        for (int waited = 0; waited < kIdleCapMs; waited += 10) {
          if (!OnUi([] { return PlatformUiIdle(50) && BusyWorkers() == 0; }, &answer)) return;
          if (answer) break;
          if (!Sleep(10)) return;
        }
      if (c.kind == ScriptCommand::Shot) {
        ScriptSource* source = mSource.get();
        if (!OnUi(
                [source, c] {
                  TakeShot(*source, c);
                  return true;
                },
                &answer))
          return;
      }
    }
    Inject(mBackend, InputEvent::Close);
    if (Sleep(kCloseGraceMs)) {
      InputEvent e;
      e.kind = InputEvent::Call;
      e.call = [] { PostQuitMessage(0); };
      mBackend->Inject(e);
    }
  }

  std::shared_ptr<ScriptSource> mSource;
  Backend* mBackend;
  // Must stay the last member: members are initialized in this order, and Run uses the other two
  // as soon as the thread starts.
  std::thread mThread;
};

}  // namespace

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands)
    : mSource(std::make_shared<ScriptSource>()) {
  mSource->commands.assign(commands.begin(), commands.end());
  mSource->eof = true;
}

// Leaves eof false, which is what tells Start to read standard input.
ScriptRunner::ScriptRunner() : mSource(std::make_shared<ScriptSource>()) {}

ScriptRunner::~ScriptRunner() {
  Stop();
}

// The backend is stored before the reader starts, so the first line can already wake it. With
// `headless` set, `backend` must really be a HeadlessBackend, because the cast is unchecked.
void ScriptRunner::Start(Backend* backend, bool headless) {
  {
    std::lock_guard<std::mutex> lock(mSource->mutex);
    mSource->backend = backend;
  }
  if (!mSource->eof) mSource->ReadStdin(mSource);
  if (headless)
    mFeeder = std::make_unique<HeadlessFeeder>(mSource, static_cast<HeadlessBackend*>(backend));
  else
    mFeeder = std::make_unique<RealtimeFeeder>(mSource, backend);
}

// The feeder goes first and without the lock held, since its own Stop takes the same mutex.
// Clearing `backend` then keeps a reader still blocked on input from waking it later.
void ScriptRunner::Stop() {
  if (mFeeder) mFeeder->Stop();
  mFeeder.reset();
  std::lock_guard<std::mutex> lock(mSource->mutex);
  mSource->backend = nullptr;
}

void ScriptRunner::SetShotHook(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(mSource->mutex);
  mSource->onShot = std::move(hook);
}

int ScriptRunner::ExitOverride() const {
  // Locked even after Stop, because the detached reader may still be writing.
  std::lock_guard<std::mutex> lock(mSource->mutex);
  return mSource->exitOverride;
}
