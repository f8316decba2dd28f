// Two real processes: a second start hands the first character of its command line to the
// running instance, brings it to the front and ends with exit code 1.
#include "app/shell/single_instance.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/resources/resources.h"
#include "app/shell/main_frame.h"
#include "platform/backend/headless.h"
#include "platform/sys/sync.h"
#include "platform/win/testing.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

HINSTANCE TestInstance() {
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

std::string MorvaneBinary() {
  const char* dir = std::getenv("MORVANE_BIN_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/morvane";
}

int RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// This process plays the running instance: it holds the instance name and runs the frame.
class RunningInstance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string dir = NewTestFolder("morvane-instance-test");
    ASSERT_FALSE(dir.empty());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    RegisterProgramResources(TestInstance());
    s_hMutex = CreateMutexW(nullptr, FALSE, L"Morvane");
    ASSERT_NE(s_hMutex, nullptr);
  }

  // Runs a second start with `args` against a frame of this process; it must hand over "N".
  void HandOverFrom(const std::vector<std::string>& args);

  static HANDLE s_hMutex;
};
HANDLE RunningInstance::s_hMutex = nullptr;

struct SecondStart {
  std::vector<std::string> args;
  std::atomic<int> exitCode{-2};
  std::wstring received;
  HWND hWndFrame = nullptr;
  CMainFrame* pFrame = nullptr;
  int nRaised = 0;
  int nPresentsBefore = 0;
  int nPresentsAfter = 0;
};

// Runs once the second start has ended, when the queue has nothing else: what it did.
void ReadRequestAndClose(void* context) {
  SecondStart* start = static_cast<SecondStart*>(context);
  start->received = start->pFrame->MainWindow().LastStartRequest();
  start->nRaised = GetHeadlessBackend()->RaiseCount();
  start->nPresentsAfter = GetHeadlessBackend()->PresentCount();
  DestroyWindow(start->hWndFrame);
}

void Settled(void* context) {
  SecondStart* start = static_cast<SecondStart*>(context);
  start->nPresentsBefore = GetHeadlessBackend()->PresentCount();
}

TEST_F(RunningInstance, SecondStartForwardsTheFirstCharacterAndEndsWithOne) {
  const struct {
    const char* commandLine;
    const wchar_t* request;
  } cases[] = {{"N", L"N"}, {"Mail", L"M"}, {"", L""}};
  for (const auto& c : cases) {
    HeadlessScreen screen(240, 400);
    _Module.Init(TestInstance());
    CMessageLoop loop;
    _Module.AddMessageLoop(&loop);
    CMainFrame frame;
    ASSERT_NE(frame.Create(TestInstance(), L"Morvane"), nullptr);
    ShowWindow(frame.m_hWnd, SW_SHOW);
    frame.MainWindow().HandleStartRequest(L"unchanged");

    SecondStart start;
    start.args = {MorvaneBinary(), "--headless"};
    if (*c.commandLine != 0) start.args.push_back(c.commandLine);
    start.hWndFrame = frame.m_hWnd;
    start.pFrame = &frame;
    screen.PumpUntilIdle();
    Settled(&start);
    DWORD uiThread = GetCurrentThreadId();
    std::thread second([&start, uiThread] {
      start.exitCode = RunChild(start.args);
      PlatformPostThreadCallback(uiThread, &ReadRequestAndClose, &start);
    });
    EXPECT_EQ(loop.Run(), 1);
    second.join();
    _Module.RemoveMessageLoop();
    _Module.Term();

    EXPECT_EQ(start.exitCode, 1) << c.commandLine;
    EXPECT_EQ(start.received, c.request) << c.commandLine;
    // The running one comes to the front of the desktop and shows its picture at once,
    // whether or not the request changed it.
    EXPECT_EQ(start.nRaised, 1) << c.commandLine;
    EXPECT_GT(start.nPresentsAfter, start.nPresentsBefore) << c.commandLine;
  }
}

std::string ReadFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "r");
  std::string text;
  if (file == nullptr) return text;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  fclose(file);
  return text;
}

// A headless script run with a store of its own still meets the instance of this user: it
// hands its request over, as any second start, and says so instead of ending in silence.
TEST_F(RunningInstance, ScriptRunThatHandsOverSaysWhy) {
  HeadlessScreen screen(240, 400);
  _Module.Init(TestInstance());
  CMessageLoop loop;
  _Module.AddMessageLoop(&loop);
  CMainFrame frame;
  ASSERT_NE(frame.Create(TestInstance(), L"Morvane"), nullptr);
  ShowWindow(frame.m_hWnd, SW_SHOW);
  std::string dir = NewTestFolder("morvane-handover");
  FILE* script = fopen((dir + "/s.txt").c_str(), "w");
  ASSERT_NE(script, nullptr);
  fprintf(script, "shot %s/shot.png\nquit\n", dir.c_str());
  fclose(script);
  SecondStart start;
  start.args = {"/bin/sh", "-c",
                "'" + MorvaneBinary() + "' --headless --store '" + dir + "/own.db' --script '" +
                    dir + "/s.txt' N 2> '" + dir + "/err.txt'"};
  start.hWndFrame = frame.m_hWnd;
  start.pFrame = &frame;
  DWORD uiThread = GetCurrentThreadId();
  std::thread second([&start, uiThread] {
    start.exitCode = RunChild(start.args);
    PlatformPostThreadCallback(uiThread, &ReadRequestAndClose, &start);
  });
  EXPECT_EQ(loop.Run(), 1);
  second.join();
  _Module.RemoveMessageLoop();
  _Module.Term();

  EXPECT_EQ(start.exitCode, 1);
  EXPECT_EQ(start.received, L"N");
  std::string err = ReadFile(dir + "/err.txt");
  EXPECT_NE(err.find("morvane: the program already runs for this user (its instance holds " +
                     std::string(getenv("XDG_RUNTIME_DIR")) +
                     "/morvane), so this start handed its request over to it and ends without "
                     "running its script"),
            std::string::npos)
      << err;
  EXPECT_EQ(access((dir + "/shot.png").c_str(), F_OK), -1) << "the script ran as well";
}

// The instance check comes before the screen is opened: a start on a display that does not
// answer still hands its request to the running instance.
TEST_F(RunningInstance, StartWithoutAWorkingDisplayStillHandsOver) {
  for (const char* display : {"DISPLAY=:4711", "DISPLAY="}) {
    SCOPED_TRACE(display);
    HandOverFrom({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", display,
                  MorvaneBinary(), "N"});
  }
}

void RunningInstance::HandOverFrom(const std::vector<std::string>& args) {
  HeadlessScreen screen(240, 400);
  _Module.Init(TestInstance());
  CMessageLoop loop;
  _Module.AddMessageLoop(&loop);
  CMainFrame frame;
  ASSERT_NE(frame.Create(TestInstance(), L"Morvane"), nullptr);
  ShowWindow(frame.m_hWnd, SW_SHOW);
  SecondStart start;
  start.args = args;
  start.hWndFrame = frame.m_hWnd;
  start.pFrame = &frame;
  DWORD uiThread = GetCurrentThreadId();
  std::thread second([&start, uiThread] {
    start.exitCode = RunChild(start.args);
    PlatformPostThreadCallback(uiThread, &ReadRequestAndClose, &start);
  });
  EXPECT_EQ(loop.Run(), 1);
  second.join();
  _Module.RemoveMessageLoop();
  _Module.Term();
  EXPECT_EQ(start.exitCode, 1) << "the start tried to open a window first";
  EXPECT_EQ(start.received, L"N");
}

void EndLoop(void*) {
  PostQuitMessage(7);
}

// The name is held but no window of the instance ever answers (a stalled or half-started
// instance): the second start must end with its own exit code, never run as an instance.
TEST_F(RunningInstance, StartThatCannotHandOverEndsWithoutRunning) {
  HeadlessScreen screen(240, 400);
  _Module.Init(TestInstance());
  CMessageLoop loop;
  _Module.AddMessageLoop(&loop);
  SecondStart start;
  start.args = {MorvaneBinary(), "--headless"};
  DWORD uiThread = GetCurrentThreadId();
  std::thread second([&start, uiThread] {
    start.exitCode = RunChild(start.args);
    PlatformPostThreadCallback(uiThread, &EndLoop, nullptr);
  });
  EXPECT_EQ(loop.Run(), 7);
  second.join();
  _Module.RemoveMessageLoop();
  _Module.Term();
  // An instance of its own would have run until its window closed (exit code 0).
  EXPECT_EQ(start.exitCode, INSTANCE_EXIT_NO_HANDOVER);
}

// An instance folder that others may change is refused: the start ends at once and says why.
TEST(InstanceFolderTest, StartRefusesARuntimeFolderOpenToOthers) {
  std::string dir = NewTestFolder("morvane-open");
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::string command =
      "XDG_RUNTIME_DIR=" + std::string(dir) + " '" + MorvaneBinary() + "' --headless 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
  EXPECT_NE(output.find("Runtime folder: refused, " + std::string(dir) +
                        " can be changed by other users ($XDG_RUNTIME_DIR)"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Morvane: cannot start: the instance name cannot be taken"),
            std::string::npos)
      << output;
}

}  // namespace
