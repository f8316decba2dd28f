// An account of 100,000 folders (1,000 at its top, each with 99 subfolders, beside the
// standard five): switching the inbox to it from the account page, from the tap's message to
// the end of its load (the store opened, the folder tree read, the inbox's contents loaded),
// and opening the folder dialog on it for Move... (logon, the tree read again, the first
// frame). The goal of each is under 200 ms. The way back to the account page and the dialog's
// closing lie outside the timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/controls/folder_dialog.h"
#include "app/list/inbox_context.h"
#include "app/resources/resources.h"
#include "app/resources/ui_messages.h"
#include "app/shell/main_frame.h"
#include "app/shell/message_loop.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/debug.h"
#include "platform/win/testing.h"

namespace {

std::string g_strTool;  // morvane-store beside this program
constexpr int kTopFolders = 1000;
constexpr int kSubfolders = 99;

HINSTANCE BenchInstance() {
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// The folders are written straight into the file: making them is not what is measured.
bool AddFolders(const std::string& strStore) {
  sqlite3* pDb = nullptr;
  if (sqlite3_open(strStore.c_str(), &pDb) != SQLITE_OK) return false;
  const std::string strSql =
      "BEGIN;"
      "CREATE TEMP TABLE n(i INTEGER PRIMARY KEY);"
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
      std::to_string(kTopFolders) +
      ") INSERT INTO n SELECT i FROM c;"
      "INSERT INTO folders(store_id, parent_id, name, folder_type, role)"
      " SELECT f.store_id, f.id, 'Folder ' || n.i, 1, 0 FROM n, folders f"
      " WHERE f.role = 1 AND f.store_id = (SELECT id FROM stores WHERE name = 'Many');"
      "INSERT INTO folders(store_id, parent_id, name, folder_type, role)"
      " SELECT p.store_id, p.id, 'Sub ' || n.i, 1, 0 FROM n, folders p"
      " WHERE n.i <= " +
      std::to_string(kSubfolders) +
      " AND p.name LIKE 'Folder %' AND p.store_id = (SELECT id FROM stores WHERE name = 'Many');"
      "COMMIT;";
  bool bOk = sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(pDb);
  return bOk;
}

// The inbox on the SMS account of a store whose account "Many" holds the folders.
class InboxOnScreen {
 public:
  InboxOnScreen() : m_screen(240, 400) {
    char dir[] = "/tmp/morvane-bench-folders-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    m_strDir = dir;
    const std::string strStore = m_strDir + "/store.db";
    const std::string strCommand = g_strTool + " --store " + strStore +
                                   " add-account Many --email many@example.com >/dev/null";
    if (std::system(strCommand.c_str()) != 0 || !AddFolders(strStore)) return;
    PlatformSetStorePath(strStore.c_str());
    PlatformSetDebugSink([](const std::wstring&) {});
    setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_strDir.c_str(), 1);
    RegisterProgramResources(BenchInstance());
    _Module.Init(BenchInstance());
    _Module.AddMessageLoop(&m_loop);
    m_frame.reset(new CMainFrame());
    m_frame->Create(BenchInstance(), L"Morvane");
    ShowWindow(m_frame->m_hWnd, SW_SHOW);
    WaitForLoad();
  }
  ~InboxOnScreen() {
    if (m_frame && m_frame->m_hWnd != nullptr) DestroyWindow(m_frame->m_hWnd);
    m_screen.PumpUntilIdle();
    m_frame.reset();
    _Module.RemoveMessageLoop();
    _Module.Term();
    PlatformSetDebugSink(nullptr);
    PlatformSetStorePath(nullptr);
    if (!m_strDir.empty()) std::system(("rm -rf " + m_strDir).c_str());
  }
  bool Ready() const { return m_frame != nullptr && AccountRow(L"Many") >= 0; }
  void WaitForLoad() {
    for (int i = 0; i < 100000 && !List().IsIdle(); ++i) {
      m_screen.PumpUntilIdle();
      usleep(50);
    }
    m_screen.PumpUntilIdle();
  }
  // The account page, as "morvane N" shows it.
  void ShowAccountPage() {
    SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'N');
    WaitForLoad();
  }
  // A tap on the account's row of the account page (the account dropdown's choice would
  // add the pause it makes after every switch).
  void OpenFromAccountPage(const std::wstring& strAccount) {
    SendMessageW(View(), UM_ROW_TAPPED, static_cast<WPARAM>(AccountRow(strAccount)), 0);
    WaitForLoad();
  }
  int AccountRow(const std::wstring& strName) const {
    for (int i = 0; i < List().AccountCount(); ++i)
      if (List().AccountName(i) == strName) return i;
    return -1;
  }
  HWND View() const { return m_frame->MainWindow().m_hWnd; }
  CMessageList& List() const { return m_frame->MainWindow().List(); }
  HeadlessScreen& Screen() { return m_screen; }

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

int TreeFolders(const CFolderNode& node) {
  int nFolders = 0;
  for (const FOLDERENTRY& entry : node.entries)
    nFolders += 1 + (entry.pChild != nullptr ? TreeFolders(*entry.pChild) : 0);
  return nFolders;
}

void BM_SwitchToAccountOf100000Folders(benchmark::State& state) {
  InboxOnScreen& inbox = Inbox();
  if (!inbox.Ready()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    inbox.ShowAccountPage();
    state.ResumeTiming();
    inbox.OpenFromAccountPage(L"Many");
  }
  state.counters["folders"] = TreeFolders(GetInboxContext().folderTree);
}
BENCHMARK(BM_SwitchToAccountOf100000Folders)->Unit(benchmark::kMillisecond);

void BM_OpenMoveDialogOn100000Folders(benchmark::State& state) {
  InboxOnScreen& inbox = Inbox();
  if (!inbox.Ready()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  inbox.ShowAccountPage();
  inbox.OpenFromAccountPage(L"Many");
  CFolderDialog dialog;
  int nFolders = 0;
  for (auto _ : state) {
    HWND hDialog = dialog.Open(FOLDER_DIALOG_MOVE, BenchInstance(), inbox.View());
    if (hDialog == nullptr) {
      state.SkipWithError("the dialog did not open");
      break;
    }
    inbox.Screen().PumpUntilIdle();
    state.PauseTiming();
    nFolders = TreeFolders(GetInboxContext().folderTree);
    SendMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
    inbox.Screen().PumpUntilIdle();
    state.ResumeTiming();
  }
  state.counters["folders"] = nFolders;
}
BENCHMARK(BM_OpenMoveDialogOn100000Folders)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string strSelf = argv[0];
  g_strTool = strSelf.substr(0, strSelf.rfind('/') + 1) + "morvane-store";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
