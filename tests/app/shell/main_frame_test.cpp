// The frame and the main window on the headless screen: layout for each screen size,
// relayout on rotation, the frame's accelerators and exit codes.
#include "app/shell/main_frame.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/resources/resources.h"
#include "app/shell/inbox_main.h"
#include "app/shell/single_instance.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/sync.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"
#include "tests/support/gdi_test_util.h"
#include "tests/support/ipc_client.h"
#include "tests/support/test_folder.h"

namespace {

HINSTANCE TestInstance() {
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// A frame created as the entry routine creates it, without the instance check.
class FrameFixture {
 public:
  explicit FrameFixture(HeadlessScreen& screen) : m_screen(screen) {
    // The main window opens the SMS account at once: a store of the test's own.
    char dir[] = "/tmp/morvane-frame-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
      m_strDir = dir;
      PlatformSetStorePath((m_strDir + "/store.db").c_str());
    }
    RegisterProgramResources(TestInstance());
    _Module.Init(TestInstance());
    _Module.AddMessageLoop(&m_loop);
    m_frame.reset(new CMainFrame());
    m_frame->Create(TestInstance(), L"Morvane");
    m_frame->LoadAccelerators(TestInstance());
    ShowWindow(m_frame->m_hWnd, SW_SHOW);
    m_screen.PumpUntilIdle();
  }
  ~FrameFixture() {
    if (m_frame->m_hWnd != nullptr) DestroyWindow(m_frame->m_hWnd);
    m_screen.PumpUntilIdle();
    m_frame.reset();
    _Module.RemoveMessageLoop();
    _Module.Term();
    PlatformSetStorePath(nullptr);
    if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir);
  }
  CMainFrame& Frame() { return *m_frame; }
  CMainWindow& View() { return m_frame->MainWindow(); }

 private:
  HeadlessScreen& m_screen;
  std::string m_strDir;
  CMessageLoop m_loop;
  std::unique_ptr<CMainFrame> m_frame;
};

RECT ClientOf(HWND hwnd) {
  RECT rc = {};
  GetClientRect(hwnd, &rc);
  return rc;
}

TEST(MainFrameTest, MainWindowFillsTheWorkAreaWithTheScreensLayout) {
  const struct {
    int width, height, layout, landscape;
  } cases[] = {
      {240, 400, 1, 0},
      {400, 240, 1, 1},
      {240, 320, 0, 0},
      {320, 240, 0, 1},
  };
  for (const auto& c : cases) {
    HeadlessScreen screen(c.width, c.height);
    FrameFixture fixture(screen);
    CMainWindow& view = fixture.View();
    ASSERT_NE(view.m_hWnd, nullptr);
    EXPECT_EQ(view.Layout(), c.layout) << c.width << "x" << c.height;
    EXPECT_EQ(view.Landscape(), c.landscape) << c.width << "x" << c.height;
    RECT rc = ClientOf(view.m_hWnd);
    EXPECT_EQ(rc.right, c.width);
    EXPECT_EQ(rc.bottom, c.height - 52);  // taskbar and soft-key bar
    EXPECT_EQ(view.FrameBuffer().Width(), c.width);
    EXPECT_EQ(view.FrameBuffer().Height(), c.height - 52);
    EXPECT_EQ(view.PageSnapshot(1).Width(), c.width);
    EXPECT_EQ(view.PageSnapshot(2).Height(), c.height - 52);
  }
}

TEST(MainFrameTest, CreationMakesThreeMenuBarsWithTheMainBarCurrent) {
  HeadlessScreen screen(240, 400);
  FrameFixture fixture(screen);
  CMainWindow& view = fixture.View();
  for (int n = 0; n < 3; ++n) EXPECT_NE(view.MenuBar(n), nullptr) << n;
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), view.MenuBar(0));
  WCHAR text[64] = {0};
  BOOL enabled = FALSE;
  ASSERT_TRUE(PlatformGetSoftKey(view.MenuBar(0), 0, text, 64, &enabled));
  EXPECT_STREQ(text, L"Delete");
  ASSERT_TRUE(PlatformGetSoftKey(view.MenuBar(0), 1, text, 64, &enabled));
  EXPECT_STREQ(text, L"Menu");
}

TEST(MainFrameTest, RotationRelaysOutTheMainWindow) {
  HeadlessScreen screen(240, 400);
  FrameFixture fixture(screen);
  CMainWindow& view = fixture.View();
  screen.Rotate();
  RECT rc = ClientOf(view.m_hWnd);
  EXPECT_EQ(rc.right, 400);
  EXPECT_EQ(rc.bottom, 188);
  EXPECT_EQ(view.Layout(), 1);  // the layout index never changes while running
  EXPECT_EQ(view.Landscape(), 1);
  EXPECT_EQ(view.FrameBuffer().Width(), 400);
  EXPECT_EQ(view.FrameBuffer().Height(), 188);
  screen.Rotate();
  EXPECT_EQ(view.Landscape(), 0);
  EXPECT_EQ(ClientOf(view.m_hWnd).bottom, 348);
}

TEST(MainFrameTest, PaintPresentsTheFrameComposedOffScreen) {
  HeadlessScreen screen(240, 400);
  FrameFixture fixture(screen);
  const COffscreenSurface& frame = fixture.View().FrameBuffer();
  ASSERT_NE(frame.GetDC(), nullptr);
  TestCanvas copy(frame.Width(), frame.Height(), 32);
  BitBlt(copy.dc(), 0, 0, frame.Width(), frame.Height(), frame.GetDC(), 0, 0, SRCCOPY);
  // The header bitmap and the status strip are not white: only the copy of the frame buffer
  // puts them on the screen (the background erase paints white).
  EXPECT_NE(screen.Pixel(10, 26 + 10), RGB(255, 255, 255));
  const POINT points[] = {{10, 10}, {120, 30}, {10, 100}, {200, 200}, {239, 347}, {5, 340}};
  for (const POINT& pt : points)
    EXPECT_EQ(screen.PixelArgb(pt.x, 26 + pt.y) | 0xFF000000u, copy.At(pt.x, pt.y) | 0xFF000000u)
        << pt.x << "," << pt.y;
}

TEST(MainFrameTest, ForwardsPrivateMessagesAndStartRequests) {
  HeadlessScreen screen(240, 400);
  FrameFixture fixture(screen);
  SendMessageW(fixture.Frame().m_hWnd, UM_START_REQUEST, 0, 'N');
  EXPECT_EQ(fixture.View().LastStartRequest(), L"N");
  SendMessageW(fixture.Frame().m_hWnd, UM_START_REQUEST, 0, 0);
  EXPECT_EQ(fixture.View().LastStartRequest(), L"");
}

// What the main window receives of the two messages the frame passes on, watched by a
// subclass in front of its own procedure.
struct Forwarded {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Forwarded> g_forwarded;
WNDPROC g_mainWindowProc = nullptr;

LRESULT WatchMainWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_FOLDER_CHOSEN || msg == UM_PICK_FOLDER_ROW)
    g_forwarded.push_back({msg, wParam, lParam});
  return CallWindowProcW(g_mainWindowProc, hwnd, msg, wParam, lParam);
}

// Another process finds the frame through the instance's endpoint and sends it 1134 and
// posts it 1149, each with a non-zero lParam; the frame hands both on with lParam 0.
TEST(MainFrameTest, FolderMessagesOfAnotherProcessReachTheMainWindowWithLParamZero) {
  std::string dir = NewTestFolder("morvane-frame-ipc");
  ASSERT_FALSE(dir.empty());
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  HeadlessScreen screen(240, 400);
  HANDLE hMutex = CreateMutexW(nullptr, FALSE, L"Morvane");  // the instance's endpoint
  ASSERT_NE(hMutex, nullptr);
  FrameFixture fixture(screen);
  HWND hView = fixture.View().m_hWnd;
  g_forwarded.clear();
  g_mainWindowProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hView, GWL_WNDPROC, LONG_PTR(&WatchMainWindow)));
  ASSERT_NE(g_mainWindowProc, nullptr);

  // Everything the other process needs is made before it is forked.
  std::string socket = std::string(dir) + "/morvane/Morvane.sock";
  std::vector<uint8_t> find = EncodeRequest(FindRequest(L"Morvane"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    IpcReply reply;
    if (!SendRaw(socket, find, &reply) || reply.status != IPC_ANSWERED || reply.result == 0)
      _exit(2);
    uint64_t frame = static_cast<uint64_t>(reply.result);
    if (!SendRaw(socket, EncodeRequest(SendRequest(frame, IPC_TARGET_FRAME, 1134, 5, 77)),
                 &reply) ||
        reply.status != IPC_ANSWERED || reply.result != 0)
      _exit(3);
    IpcRequest post = SendRequest(frame, IPC_TARGET_FRAME, 1149, 6, 88);
    post.kind = IPC_POST;
    if (!SendRaw(socket, EncodeRequest(post), &reply) || reply.status != IPC_ANSWERED) _exit(4);
    _exit(0);
  }
  // The requests are answered on this thread: run its loop until the other process ends.
  DWORD loopThread = GetCurrentThreadId();
  int status = -1;
  std::thread waiter([&] {
    waitpid(child, &status, 0);
    PostThreadMessageW(loopThread, WM_QUIT, 0, 0);
  });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  waiter.join();
  screen.PumpUntilIdle();  // the posted 1149 and the frame's posts to the main window

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(g_forwarded.size(), 2u);
  EXPECT_EQ(g_forwarded[0].msg, 1134u);
  EXPECT_EQ(g_forwarded[0].wParam, 5u);
  EXPECT_EQ(g_forwarded[0].lParam, 0);
  EXPECT_EQ(g_forwarded[1].msg, 1149u);
  EXPECT_EQ(g_forwarded[1].wParam, 6u);
  EXPECT_EQ(g_forwarded[1].lParam, 0);
  SetWindowLongPtrW(hView, GWL_WNDPROC, LONG_PTR(g_mainWindowProc));
  CloseHandle(hMutex);
  unsetenv("XDG_RUNTIME_DIR");
}

void InjectCtrlKey(HeadlessScreen& screen, int vk) {
  InputEvent down;
  down.kind = InputEvent::KeyDown;
  down.key = VK_CONTROL;
  screen.Backend()->Inject(down);
  down.key = vk;
  screen.Backend()->Inject(down);
  InputEvent up;
  up.kind = InputEvent::KeyUp;
  up.key = vk;
  screen.Backend()->Inject(up);
  up.key = VK_CONTROL;
  screen.Backend()->Inject(up);
}

struct RunProbe {
  HeadlessScreen* screen;
  std::vector<int> keys;  // each pressed with Ctrl
  bool frameSeen = false;
};

void PressKeysOnceCreated(CMainFrame& frame, void* context) {
  RunProbe* probe = static_cast<RunProbe*>(context);
  probe->frameSeen = frame.m_hWnd != nullptr;
  for (int vk : probe->keys) InjectCtrlKey(*probe->screen, vk);
}

TEST(InboxMainTest, CtrlQEndsTheProgramWithExitCodeOneAndCtrlNDoesNothing) {
  std::string dir = NewTestFolder("morvane-inbox-main");
  ASSERT_FALSE(dir.empty());
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);

  HeadlessScreen screen(240, 400);
  RunProbe probe{&screen, {'N', 'Q'}};
  EXPECT_EQ(RunInbox(TestInstance(), L"", SW_SHOW, &PressKeysOnceCreated, &probe), 1);
  EXPECT_TRUE(probe.frameSeen);
  EXPECT_EQ(FindWindowW(L"Morvane", nullptr), nullptr);
}

}  // namespace

namespace {

std::string NewRuntimeDir() {
  return NewTestFolder("morvane-check");
}

TEST(InstanceCheckTest, FailureCodesOfTheCheck) {
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", NewRuntimeDir().c_str(), 1), 0);
  // An instance without string 128 cannot name its mutex.
  HINSTANCE hEmpty = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x500000));
  InstanceCheckResult noName = CheckPreviousInstance(hEmpty, L"");
  EXPECT_EQ(noName.outcome, InstanceCheck::Failed);
  EXPECT_EQ(noName.hrError, E_FAIL);

  // The name taken by an object of another kind. (An instance of its own, so that the
  // name is free whatever ran before in this process.)
  HINSTANCE hOther = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x600000));
  RegisterResource(hOther, ResourceType::String, 128, L"MorvaneCheck");
  HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, L"MorvaneCheck");
  ASSERT_NE(hEvent, nullptr);
  InstanceCheckResult clash = CheckPreviousInstance(hOther, L"");
  EXPECT_EQ(clash.outcome, InstanceCheck::Failed);
  EXPECT_EQ(clash.hrError, E_INVALIDARG);
  CloseHandle(hEvent);

  InstanceCheckResult first = CheckPreviousInstance(hOther, L"");
  EXPECT_EQ(first.outcome, InstanceCheck::FirstInstance);
  EXPECT_EQ(first.strInstanceName, L"MorvaneCheck");
  CloseHandle(first.hMutex);
}

}  // namespace
