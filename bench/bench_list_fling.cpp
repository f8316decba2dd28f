// The message list flung through 10,000 rows for ten seconds on its 1 ms timer: every tick
// moves the list and paints it through the list painter into an off-screen surface that is
// copied to the window, as the main window does. The goal is a slowest frame under 16.7 ms.
// Beside it, one paint of a screenful of rows alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/list/list_painter.h"
#include "app/resources/ui_messages.h"
#include "app/skin/offscreen_surface.h"
#include "platform/sys/debug.h"
#include "platform/win/testing.h"
#include "platform/win/window_impl.h"
#include "tests/support/resource_instance.h"

namespace {

constexpr int kTop = 26;  // the work area's top on the screen
constexpr int kRows = 10000;
const RECT kListArea = {0, 53, 240, 348};

std::vector<MessageItem> Rows() {
  static const wchar_t* kClasses[] = {L"IPM.SMStext", L"IPM.Note", L"IPM.MMS", L"IPM.SMStext.SIM"};
  std::vector<MessageItem> rows(kRows);
  for (int i = 0; i < kRows; ++i) {
    MessageItem& item = rows[i];
    item.strName = L"Sender number " + std::to_wstring(i);
    item.strTime = L"12/" + std::to_wstring(1 + i % 28) + L"/26";
    item.strSubject = L"The text of message " + std::to_wstring(i) +
                      L", long enough to need an ellipsis at the end of its row";
    item.strClass = kClasses[i % 4];
    item.dwFlags = i % 5 == 0 ? 0 : 1;
  }
  return rows;
}

// The main window as far as the list sees it: forwards pen and timer messages and paints the
// frame through the list painter.
class CFlingHost : public CWindowImpl<CFlingHost> {
 public:
  CFlingHost() : rows(Rows()) {
    CreateFontTable(fonts);
    LoadSkinImages(icons, MessageListImageNames, SKIN_ICON_FOLDER);
  }
  ~CFlingHost() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
    frame.Destroy();
    DeleteFontTable(fonts);
  }
  HWND Create() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CFlingHost::WindowProc;
    wc.lpszClassName = L"MorvaneBenchFlingHost";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_VISIBLE | WS_POPUP, 0, kTop, 240, 348,
                           nullptr, nullptr, nullptr, this);
  }
  void LayOut() {
    touch.SetParentWindow(m_hWnd);
    touch.EnableScrolling(TRUE);
    touch.EnableSwipe(TRUE);
    touch.SetListArea(kListArea);
    touch.SetRowHeight(59);
    touch.SetMarkerRect({180, 7, 233, 49});
    touch.SetList(kRows, TRUE);
  }

  CListTouch touch;
  std::vector<MessageItem> rows;
  FontTable fonts = {};
  SkinImageList icons;
  COffscreenSurface frame;
  int nPaints = 0;

  BEGIN_MESSAGE_MAP(CFlingHost)
  MESSAGE_HANDLER(WM_PAINT, CFlingHost::OnPaint)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CFlingHost::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CFlingHost::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CFlingHost::OnPen)
  MESSAGE_HANDLER(WM_TIMER, CFlingHost::OnTimer)
  END_MESSAGE_MAP()

 private:
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
    PAINTSTRUCT ps = {};
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (frame.GetDC() == nullptr) frame.Create(hdc, 240, 348);
    RECT rcClient = {0, 0, 240, 348};
    FillRect(frame.GetDC(), &rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ListPaintParams params;
    params.hInstance = ProgramResourceInstance();
    params.nLayout = 1;
    params.pRows = &rows;
    params.pTouch = &touch;
    params.pIcons = &icons;
    params.pFonts = &fonts;
    PaintMessageList(frame.GetDC(), params);
    BitBlt(hdc, 0, 0, 240, 348, frame.GetDC(), 0, 0, SRCCOPY);
    EndPaint(m_hWnd, &ps);
    ++nPaints;
    return 0;
  }
  LRESULT OnPen(UINT uMsg, WPARAM, LPARAM lParam, BOOL&) {
    touch.OnPen(uMsg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
  }
  LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&) {
    touch.OnScrollTimer(static_cast<UINT_PTR>(wParam));
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
  }
};

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Ten seconds of the virtual clock: a finger flicks the list every 12 ms, up until the end of
// the rows is in view, then down again; every millisecond between is one frame.
void BM_FlingThroughTenThousandRows(benchmark::State& state) {
  PlatformSetDebugSink([](const std::wstring&) {});
  for (auto _ : state) {
    HeadlessScreen screen(240, 400);
    CFlingHost host;
    host.Create();
    host.LayOut();
    screen.PumpUntilIdle();
    const float fBottom = static_cast<float>(host.touch.Scroller().BottomLimit());

    std::vector<double> frames;
    frames.reserve(12000);
    auto frame = [&frames](auto&& step) {
      const Clock::time_point start = Clock::now();
      step();
      frames.push_back(Ms(Clock::now() - start));
    };
    bool bUp = true;
    int nTurns = 0;
    float fFurthest = 0.0f;
    const uint64_t uEnd = screen.Now() + 10000;
    while (screen.Now() < uEnd) {
      const float fOffset = host.touch.Offset();
      fFurthest = std::min(fFurthest, fOffset);
      if (bUp && fOffset < fBottom + 600.0f) bUp = false, ++nTurns;
      if (!bUp && fOffset > -600.0f) bUp = true, ++nTurns;
      // A flick of 280 px: two 140 px steps inside the list area.
      const int y0 = bUp ? 340 : 60;
      const int dy = bUp ? -140 : 140;
      frame([&] { screen.PenDown(120, kTop + y0); });
      frame([&] { screen.PenMove(120, kTop + y0 + dy); });
      frame([&] { screen.PenMove(120, kTop + y0 + 2 * dy); });
      frame([&] { screen.PenUp(120, kTop + y0 + 2 * dy); });
      for (int i = 0; i < 12; ++i) frame([&] { screen.Advance(1); });
    }
    const auto itSlowest = std::max_element(frames.begin(), frames.end());
    const double fSlowest = *itSlowest;
    // The first frames draw every glyph and icon for the first time.
    const double fSlowestWarm = *std::max_element(frames.begin() + 16, frames.end());
    double fSum = 0;
    for (double f : frames) fSum += f;
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = double(frames.size());
    state.counters["paints"] = host.nPaints;
    state.counters["slowest_frame_ms"] = fSlowest;
    state.counters["slowest_frame_at"] = double(itSlowest - frames.begin());
    state.counters["slowest_after_first_flick_ms"] = fSlowestWarm;
    state.counters["p99_frame_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["mean_frame_ms"] = fSum / double(frames.size());
    state.counters["rows_reached"] = -fFurthest / 59.0f;
    state.counters["turns"] = nTurns;
  }
  PlatformSetDebugSink({});
}
BENCHMARK(BM_FlingThroughTenThousandRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// One paint of the visible rows into the frame buffer, away from the window system.
void BM_PaintVisibleRows(benchmark::State& state) {
  PlatformSetDebugSink([](const std::wstring&) {});
  HeadlessScreen screen(240, 400);
  CFlingHost host;
  host.LayOut();
  HDC hdcScreen = GetDC(nullptr);
  COffscreenSurface surface;
  surface.Create(hdcScreen, 240, 348);
  ReleaseDC(nullptr, hdcScreen);
  ListPaintParams params;
  params.hInstance = ProgramResourceInstance();
  params.nLayout = 1;
  params.pRows = &host.rows;
  params.pTouch = &host.touch;
  params.pIcons = &host.icons;
  params.pFonts = &host.fonts;
  host.touch.Scroller().offset = -123456.0f;
  host.touch.SetSelection(2094);
  for (auto _ : state) PaintMessageList(surface.GetDC(), params);
  PlatformSetDebugSink({});
}
BENCHMARK(BM_PaintVisibleRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
