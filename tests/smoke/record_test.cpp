// morvane --record: a session written as an input script plays back to the same screens. A
// scripted headless session's recording gives the same screenshots; a session in a window (SDL
// under Xvfb, tapped and typed at with xdotool) played back headless ends on the same screen.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_command.h"
#include "tests/support/test_folder.h"

namespace {

std::string Bin(const char* name) {
  const char* dir = getenv("MORVANE_BIN_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pixels of a PNG from row firstRow down; empty when it cannot be read.
std::vector<uint32_t> Pixels(const std::string& png, int firstRow = 0) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::vector<uint32_t> pixels;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    pixels.push_back(uint32_t(w));
    for (int y = firstRow; y < h; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                    y * cairo_image_surface_get_stride(s));
      pixels.insert(pixels.end(), row, row + w);
    }
  }
  cairo_surface_destroy(s);
  return pixels;
}

// SDL's D-Bus connection under Xvfb leaves allocations LeakSanitizer cannot attribute (as in the
// SDL smoke test); the headless runs keep the leak check.
std::string WithoutLeakCheck() {
  const char* options = getenv("ASAN_OPTIONS");
  std::string all = options != nullptr && *options != 0 ? std::string(options) + ":" : "";
  return "ASAN_OPTIONS=" + all + "detect_leaks=0 ";
}

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = NewTestFolder("morvane-record");
    env = "XDG_RUNTIME_DIR=" + dir + " XDG_DATA_HOME=" + dir + " XDG_CONFIG_HOME=" + dir +
          " XDG_STATE_HOME=" + dir + " ";
    // Two copies of one demo store: the session and its playback start from the same messages.
    ASSERT_EQ(Shell(Bin("morvane-store") + " --store " + dir + "/first.db demo").code, 0);
    ASSERT_EQ(Shell("cp " + dir + "/first.db " + dir + "/second.db").code, 0);
  }
  ShellOutcome Inbox(const std::string& args) { return Shell(env + Bin("morvane") + " " + args); }
  std::string dir, env;
};

TEST_F(Record, AHeadlessSessionPlaysBackToTheSameScreenshots) {
  // Taps, a flick, a dropdown, keys with modifiers, text, a rotation and loads of other folders.
  const std::string kSteps[] = {
      "wait idle",     "drag 120 330 120 120 120",
      "wait 400",      "tap 120 60",
      "wait idle",     "key down",
      "key enter",     "wait idle",
      "rotate",        "wait 300",
      "key ctrl+n",    "wait idle",
      "softkey right", "wait idle",
      "key back",      "wait idle",
      "tap 200 120",   "wait idle",
      "type a b",      "wait 200",
  };
  std::ofstream script(dir + "/session.txt");
  int shots = 0;
  for (const std::string& step : kSteps) {
    script << step << "\n";
    if (step.compare(0, 4, "wait") == 0) script << "shot " << dir << "/a" << shots++ << ".png\n";
  }
  script.close();
  ShellOutcome first = Inbox("--headless --store " + dir + "/first.db --script " + dir +
                             "/session.txt --record " + dir + "/recorded.txt");
  ASSERT_EQ(first.code, 1) << first.out;
  std::string recorded = Slurp(dir + "/recorded.txt");
  ASSERT_NE(recorded.find("down 120 330"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("keydown ctrl\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("rotate\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("char 32\n"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("wait"), std::string::npos) << "a recording says pause";
  // The recording again, its shots taken under other names.
  std::string replay;
  std::istringstream lines(recorded);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find(dir + "/a");
    if (line.compare(0, 5, "shot ") == 0 && at != std::string::npos)
      line[at + dir.size() + 1] = 'b';
    replay += line + "\n";
  }
  std::ofstream(dir + "/replay.txt") << replay;
  ShellOutcome second =
      Inbox("--headless --store " + dir + "/second.db --script " + dir + "/replay.txt");
  ASSERT_EQ(second.code, 1) << second.out;
  for (int i = 0; i < shots; ++i) {
    std::string a = dir + "/a" + std::to_string(i) + ".png";
    std::string b = dir + "/b" + std::to_string(i) + ".png";
    std::vector<uint32_t> original = Pixels(a);
    ASSERT_FALSE(original.empty()) << a;
    EXPECT_TRUE(original == Pixels(b)) << "shot " << i << " differs: " << a << " " << b;
  }
}

TEST_F(Record, ASessionInAWindowPlaysBackHeadlessToTheSameEndScreen) {
  if (!Have("xvfb-run") || !Have("Xvfb") || !Have("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool";
  // The pen taps a message row and the folder dropdown's arrow key moves, with the script's
  // own waits between; the window is not zoomed, so screen and window pixels are the same.
  std::string feed =
      "w=$(timeout 20 xdotool search --sync --onlyvisible --name Morvane | head -1); echo \"wait "
      "1500\"; "
      "sleep 2; xdotool mousemove --window $w 120 60 click 1; sleep 1; "
      "xdotool key --window $w Down; sleep 1; xdotool key --window $w Return; sleep 1.5; "
      "echo quit";
  std::string run = env + WithoutLeakCheck() + "; (" + feed + ") | " + Bin("morvane") +
                    " --store " + dir + "/first.db --record " + dir + "/window.txt" +
                    " --screenshot " + dir + "/window.png --script -";
  ShellOutcome first;
  // An X server of its own starts slowly on a busy machine, now and then not at all.
  for (int attempt = 0; attempt < 2 && !std::ifstream(dir + "/window.png"); ++attempt)
    first = Shell("xvfb-run -a sh -c '" + run + "'");
  ASSERT_TRUE(std::ifstream(dir + "/window.png").good()) << first.out;
  std::string recorded = Slurp(dir + "/window.txt");
  ASSERT_NE(recorded.find("down 120 60\n"), std::string::npos) << recorded;
  ASSERT_NE(recorded.find("keydown down\n"), std::string::npos) << recorded;
  ShellOutcome second = Inbox("--headless --store " + dir + "/second.db --script " + dir +
                              "/window.txt --screenshot " + dir + "/headless.png");
  ASSERT_EQ(second.code, 1) << second.out;
  // Below the taskbar, whose clock shows the desktop's time in a window and the virtual
  // clock's headless.
  std::vector<uint32_t> window = Pixels(dir + "/window.png", 26);
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(window == Pixels(dir + "/headless.png", 26))
      << dir + "/window.png and headless.png differ; the recording:\n"
      << recorded;
}

}  // namespace
