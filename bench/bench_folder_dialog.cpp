// Opening the folder dialog on a store with 200 folders: from the main window's call to the
// first frame the headless screen presents (logon, the tree read from the store, layout,
// painting and composition). The goal is under 16.7 ms. The dialog is closed again outside
// the timing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/controls/folder_dialog.h"
#include "app/list/inbox_context.h"
#include "app/resources/resources.h"
#include "app/store/mapiex.h"
#include "app/store/store_text.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/debug.h"
#include "platform/win/testing.h"

namespace {

// 40 folders at the top level of "SMS", each with 4 subfolders, beside the standard five.
bool FillStore(int nTopLevel, int nPerFolder) {
  IMAPISession* pSession = nullptr;
  if (MAPILogonEx(0, nullptr, nullptr, 0, &pSession) != S_OK) return false;
  IMAPITable* pTable = nullptr;
  IMsgStore* pStore = nullptr;
  if (SUCCEEDED(pSession->GetMsgStoresTable(0, &pTable))) {
    struct {
      ULONG cValues;
      ULONG aulPropTag[2];
    } columns = {2, {PR_DISPLAY_NAME_W, PR_ENTRYID}};
    pTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
    LPSRowSet pRows = nullptr;
    while (pStore == nullptr && SUCCEEDED(pTable->QueryRows(1, 0, &pRows)) && pRows != nullptr &&
           pRows->cRows == 1) {
      const SRow& row = pRows->aRow[0];
      if (row.lpProps[0].Value.lpszW != nullptr &&
          std::wstring(row.lpProps[0].Value.lpszW) == L"SMS")
        pSession->OpenMsgStore(0, row.lpProps[1].Value.bin.cb,
                               reinterpret_cast<LPENTRYID>(row.lpProps[1].Value.bin.lpb), nullptr,
                               0, &pStore);
      FreeProws(pRows);
      pRows = nullptr;
    }
    if (pRows != nullptr) FreeProws(pRows);
    pTable->Release();
  }
  bool bOk = false;
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  if (pStore != nullptr &&
      SUCCEEDED(pStore->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &ulType, &pUnknown))) {
    auto* pRoot = static_cast<IMAPIFolder*>(pUnknown);
    bOk = true;
    for (int i = 0; i < nTopLevel && bOk; ++i) {
      std::wstring strName = L"Folder " + std::to_wstring(i);
      IMAPIFolder* pFolder = nullptr;
      bOk = SUCCEEDED(pRoot->CreateFolder(FOLDER_GENERIC, &strName[0], nullptr, nullptr,
                                          MAPI_UNICODE, &pFolder));
      for (int j = 0; j < nPerFolder && bOk; ++j) {
        std::wstring strChild = L"Sub " + std::to_wstring(j);
        IMAPIFolder* pChild = nullptr;
        bOk = SUCCEEDED(pFolder->CreateFolder(FOLDER_GENERIC, &strChild[0], nullptr, nullptr,
                                              MAPI_UNICODE, &pChild));
        if (pChild != nullptr) pChild->Release();
      }
      if (pFolder != nullptr) pFolder->Release();
    }
    pRoot->Release();
  }
  if (pStore != nullptr) pStore->Release();
  pSession->Logoff(0, 0, 0);
  pSession->Release();
  return bOk;
}

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A plain visible window the dialog opens over.
HWND CreateOwner() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = L"BenchFolderOwner";
  RegisterClassW(&wc);
  return CreateWindowW(L"BenchFolderOwner", L"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

// A store of the benchmark's own in a temporary folder, filled with the 200 folders, with the
// program's resources registered; the folder goes again at the end.
class CBenchStore {
 public:
  CBenchStore() {
    char tmpl[] = "/tmp/morvane-bench-folders-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      m_pszError = "no temporary folder";
      return;
    }
    m_strDir = tmpl;
    PlatformSetStorePath((m_strDir + "/store.db").c_str());
    PlatformSetDebugSink([](const std::wstring&) {});
    RegisterProgramResources(nullptr);
    SetStoreTextInstance(nullptr);
    if (!FillStore(40, 4)) m_pszError = "the store could not be filled";
  }
  CBenchStore(const CBenchStore&) = delete;
  CBenchStore& operator=(const CBenchStore&) = delete;
  ~CBenchStore() {
    if (m_strDir.empty()) return;
    PlatformSetDebugSink(nullptr);
    PlatformSetStorePath(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m_strDir, ec);
  }
  // Null when the store is ready, else why it is not.
  const char* Error() const { return m_pszError; }

 private:
  std::string m_strDir;
  const char* m_pszError = nullptr;
};

// The message list keeps a session of its own open all the while, as in the program.
class CListSession {
 public:
  CListSession() { MAPILogonEx(0, nullptr, nullptr, 0, &m_pSession); }
  CListSession(const CListSession&) = delete;
  CListSession& operator=(const CListSession&) = delete;
  ~CListSession() {
    if (m_pSession == nullptr) return;
    m_pSession->Logoff(0, 0, 0);
    m_pSession->Release();
  }

 private:
  IMAPISession* m_pSession = nullptr;
};

void BM_OpenFolderDialog200Folders(benchmark::State& state) {
  CBenchStore store;
  if (store.Error() != nullptr) {
    state.SkipWithError(store.Error());
    return;
  }
  CListSession listSession;
  HeadlessScreen screen(240, 400);
  HWND hOwner = CreateOwner();
  screen.PumpUntilIdle();
  CInboxContext& context = GetInboxContext();
  context.strAccountName = L"SMS";
  CFolderDialog dialog;
  int nRows = 0;
  for (auto _ : state) {
    HWND hDialog = dialog.Open(FOLDER_DIALOG_MANAGE, nullptr, hOwner);
    screen.PumpUntilIdle();
    state.PauseTiming();
    nRows = dialog.Scroller().RowCount();
    SendMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
    screen.PumpUntilIdle();
    state.ResumeTiming();
  }
  state.counters["rows"] = nRows;
  ClearFolderTree(&context.folderTree);
}
BENCHMARK(BM_OpenFolderDialog200Folders)->Unit(benchmark::kMillisecond);

// The part of the opening that reads the tree from the store.
void BM_ReadTree200Folders(benchmark::State& state) {
  CBenchStore store;
  if (store.Error() != nullptr) {
    state.SkipWithError(store.Error());
    return;
  }
  CListSession listSession;
  for (auto _ : state) {
    CMAPIEX mapi;
    mapi.Initialize();
    mapi.Logon();
    mapi.OpenStore(L"SMS");
    CFolderNode tree;
    BuildFolderTree(mapi.OpenRootFolder(true), &tree);
    benchmark::DoNotOptimize(CountVisibleFolders(&tree));
    ClearFolderTree(&tree);
    mapi.Logout();
    mapi.Uninitialize();
  }
}
BENCHMARK(BM_ReadTree200Folders)->Unit(benchmark::kMillisecond);

// One frame of the open dialog, as every scroll tick paints it: rows, scroll bar and header
// into the back buffer, copied to the window, composed and presented.
void BM_FolderDialogFrame(benchmark::State& state) {
  CBenchStore store;
  if (store.Error() != nullptr) {
    state.SkipWithError(store.Error());
    return;
  }
  HeadlessScreen screen(240, 400);
  HWND hOwner = CreateOwner();
  GetInboxContext().strAccountName = L"SMS";
  CFolderDialog dialog;
  HWND hDialog = dialog.Open(FOLDER_DIALOG_MANAGE, nullptr, hOwner);
  screen.PumpUntilIdle();
  for (auto _ : state) {
    InvalidateRect(hDialog, nullptr, FALSE);
    screen.PumpUntilIdle();
  }
  SendMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
  screen.PumpUntilIdle();
  ClearFolderTree(&GetInboxContext().folderTree);
}
BENCHMARK(BM_FolderDialogFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
