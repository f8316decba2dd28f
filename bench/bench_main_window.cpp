// One whole frame of the main window as its paint composes it (white fill, the message
// list's visible rows, the title area with its buttons, the status strip, the copy to the
// window), on the demo store's SMS inbox in a 240 x 400 portrait screen, beside a plain copy of
// a frame of that size; each frame also as a ratio to that copy measured in the same run
// (vs_memcpy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/resources/resources.h"
#include "app/shell/main_frame.h"
#include "app/shell/message_loop.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/mapi/mapi.h"
#include "platform/win/testing.h"

namespace {

std::string g_strTool;  // morvane-store beside this program

HINSTANCE BenchInstance() {
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// The inbox on a fresh demo store, its first load done.
class InboxOnScreen {
 public:
  InboxOnScreen() : m_screen(240, 400) {
    char dir[] = "/tmp/morvane-bench-frame-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    m_strDir = dir;
    const std::string strStore = m_strDir + "/store.db";
    const std::string strCommand = g_strTool + " --store " + strStore + " demo >/dev/null";
    if (std::system(strCommand.c_str()) != 0) return;
    PlatformSetStorePath(strStore.c_str());
    setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_strDir.c_str(), 1);
    RegisterProgramResources(BenchInstance());
    _Module.Init(BenchInstance());
    _Module.AddMessageLoop(&m_loop);
    m_frame.reset(new CMainFrame());
    m_frame->Create(BenchInstance(), L"Morvane");
    ShowWindow(m_frame->m_hWnd, SW_SHOW);
    for (int i = 0; i < 10000 && !m_frame->MainWindow().List().IsIdle(); ++i) {
      m_screen.PumpUntilIdle();
      usleep(100);
    }
    m_screen.PumpUntilIdle();
    // Half a row scrolled: a row cut at the top and one at the bottom, as while dragging.
    m_frame->MainWindow().List().Touch().Scroller().offset = -30.0f;
    // The first frame lays the texts out; the runs measure the frames after it.
    InvalidateRect(View(), nullptr, FALSE);
    m_screen.PumpUntilIdle();
  }
  ~InboxOnScreen() {
    if (m_frame && m_frame->m_hWnd != nullptr) DestroyWindow(m_frame->m_hWnd);
    m_screen.PumpUntilIdle();
    m_frame.reset();
    _Module.RemoveMessageLoop();
    _Module.Term();
    PlatformSetStorePath(nullptr);
    if (!m_strDir.empty()) std::system(("rm -rf " + m_strDir).c_str());
  }
  bool Ready() const { return m_frame && m_frame->MainWindow().List().RowCount() >= 7; }
  HWND View() const { return m_frame->MainWindow().m_hWnd; }
  CMessageList& List() { return m_frame->MainWindow().List(); }
  const COffscreenSurface& Frame() const { return m_frame->MainWindow().FrameBuffer(); }

 private:
  HeadlessScreen m_screen;
  std::string m_strDir;
  CMessageLoop m_loop;
  std::unique_ptr<CMainFrame> m_frame;
};

// One inbox for every run: the inbox context it opens lives as long as the process.
InboxOnScreen& Inbox() {
  static InboxOnScreen* pInbox = new InboxOnScreen();
  return *pInbox;
}

// The floor, measured in this process and run: one plain copy of the frame's bytes, the
// fastest of several batches, in microseconds.
double MemcpyOfTheFrameUs() {
  static const double us = [] {
    const size_t cb = 240u * 348u * 4u;
    std::vector<unsigned char> from(cb, 0x5A), to(cb);
    double best = 1e9;
    for (int batch = 0; batch < 50; ++batch) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 100; ++i) {
        std::memcpy(to.data(), from.data(), cb);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      }
      std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count() / 100);
    }
    return best;
  }();
  return us;
}

// Times the loop of state as a whole and reports its mean against the frame's copy.
template <typename Frame>
void RunAgainstMemcpy(benchmark::State& state, Frame frame) {
  const double floorUs = MemcpyOfTheFrameUs();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  state.counters["memcpy_us"] = floorUs;
  state.counters["vs_memcpy"] = took.count() / static_cast<double>(state.iterations()) / floorUs;
}

void BM_MainWindowFrame(benchmark::State& state) {
  InboxOnScreen& inbox = Inbox();
  if (!inbox.Ready()) {
    state.SkipWithError("the demo store did not load");
    return;
  }
  RunAgainstMemcpy(state, [&inbox] {
    InvalidateRect(inbox.View(), nullptr, FALSE);
    UpdateWindow(inbox.View());
  });
  state.counters["width"] = inbox.Frame().Width();
  state.counters["height"] = inbox.Frame().Height();
}
BENCHMARK(BM_MainWindowFrame)->Unit(benchmark::kMicrosecond);

// A frame whose every row's text is new, as after a page scroll: the text cache emptied
// before each frame, so each text is laid out, shaped and drawn anew.
void BM_MainWindowFrameEveryTextNew(benchmark::State& state) {
  InboxOnScreen& inbox = Inbox();
  if (!inbox.Ready()) {
    state.SkipWithError("the demo store did not load");
    return;
  }
  RunAgainstMemcpy(state, [&inbox] {
    gdi::FlushTextCache();
    InvalidateRect(inbox.View(), nullptr, FALSE);
    UpdateWindow(inbox.View());
  });
}
BENCHMARK(BM_MainWindowFrameEveryTextNew)->Unit(benchmark::kMicrosecond);

// The list's part of the frame alone.
void BM_ListPartOfTheFrame(benchmark::State& state) {
  InboxOnScreen& inbox = Inbox();
  if (!inbox.Ready()) {
    state.SkipWithError("the demo store did not load");
    return;
  }
  RunAgainstMemcpy(state, [&inbox] { inbox.List().PaintList(inbox.Frame().GetDC()); });
}
BENCHMARK(BM_ListPartOfTheFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheFrame(benchmark::State& state) {
  const size_t cb = 240u * 348u * 4u;
  std::vector<unsigned char> from(cb, 0x5A), to(cb);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), cb);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string strSelf = argv[0];
  g_strTool = strSelf.substr(0, strSelf.rfind('/') + 1) + "morvane-store";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
