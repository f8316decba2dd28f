// The window system: dispatch throughput of posted messages (headless), and how many
// ticks of a 1 ms timer arrive in one second on the headless backend following real time and
// on the SDL backend (needs a display: run under xvfb-run when there is none). The goal for
// both is at least 900 of 1000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "platform/backend/headless.h"
#include "platform/backend/sdl.h"
#include "platform/win/automation.h"
#include "platform/win/surface_internal.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace {

long gCount = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER || msg == WM_TIMER) {
    ++gCount;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateCounter() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = L"BenchCounter";
  RegisterClassW(&wc);
  return CreateWindowW(L"BenchCounter", L"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

void BM_PostAndDispatch(benchmark::State& state) {
  HeadlessScreen screen;
  HWND hwnd = CreateCounter();
  screen.PumpUntilIdle();
  const int batch = int(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessageW(hwnd, WM_USER, i, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostAndDispatch)->Arg(1)->Arg(1000);

LRESULT FillingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  RECT update;
  BOOL erased;
  PlatformBeginPaint(hwnd, &update, &erased);
  cairo_t* cr = cairo_create(PlatformWindowSurface(hwnd));
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_paint(cr);
  cairo_destroy(cr);
  PlatformEndPaint(hwnd);
  return 0;
}

// One frame of a full-screen window: its paint, the composition and the present.
void BM_RepaintAndCompose(benchmark::State& state) {
  HeadlessScreen screen;
  WNDCLASSW wc{};
  wc.lpfnWndProc = FillingProc;
  wc.lpszClassName = L"BenchFiller";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"BenchFiller", L"Bench", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  screen.PumpUntilIdle();
  for (auto _ : state) {
    InvalidateRect(hwnd, nullptr, FALSE);
    screen.PumpUntilIdle();
  }
}
BENCHMARK(BM_RepaintAndCompose);

// The ticks a 1 ms timer gets in one second of real time on the attached backend.
long OneMsTimerTicksInOneSecond(HWND hwnd) {
  gCount = 0;
  SetTimer(hwnd, 1, 1, nullptr);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  MSG msg;
  while (std::chrono::steady_clock::now() < end && GetMessageW(&msg, nullptr, 0, 0))
    DispatchMessageW(&msg);
  KillTimer(hwnd, 1);
  return gCount;
}

// The ticks of a 1 ms timer in one second on the backend, which goes again afterwards.
void CountTicksOn(benchmark::State& state, std::unique_ptr<Backend> backend) {
  PlatformAttachBackend(std::move(backend));
  HWND hwnd = CreateCounter();
  long ticks = 0;
  for (auto _ : state) ticks = OneMsTimerTicksInOneSecond(hwnd);
  state.counters["ticks_of_1000"] = double(ticks);
  DestroyWindow(hwnd);
  PlatformAttachBackend(nullptr);
}

void BM_HeadlessRealTimeOneMsTimerTicksInOneSecond(benchmark::State& state) {
  CountTicksOn(state, std::make_unique<HeadlessBackend>(240, 400, /*realtime=*/true));
}
BENCHMARK(BM_HeadlessRealTimeOneMsTimerTicksInOneSecond)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SdlOneMsTimerTicksInOneSecond(benchmark::State& state) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  std::string error;
  auto backend = CreateSdlBackend(240, 400, 1, &error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  CountTicksOn(state, std::move(backend));
}
BENCHMARK(BM_SdlOneMsTimerTicksInOneSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
