/*
 * Plays both sides of the hand-over from a second start to the running instance, using real
 * windows, a named mutex and the socket. The test's thread owns the frame and runs its message
 * loop, while a helper process or a worker thread sends requests. Messages that get through land
 * in g_received by way of the window procedures, and the tests compare that list with the replies.
 * RunLoopWhile joins the worker before it returns, so whatever the worker filled in can then be
 * read without a lock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sys/ipc.h"
#include "platform/sys/sync.h"
#include "platform/sys/text.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/support/ipc_client.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

const wchar_t kName[] = L"MorvaneIpcTest";

struct Received {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Shared by both window procedures and emptied in SetUp, so each test starts with an empty record.
std::vector<Received> g_received;

// The answer 7 to 1138 lets the helper tell this procedure's reply from a default 0. WM_CLOSE is
// recorded and swallowed: a close that slipped through the filter would show in g_received instead
// of destroying the frame.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 1138 || msg == 1134 || msg == 1149 || msg == 1146 || msg == WM_CLOSE) {
    g_received.push_back({msg, wParam, lParam});
    return msg == 1138 ? 7 : 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The test's thread plays the running instance: it owns the name and the frame, and runs
// its message loop until the other side is done.
class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the mutex and the window exist, because the socket is looked for under this
    // folder.
    setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    g_received.clear();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kName;
    RegisterClassW(&wc);
    m_frame = CreateWindowW(kName, L"Frame", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_frame, nullptr);
    m_mutex = CreateMutexW(nullptr, FALSE, kName);
    // CreateMutexW also succeeds when the name is taken and tells the difference through
    // GetLastError alone, so this must come directly after it. It confirms that this process is
    // the first owner.
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    Pump();
  }
  void TearDown() override {
    CloseHandle(m_mutex);
    // The window goes before its class, since a class with a live window cannot be unregistered.
    DestroyWindow(m_frame);
    UnregisterClassW(kName, nullptr);
    unsetenv("XDG_RUNTIME_DIR");
  }

  void Pump() { m_screen.PumpUntilIdle(); }

  // Runs the message loop until `work` (on another thread) has finished; answers its value.
  int RunLoopWhile(std::function<int()> work) {
    // Taken here and not inside the lambda, where it would name the worker's thread and the quit
    // message would miss this loop.
    DWORD loopThread = GetCurrentThreadId();
    // The value of `work` travels as the wParam of WM_QUIT. GetMessageW returns 0 for that
    // message, which ends the loop and leaves the value in `msg` for the return below.
    std::thread worker([&] { PostThreadMessageW(loopThread, WM_QUIT, work(), 0); });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    worker.join();
    return static_cast<int>(msg.wParam);
  }

  std::string SocketPath() const {
    return m_dir.Path() + "/morvane/" + WideToUtf8(kName) + ".sock";
  }

  TempDir m_dir;
  HeadlessScreen m_screen;
  HWND m_frame = nullptr;
  HANDLE m_mutex = nullptr;
};

TEST_F(RemoteTest, SecondStartHandsItsRequestToTheRunningFrame) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"MorvaneIpcOther";
  RegisterClassW(&wc);
  HWND other = CreateWindowW(wc.lpszClassName, L"Other", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
  // Another window is put in front first; otherwise the last check would pass even if the helper
  // never raised the frame.
  SetForegroundWindow(other);
  Pump();
  ASSERT_EQ(GetForegroundWindow(), other);

  int code = RunLoopWhile([] {
    return RunHelper(HelperPath("sys_ipc_helper"), {"start", WideToUtf8(kName), "N"});
  });
  // Exit code 0 means that the helper got the 7 back, that its WM_CLOSE returned 0 and that its
  // call to raise the frame succeeded.
  EXPECT_EQ(code, 0);
  ASSERT_EQ(g_received.size(), 1u);  // WM_CLOSE never arrived
  EXPECT_EQ(g_received[0].msg, 1138u);
  EXPECT_EQ(g_received[0].wParam, 0u);
  EXPECT_EQ(g_received[0].lParam, 'N');
  EXPECT_EQ(GetForegroundWindow(), m_frame);
  DestroyWindow(other);
  UnregisterClassW(L"MorvaneIpcOther", nullptr);
}

// A window can be addressed only after a find request has returned it: the same 1138 to the frame
// is refused before the lookup. After the lookup, the kind of message and the exact handle still
// decide.
TEST_F(RemoteTest, EndpointPassesOnlyAcceptedMessagesToWindowsItHandedOut) {
  std::string path = SocketPath();
  uint64_t frame = reinterpret_cast<uintptr_t>(m_frame);
  std::vector<IpcReply> replies;
  std::vector<bool> answered;
  RunLoopWhile([&] {
    auto exchange = [&](const std::vector<uint8_t>& bytes) {
      IpcReply reply;
      answered.push_back(SendRaw(path, bytes, &reply));
      replies.push_back(reply);
    };
    exchange(EncodeRequest(SendRequest(frame, IPC_TARGET_FRAME, 1138, 0, 'M')));  // not found yet
    exchange(EncodeRequest(FindRequest(L"NoSuchClass")));
    exchange(EncodeRequest(FindRequest(kName)));
    exchange(EncodeRequest(SendRequest(frame, IPC_TARGET_FRAME, WM_CLOSE, 0, 0)));
    exchange(EncodeRequest(SendRequest(frame, IPC_TARGET_FRAME, 1146, 0, 0)));
    // This message would be accepted for the frame, but the handle was never given out, so the
    // window alone causes the refusal.
    exchange(EncodeRequest(SendRequest(frame + 0x100, IPC_TARGET_FRAME, 1138, 0, 'N')));
    // Bytes that form no request get no reply at all, unlike a refusal. That is the one false in
    // kAnswered, and the status at that place is not compared.
    exchange(std::vector<uint8_t>(64, 0x5A));
    exchange(EncodeRequest(SendRequest(frame, IPC_TARGET_FRAME, 1134, 3, 99)));
    IpcRequest post = SendRequest(frame, IPC_TARGET_FRAME, 1149, 4, 0);
    post.kind = IPC_POST;
    exchange(EncodeRequest(post));
    return 0;
  });
  Pump();  // the posted request

  const bool kAnswered[] = {true, true, true, true, true, true, false, true, true};
  const IpcStatus kStatus[] = {IPC_REFUSED, IPC_ANSWERED, IPC_ANSWERED, IPC_REFUSED, IPC_REFUSED,
                               IPC_REFUSED, IPC_REFUSED,  IPC_ANSWERED, IPC_ANSWERED};
  ASSERT_EQ(replies.size(), 9u);
  for (size_t i = 0; i < replies.size(); ++i) {
    EXPECT_EQ(answered[i], kAnswered[i]) << i;
    if (answered[i]) {
      EXPECT_EQ(replies[i].status, kStatus[i]) << i;
    }
  }
  EXPECT_EQ(replies[1].result, 0);  // no such window
  EXPECT_EQ(static_cast<uint64_t>(replies[2].result), frame);
  // Nine exchanges leave two messages: 1134, sent and answered during the loop, and then the
  // posted 1149.
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].msg, 1134u);
  EXPECT_EQ(g_received[0].wParam, 3u);
  EXPECT_EQ(g_received[0].lParam, 99);
  EXPECT_EQ(g_received[1].msg, 1149u);
  EXPECT_EQ(g_received[1].wParam, 4u);
}

HWND g_mainWindow = nullptr;

LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 1146 || msg == 1138) {
    // The offset keeps 1138 at the main window (11138) apart from 1138 at the frame (1138), as
    // both procedures write to the same list.
    g_received.push_back({msg + 10000, wParam, lParam});  // marked as the main window's
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(RemoteTest, MainWindowTakesItsOwnTwoMessages) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.lpszClassName = L"MorvaneIpcMain";
  RegisterClassW(&wc);
  // Created as a child of the frame. The requests below carry the frame's handle together with
  // IPC_TARGET_MAIN_WINDOW, and yet have to arrive at this child.
  g_mainWindow = CreateWindowW(wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_frame,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(g_mainWindow, nullptr);
  std::string path = SocketPath();
  uint64_t frame = reinterpret_cast<uintptr_t>(m_frame);
  std::vector<IpcStatus> statuses;
  RunLoopWhile([&] {
    IpcReply reply;
    // The lookup comes first because the endpoint refuses messages for a window it has not handed
    // out.
    SendRaw(path, EncodeRequest(FindRequest(kName)), &reply);
    for (uint32_t msg : {1146u, 1138u, 1134u, 1149u}) {
      // A fresh reply for each round, so that a failed exchange cannot pass on the status of the
      // round before.
      reply = IpcReply();
      SendRaw(path, EncodeRequest(SendRequest(frame, IPC_TARGET_MAIN_WINDOW, msg, 1, 2)), &reply);
      statuses.push_back(reply.status);
    }
    return 0;
  });
  EXPECT_EQ(statuses,
            (std::vector<IpcStatus>{IPC_ANSWERED, IPC_ANSWERED, IPC_REFUSED, IPC_REFUSED}));
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].msg, 11146u);
  EXPECT_EQ(g_received[1].msg, 11138u);
  DestroyWindow(g_mainWindow);
  UnregisterClassW(L"MorvaneIpcMain", nullptr);
}

// The local FindWindowW does find the frame, so the null from RemoteFindWindow is not for want of
// a window: a process does not meet its own windows as remote ones.
TEST_F(RemoteTest, OwnWindowsAreNeverFoundThroughTheOwnSocket) {
  EXPECT_EQ(RemoteFindWindow(kName), nullptr);
  EXPECT_EQ(FindWindowW(kName, nullptr), m_frame);
  EXPECT_FALSE(IsRemoteWindow(m_frame));
}

}  // namespace
