// The title area's dropdowns on the headless screen over a real store of 200 folders: a tap
// that opens a dropdown, timed until its first frame is presented (the first opening
// creates the window and loads its skin; later ones move, lay out and show it), and a storm
// of 60 expanders opened and closed in the folder dropdown, each step timed to its frame,
// with the window's place checked after each step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/controls/account_dropdown.h"
#include "app/controls/folder_dropdown.h"
#include "app/list/account_rows.h"
#include "app/list/inbox_context.h"
#include "app/resources/strings.h"
#include "app/resources/ui_messages.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapiex.h"
#include "app/store/store_text.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/debug.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "platform/win/window_impl.h"

namespace {

constexpr int kProjects = 20;
constexpr int kPartsPerProject = 9;  // 20 + 20 x 9 = 200 folders below the Inbox
constexpr int kEmailAccounts = 6;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void CreateFolderIn(IMAPIFolder* pParent, const std::wstring& strName, IMAPIFolder** ppFolder) {
  std::wstring name = strName;
  IMAPIFolder* pFolder = nullptr;
  pParent->CreateFolder(FOLDER_GENERIC, &name[0], nullptr, nullptr, MAPI_UNICODE, &pFolder);
  if (ppFolder != nullptr)
    *ppFolder = pFolder;
  else if (pFolder != nullptr)
    pFolder->Release();
}

// A store database with 200 folders below the SMS inbox and a few e-mail accounts, made once
// for the run; the inbox context then holds its folder tree and its account rows.
void PrepareContext() {
  struct TempRoot {
    std::string path;
    TempRoot() {
      PlatformSetDebugSink([](const std::wstring&) {});
      char tmpl[] = "/tmp/morvane-bench-controls-XXXXXX";
      path = mkdtemp(tmpl);
      setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
      PlatformSetStorePath((path + "/store.db").c_str());
      RegisterStringResources(nullptr);
      SetStoreTextInstance(nullptr);
      IMAPISession* pSession = nullptr;
      if (MAPILogonEx(0, nullptr, nullptr, 0, &pSession) == S_OK) {
        for (int i = 0; i < kEmailAccounts; ++i) {
          const std::wstring strName = L"Mail account " + std::to_wstring(i + 1);
          const std::wstring strAddress = L"user" + std::to_wstring(i + 1) + L"@example.org";
          IMsgStore* pStore = nullptr;
          if (pSession->CreateMsgStore(strName.c_str(), strAddress.c_str(), &pStore) == S_OK)
            pStore->Release();
        }
        pSession->Logoff(0, 0, 0);
        pSession->Release();
      }
      CMAPIEX mapi;
      mapi.Logon();
      mapi.OpenStore(L"SMS");
      CMapiFolder* pInbox = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
      for (int p = 0; pInbox != nullptr && p < kProjects; ++p) {
        IMAPIFolder* pProject = nullptr;
        CreateFolderIn(pInbox->GetFolder(), L"Project " + std::to_wstring(p + 10), &pProject);
        for (int q = 0; pProject != nullptr && q < kPartsPerProject; ++q)
          CreateFolderIn(pProject, L"Part " + std::to_wstring(q + 1), nullptr);
        if (pProject != nullptr) pProject->Release();
      }
    }
    ~TempRoot() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static TempRoot temp;

  CInboxContext& context = GetInboxContext();
  CMAPIEX mapi;
  mapi.Logon();
  context.accountRows.clear();
  EnumerateAccounts(mapi, context.accountRows);
  MessageItem closing;
  closing.strTitle = L"New E-mail Account";
  context.accountRows.push_back(closing);
  context.nAccountIndex = 0;
  mapi.OpenStore(L"SMS");
  mapi.OpenRootFolder(true);
  ClearFolderTree(&context.folderTree);
  BuildFolderTree(mapi.GetCurrentFolder(), &context.folderTree);
  context.nFolderIndex = 0;
  context.folderEntryID.Clear();
}

int CountFolders(const CFolderNode& node) {
  int n = 0;
  for (const FOLDERENTRY& entry : node.entries)
    n += 1 + (entry.pChild != nullptr ? CountFolders(*entry.pChild) : 0);
  return n;
}

void ExpandAll(CFolderNode& node, LONG bExpanded) {
  for (FOLDERENTRY& entry : node.entries) {
    if (entry.pChild == nullptr) continue;
    entry.bExpanded = bExpanded;
    ExpandAll(*entry.pChild, bExpanded);
  }
}

// Stands in for the main window: a press on it opens the dropdown through UM_SHOW_DROPDOWN,
// or closes the open one, as the title area's buttons do.
class CBenchOwner : public CWindowImpl<CBenchOwner> {
 public:
  ~CBenchOwner() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  }
  HWND Create() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CBenchOwner::WindowProc;
    wc.lpszClassName = L"MorvaneBenchOwner";
    RegisterClassW(&wc);
    const RECT rc = PlatformWorkArea();
    return CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_VISIBLE, rc.left, rc.top,
                           rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, nullptr, this);
  }

  CFolderDropDown* pFolder = nullptr;
  CAccountDropDown* pAccount = nullptr;

  BEGIN_MESSAGE_MAP(CBenchOwner)
  MESSAGE_HANDLER(WM_LBUTTONUP, CBenchOwner::OnPenUp)
  MESSAGE_HANDLER(UM_SHOW_DROPDOWN, CBenchOwner::OnShowDropdown)
  MESSAGE_HANDLER(WM_PAINT, CBenchOwner::OnPaint)
  END_MESSAGE_MAP()

 private:
  LRESULT OnPenUp(UINT, WPARAM, LPARAM, BOOL&) {
    if (pFolder != nullptr && pFolder->IsOpen()) return pFolder->Hide(), 0;
    if (pAccount != nullptr && pAccount->IsOpen()) return pAccount->Hide(), 0;
    PostMessageW(m_hWnd, UM_SHOW_DROPDOWN, pFolder != nullptr ? 2 : 1, 0);
    return 0;
  }
  LRESULT OnShowDropdown(UINT, WPARAM wParam, LPARAM, BOOL&) {
    if (wParam == 2 && pFolder != nullptr) pFolder->Open(m_hWnd, nullptr);
    if (wParam == 1 && pAccount != nullptr) pAccount->Open(m_hWnd, nullptr);
    return 0;
  }
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
    PAINTSTRUCT ps = {};
    HDC hdc = BeginPaint(m_hWnd, &ps);
    RECT rc = {};
    GetClientRect(m_hWnd, &rc);
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(m_hWnd, &ps);
    return 0;
  }
};

RECT RectOf(const CFolderDropDown& dropdown) {
  RECT rc = {};
  GetWindowRect(dropdown.m_hWnd, &rc);
  return rc;
}

// A press on the owner below any dropdown (screen pixels).
constexpr int kTapX = 230;
constexpr int kTapY = 330;

// One tap timed until the screen has presented a frame after it.
double TimedTap(HeadlessScreen& screen, int x, int y, bool* pbPresented) {
  const int nBefore = screen.Backend()->PresentCount();
  const Clock::time_point start = Clock::now();
  screen.Tap(x, y);
  const double fMs = MillisecondsSince(start);
  *pbPresented = screen.Backend()->PresentCount() > nBefore;
  return fMs;
}

// Taps that open the dropdown the owner's slot names, each timed until its frame is
// presented; bFirst: a new dropdown each time (window created, skin loaded), else the same
// one again.
template <class TDropDown>
void TimeOpenings(benchmark::State& state, bool bFirst, TDropDown* CBenchOwner::*pSlot) {
  HeadlessScreen screen(240, 400);
  CBenchOwner owner;
  owner.Create();
  auto pDropdown = std::make_unique<TDropDown>();
  owner.*pSlot = pDropdown.get();
  screen.PumpUntilIdle();
  if (!bFirst) screen.Tap(kTapX, kTapY), screen.Tap(kTapX, kTapY);  // created once, closed
  double fWorst = 0;
  int nMissed = 0;
  for (auto _ : state) {
    bool bPresented = false;
    const double fMs = TimedTap(screen, kTapX, kTapY, &bPresented);
    state.SetIterationTime(fMs / 1000.0);
    fWorst = std::max(fWorst, fMs);
    if (!bPresented || !pDropdown->IsOpen()) ++nMissed;
    screen.Tap(kTapX, kTapY);  // closes it
    if (bFirst) {
      pDropdown = std::make_unique<TDropDown>();
      owner.*pSlot = pDropdown.get();
    }
  }
  state.counters["worst_ms"] = fWorst;
  state.counters["not_shown"] = nMissed;
}

// range(0): 0 the tree as read (subfolders closed), 1 every folder open.
// range(1): 1 a new dropdown each time, 0 the same one again.
void BM_OpenFolderDropdown(benchmark::State& state) {
  PrepareContext();
  ExpandAll(GetInboxContext().folderTree, static_cast<LONG>(state.range(0)));
  TimeOpenings(state, state.range(1) != 0, &CBenchOwner::pFolder);
  state.counters["folders"] = CountFolders(GetInboxContext().folderTree);
  state.counters["rows"] = CountVisibleFolders(&GetInboxContext().folderTree);
}
BENCHMARK(BM_OpenFolderDropdown)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"open", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenAccountDropdown(benchmark::State& state) {
  PrepareContext();
  TimeOpenings(state, state.range(0) != 0, &CBenchOwner::pAccount);
  state.counters["accounts"] = static_cast<double>(GetInboxContext().accountRows.size());
}
BENCHMARK(BM_OpenAccountDropdown)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("first")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 60 expander taps: the Inbox (crossing the five-row line each time) and a project folder
// inside it, each tap timed until its frame is presented.
void BM_ExpandCollapseStorm(benchmark::State& state) {
  PrepareContext();
  ExpandAll(GetInboxContext().folderTree, 0);
  HeadlessScreen screen(240, 400);
  CBenchOwner owner;
  owner.Create();
  CFolderDropDown dropdown;
  owner.pFolder = &dropdown;
  screen.PumpUntilIdle();
  screen.Tap(kTapX, kTapY);
  const RECT rcStart = RectOf(dropdown);
  // Inbox is row 0 at depth 0; the first project is row 1 at depth 1 while the Inbox is open.
  const int kSteps[4][2] = {{0, 20}, {1, 30}, {1, 30}, {0, 20}};
  double fWorst = 0;
  int nDrift = 0;
  int nMissed = 0;
  for (auto _ : state) {
    double fStorm = 0;
    for (int i = 0; i < 60; ++i) {
      const RECT rc = RectOf(dropdown);
      bool bPresented = false;
      const double fMs = TimedTap(screen, rc.left + kSteps[i % 4][1],
                                  rc.top + 49 * kSteps[i % 4][0] + 24, &bPresented);
      fStorm += fMs;
      fWorst = std::max(fWorst, fMs);
      if (!bPresented) ++nMissed;
      const RECT rcNow = RectOf(dropdown);
      const RECT rcRule = CFolderDropDown::WindowRectFor(FALSE, dropdown.RowCount());
      POINT origin = {0, 0};
      ClientToScreen(owner.m_hWnd, &origin);
      nDrift += std::abs(rcNow.top - origin.y - rcRule.top) +
                std::abs(rcNow.bottom - origin.y - rcRule.bottom);
    }
    state.SetIterationTime(fStorm / 1000.0);
    const RECT rcEnd = RectOf(dropdown);
    nDrift += std::abs(rcEnd.top - rcStart.top) + std::abs(rcEnd.bottom - rcStart.bottom);
  }
  state.counters["worst_step_ms"] = fWorst;
  state.counters["drift_px"] = nDrift;
  state.counters["not_shown"] = nMissed;
}
BENCHMARK(BM_ExpandCollapseStorm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
