// The SDL backend for real: the demo program (and the inbox, when built) in an X server
// of its own (Xvfb), tapped with xdotool, its screen taken through a script's `shot`.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace {

std::string Bin(const char* name) {
  const char* dir = getenv("MORVANE_BIN_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

bool Have(const char* tool) {
  return system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TempDir() {
  return NewTestFolder("morvane-smoke");
}

// SDL's D-Bus connection under Xvfb leaves allocations that LeakSanitizer cannot always
// attribute to libdbus: the programs run here skip the leak check (every other check of a
// sanitized build still runs). Leaks of the inbox itself are checked by the headless tests.
std::string WithoutLeakCheck() {
  const char* options = getenv("ASAN_OPTIONS");
  std::string all = options != nullptr && *options != 0 ? std::string(options) + ":" : "";
  return "ASAN_OPTIONS=" + all + "detect_leaks=0 ";
}

int RunShell(const std::string& script, std::string* out) {
  FILE* p = popen((WithoutLeakCheck() + "sh -c '" + script + "' 2>&1").c_str(), "r");
  char buf[256];
  out->clear();
  while (fgets(buf, sizeof buf, p)) *out += buf;
  return WEXITSTATUS(pclose(p));
}

// An X server of its own starts slowly on a busy machine, and now and then not at all: a run
// whose shot is missing is tried once more before it counts.
int RunUntilShot(const std::string& script, const std::string& shot, std::string* out) {
  int code = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::remove(shot.c_str());
    code = RunShell(script, out);
    if (code == 1 && std::ifstream(shot)) break;
  }
  return code;
}

// RGB of a pixel of a PNG, or -1 when the file cannot be read.
long PixelOf(const std::string& png, int x, int y, int* width, int* height) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  long result = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    *width = cairo_image_surface_get_width(s);
    *height = cairo_image_surface_get_height(s);
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    result = long(reinterpret_cast<uint32_t*>(row)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return result;
}

class Smoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("xvfb-run") || !Have("Xvfb") || !Have("xdotool"))
      GTEST_SKIP() << "needs Xvfb and xdotool";
    dir = TempDir();
  }
  std::string dir;
};

TEST_F(Smoke, DemoOnSdlShowsTheTappedSquareAndRotates) {
  std::string shot = dir + "/demo.png";
  std::string rotated = dir + "/rotated.png";
  // The window is zoomed twice: screen pixel (60, 150) is window pixel (120, 300). The shot
  // waits two seconds after the click, so a busy machine still shows the tap. The window is
  // there to be clicked once it shows (with its first frame).
  std::string feed =
      "w=$(timeout 20 xdotool search --sync --onlyvisible --name Morvane | head -1); "
      "xdotool mousemove --window $w 120 300 click 1; sleep 2; "
      "echo \"shot " +
      shot + "\"; echo rotate; echo \"wait 200\"; echo \"shot " + rotated + "\"; echo quit";
  std::string script = "export XDG_RUNTIME_DIR=" + dir + "; (" + feed + ") | " +
                       Bin("morvane-demo") + " --zoom 2 --script -";
  std::string out;
  int code = RunUntilShot("xvfb-run -a -s \"-screen 0 800x900x24\" sh -c '\\''" + script + "'\\''",
                          shot, &out);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("shot " + shot), std::string::npos) << out;
  int w = 0, h = 0;
  EXPECT_EQ(PixelOf(shot, 60, 150, &w, &h), 0xFF0000) << out;
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(PixelOf(shot, 200, 150, &w, &h), 0xFFFFFF);
  EXPECT_NE(PixelOf(rotated, 10, 100, &w, &h), -1) << out;  // rotated to landscape
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 240);
}

TEST_F(Smoke, InboxStartsOnSdlAndEndsWithItsScript) {
  std::string inbox = Bin("morvane");
  if (!std::ifstream(inbox)) GTEST_SKIP() << "the inbox is not built";
  std::string shot = dir + "/inbox.png";
  std::ofstream(dir + "/s.txt") << "wait 1500\nshot " << shot << "\n";
  std::string script = "export XDG_RUNTIME_DIR=" + dir + " XDG_DATA_HOME=" + dir +
                       " XDG_CONFIG_HOME=" + dir + "; " + inbox + " --screen 240x320 --store " +
                       dir + "/store.db --script " + dir + "/s.txt";
  std::string out;
  int code = RunUntilShot("xvfb-run -a sh -c '\\''" + script + "'\\''", shot, &out);
  EXPECT_EQ(code, 1) << out;
  int w = 0, h = 0;
  EXPECT_NE(PixelOf(shot, 10, 100, &w, &h), -1) << out;
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 320);
}

// A second start on a real desktop while the inbox runs: it hands its request over without a
// window of its own, even while the running one is slow to answer (stopped here), and the
// running inbox shows its picture again whenever another window has covered it.
TEST_F(Smoke, SecondStartShowsNoWindowAndTheInboxRepaintsWhenUncovered) {
  std::string inbox = Bin("morvane");
  if (!std::ifstream(inbox)) GTEST_SKIP() << "the inbox is not built";
  std::string shot = dir + "/first.png", after = dir + "/after.png";
  std::ofstream(dir + "/run.sh")
      << "D=" << dir << "\n"
      << "export XDG_RUNTIME_DIR=$D/run XDG_DATA_HOME=$D XDG_CONFIG_HOME=$D XDG_STATE_HOME=$D\n"
      << "mkdir -m 700 $D/run $D/run2; mkfifo $D/in\n"
      << inbox << " --store $D/s.db --script - < $D/in > $D/first.out 2>&1 &\n"
      << "first=$!\n"
      << "exec 3> $D/in\n"
      << "echo 'wait idle' >&3; echo 'shot " << shot << "' >&3\n"
      << "w=$(timeout 20 xdotool search --sync --onlyvisible --name '^Morvane$' | head -1)\n"
      << "for i in $(seq 200); do grep -q '^shot ' $D/first.out && break; sleep 0.05; done\n"
      << "kill -STOP $first\n"
      << inbox << " --store $D/s.db N > $D/second.out 2>&1 &\n"
      << "second=$!\n"
      << "most=0\n"
      << "for i in $(seq 30); do\n"
      << "  n=$(xdotool search --onlyvisible --name '^Morvane$' | wc -l)\n"
      << "  [ $n -gt $most ] && most=$n; sleep 0.05\n"
      << "done\n"
      << "kill -CONT $first\n"
      << "wait $second; echo \"second=$?\"; echo \"most=$most\"\n"
      // The screen as the request left it, composed by the inbox itself.
      << "echo 'wait idle' >&3; echo 'shot " << after << "' >&3\n"
      << "for i in $(seq 200); do [ $(grep -c '^shot ' $D/first.out) -ge 2 ] && break; "
      << "sleep 0.05; done\n"
      // Another program's window, the same size at the same place, comes and goes.
      << "printf 'wait 1000\\nquit\\n' | XDG_RUNTIME_DIR=$D/run2 " << Bin("morvane-demo")
      << " --script - > /dev/null 2>&1\n"
      << "sleep 1\n"
      << "echo \"list=$(" << Bin("x-pixel") << " $w 60 100)\"\n"
      << "echo \"row=$(" << Bin("x-pixel") << " $w 30 170)\"\n"
      << "echo quit >&3; wait $first; echo \"first=$?\"\n";
  std::string out;
  RunShell("xvfb-run -a -s \"-screen 0 800x900x24\" sh " + dir + "/run.sh", &out);
  EXPECT_NE(out.find("second=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("most=1\n"), std::string::npos) << "the second start showed a window\n" << out;
  EXPECT_NE(out.find("first=1\n"), std::string::npos) << out;
  int w = 0, h = 0;
  char expected[32];
  snprintf(expected, sizeof expected, "list=%06lx\n", PixelOf(after, 60, 100, &w, &h));
  EXPECT_NE(out.find(expected), std::string::npos) << "the uncovered inbox shows nothing\n" << out;
  snprintf(expected, sizeof expected, "row=%06lx\n", PixelOf(after, 30, 170, &w, &h));
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

}  // namespace
