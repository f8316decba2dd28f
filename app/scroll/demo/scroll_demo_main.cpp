// scroll-demo [platform options] [folder-dropdown|account-dropdown|folder-dialog|message-list]
//             [ROWS]
// Shows a plain list of ROWS rows (default 20) scrolled with the named list's parameters.
// Prints "activate ROW" when a row is activated and "rest offset=... selection=..." whenever
// an animation has come to rest, so a script can follow the engine.
#include <cstdio>
#include <cwchar>
#include <string>

#include "app/scroll/demo/scroll_demo_list.h"
#include "platform/entry/entry.h"
#include "platform/win/screen.h"

namespace {

struct DemoHost {
  const wchar_t* pszName;
  const ScrollHostParams& (*pfnParams)();
  bool bDropdown;
  int nRowHeight;
  int nListTop;
};

const DemoHost kHosts[] = {
    {L"folder-dropdown", FolderDropdownScrollParams, true, 49, 0},
    {L"account-dropdown", AccountDropdownScrollParams, true, 49, 0},
    {L"folder-dialog", FolderDialogScrollParams, false, 59, 53},
    {L"message-list", MessageListScrollParams, false, 50, 0},
};

const DemoHost* FindHost(const std::wstring& strName) {
  for (const DemoHost& host : kHosts)
    if (strName == host.pszName) return &host;
  return nullptr;
}

// Dropdowns hang under the title area, at most five rows (four in landscape) tall; the other
// lists fill the work area.
RECT WindowRect(const DemoHost& host, int nRows, int nRowHeight, BOOL bLandscape) {
  RECT rc = PlatformWorkArea();
  if (!host.bDropdown) return rc;
  const int nLimit = bLandscape ? 4 : 5;
  const int nHeight = nRows > nLimit ? nLimit * nRowHeight : nRows * nRowHeight + 8;
  rc.right = rc.left + (bLandscape ? 166 : 169);
  rc.bottom = rc.top + nHeight;
  return rc;
}

void PrintRest(CScrollDemoList& list) {
  std::printf("rest offset=%.2f selection=%d\n", list.Scroller().offset, list.Scroller().selection);
  std::fflush(stdout);
}

}  // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int) {
  std::wstring strHost = L"folder-dropdown";
  int nRows = 20;
  wchar_t szHost[64] = L"";
  const int nWords =
      std::swscanf(lpCmdLine != nullptr ? lpCmdLine : L"", L"%63ls %d", szHost, &nRows);
  if (nWords >= 1) strHost = szHost;
  const DemoHost* pHost = FindHost(strHost);
  if (pHost == nullptr || nRows < 0) {
    std::fprintf(stderr,
                 "usage: scroll-demo [folder-dropdown|account-dropdown|folder-dialog|"
                 "message-list] [ROWS]\n");
    return 2;
  }

  const RECT rcScreen = PlatformScreenRect();
  const BOOL bLandscape = rcScreen.right - rcScreen.left >= rcScreen.bottom - rcScreen.top;
  const int nRowHeight = pHost->bDropdown && bLandscape ? 36 : pHost->nRowHeight;
  CScrollDemoList list(pHost->pfnParams(), {nRows, nRowHeight, pHost->nListTop, bLandscape});
  if (list.Create(nullptr, WindowRect(*pHost, nRows, nRowHeight, bLandscape), hInstance) == nullptr)
    return 1;
  list.SetNotifyWindow(list.m_hWnd);
  list.SetQuitOnDestroy(TRUE);
  SetActiveWindow(list.m_hWnd);
  SetFocus(list.m_hWnd);

  MSG msg;
  UINT_PTR uLastTimer = 0;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == UM_DEMO_ROW_ACTIVATED) {
      std::printf("activate %d\n", static_cast<int>(msg.wParam));
      std::fflush(stdout);
      continue;
    }
    DispatchMessageW(&msg);
    const UINT_PTR uTimer = list.Scroller().RunningTimer();
    if (uLastTimer != 0 && uTimer == 0) PrintRest(list);
    uLastTimer = uTimer;
  }
  return static_cast<int>(msg.wParam);
}
