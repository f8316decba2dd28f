// The demo program run headless through its command line: scripts, screenshots, exit codes.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace {

// Runs the demo binary as a child process through a shell and judges it by its exit status, its
// printed text and the pictures it writes. RunDemo puts the path from Demo in front of the
// options, while PixelOf reads a colour out of a PNG that a script's shot command left in the test
// folder. Two tests call popen themselves, because they must change the environment before the
// program starts. The expected codes are 1 after a script has ended, 2 for a refused option,
// script or display, 4 for a picture that cannot be written and 0 for --help.
std::string Demo() {
  const char* dir = getenv("MORVANE_BIN_DIR");
  return std::string(dir ? dir : ".") + "/morvane-demo";
}

std::string TempDir() {
  return NewTestFolder("morvane-program");
}

// args reaches the shell unquoted, so a caller quotes what needs it, as with --store ''. input is
// a printf format within single quotes: printf itself turns the backslash and n into a line break,
// so the text must hold no quote or percent sign. With an empty input the program inherits the
// test's own standard input.
int RunDemo(const std::string& args, std::string* out = nullptr, const std::string& input = "") {
  std::string cmd = Demo() + " " + args + " 2>&1";
  if (!input.empty()) cmd = "printf '" + input + "' | " + cmd;
  FILE* p = popen(cmd.c_str(), "r");
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) text += buf;
  // The output is read to its end first; pclose then waits for the shell, whose status in a
  // pipeline is that of its last command, the demo.
  int status = pclose(p);
  if (out) *out = text;
  return WEXITSTATUS(status);
}

// A picture that cannot be loaded gives 0, the same as black, and leaves width untouched; the
// tests therefore look for red or white and start width at 0.
uint32_t PixelOf(const std::string& png, int x, int y, int* width = nullptr) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return 0;
  }
  if (width) *width = cairo_image_surface_get_width(s);
  auto* data = cairo_image_surface_get_data(s);
  // Rows are stride bytes apart and a pixel takes four: with a stride of 960, (100, 150) lies at
  // 150 * 960 + 400 = 144400.
  uint32_t p = *reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4);
  cairo_surface_destroy(s);
  return p & 0xFFFFFF;
}

TEST(Program, ScriptTapsAndTakesAShot) {
  std::string dir = TempDir();
  std::string script = dir + "/s.txt";
  // The temporary stream closes at the end of the statement, so the script is on disk before the
  // demo starts. The shot comes before the rotate, so a.png still shows the screen upright.
  std::ofstream(script) << "tap 100 150\nwait 100\nshot " << dir << "/a.png\nrotate\nwait 10\n"
                        << "quit\n";
  std::string out;
  EXPECT_EQ(RunDemo("--headless --script " + script + " --screenshot " + dir + "/end.png", &out),
            1);
  EXPECT_NE(out.find("shot " + dir + "/a.png"), std::string::npos) << out;
  EXPECT_EQ(PixelOf(dir + "/a.png", 100, 150), 0xFF0000u);  // the tapped square
  EXPECT_EQ(PixelOf(dir + "/a.png", 150, 150), 0xFFFFFFu);
  int width = 0;
  PixelOf(dir + "/end.png", 0, 0, &width);
  EXPECT_EQ(width, 400);  // rotated from 240x400
}

TEST(Program, BadScriptLineIsReportedWithItsNumber) {
  std::string dir = TempDir();
  std::ofstream(dir + "/bad.txt") << "tap 1 2\n\nsmash 3\n";
  std::string out;
  EXPECT_EQ(RunDemo("--headless --script " + dir + "/bad.txt", &out), 2);
  EXPECT_NE(out.find(dir + "/bad.txt:3: unknown command 'smash'"), std::string::npos) << out;
}

TEST(Program, ScriptAndScreenshotFaultsAreToldOnceWithTheirOwnExitCode) {
  std::string dir = TempDir();
  std::ofstream(dir + "/shot.txt") << "tap 1 2\nshot " << dir << "/no/such/a.png\ntap 3 4\n";
  std::ofstream(dir + "/wait.txt") << "wait 2147483647\n";
  std::string out;
  EXPECT_EQ(RunDemo("--headless --script " + dir + "/shot.txt", &out), 4);
  EXPECT_NE(out.find("line 2: cannot write " + dir + "/no/such/a.png"), std::string::npos) << out;
  EXPECT_EQ(RunDemo("--headless --script " + dir + "/wait.txt", &out), 2);
  EXPECT_NE(out.find(":1: out of range: '2147483647' (numbers go from -100000 to 100000000)"),
            std::string::npos)
      << out;
  EXPECT_EQ(RunDemo("--headless --script " + dir, &out), 2);
  EXPECT_NE(out.find("the script " + dir + " is a folder"), std::string::npos) << out;
  std::ofstream(dir + "/quit.txt") << "quit\n";
  EXPECT_EQ(RunDemo("--headless --script " + dir + "/quit.txt --screenshot /no/such/end.png", &out),
            4);
  const std::string message = "morvane: cannot write /no/such/end.png";
  ASSERT_NE(out.find(message), std::string::npos) << out;
  // Searching again from one character past the first hit finds nothing if the message was printed
  // once.
  EXPECT_EQ(out.find(message, out.find(message) + 1), std::string::npos) << "told twice: " << out;
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(Program, ScriptFromStandardInput) {
  std::string dir = TempDir();
  std::string out;
  EXPECT_EQ(RunDemo("--headless --script -", &out, "tap 50 60\\nshot " + dir + "/b.png\\n"), 1);
  EXPECT_EQ(PixelOf(dir + "/b.png", 50, 60), 0xFF0000u) << out;
  EXPECT_EQ(RunDemo("--headless --script -", &out, "wait 5\\nbogus\\n"), 2);
  EXPECT_NE(out.find("stdin:2:"), std::string::npos) << out;
}

// Options that would otherwise be taken silently for something else.
TEST(Program, EmptyStoreUnwritableLogAndTheEndOfOptions) {
  std::string dir = TempDir();
  std::string out;
  EXPECT_EQ(RunDemo("--headless --store '' --script -", &out, "quit\\n"), 2);
  EXPECT_NE(out.find("morvane: --store needs a value, not an empty word"), std::string::npos)
      << out;
  EXPECT_EQ(RunDemo("--headless --log " + dir + "/no/such/debug.log --script -", &out, "quit\\n"),
            2);
  EXPECT_NE(out.find("morvane: cannot write the log " + dir +
                     "/no/such/debug.log: No such file or directory"),
            std::string::npos)
      << out;
  EXPECT_EQ(RunDemo("--headless --log " + dir + " --script -", &out, "quit\\n"), 2);
  EXPECT_NE(out.find("morvane: cannot write the log " + dir + ": Is a directory"),
            std::string::npos)
      << out;
  EXPECT_EQ(RunDemo("--headless --script - -- --help", &out, "quit\\n"), 1) << out;
  EXPECT_EQ(out.find("usage:"), std::string::npos) << out;
}

// A display that does not answer: no window can be shown, so the program ends at once
// instead of running unseen on a driver that draws nowhere.
TEST(Program, ADisplayThatDoesNotExistEndsWithTwo) {
  std::string out;
  // RunDemo cannot put env between the pipe and the program, so the command is built here.
  std::string cmd =
      "printf 'wait 100\\nquit\\n' | env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
      "DISPLAY=:4711 " +
      Demo() + " --script - 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 2) << out;
  EXPECT_NE(out.find("morvane: cannot open a window on DISPLAY :4711 ("), std::string::npos) << out;
  EXPECT_NE(out.find("run with --headless"), std::string::npos) << out;
}

TEST(Program, OptionsErrorsAndMissingDisplay) {
  std::string out;
  EXPECT_EQ(RunDemo("--screen 480x640 --headless", &out), 2);
  EXPECT_NE(out.find("480x640"), std::string::npos);
  EXPECT_EQ(RunDemo("--help", &out), 0);
  EXPECT_NE(out.find("--headless"), std::string::npos);
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + Demo() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[256];
  // The help text just read also names --headless, and left in place it would satisfy the last
  // check by itself.
  out.clear();
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
  EXPECT_NE(out.find("--headless"), std::string::npos) << out;
}

}  // namespace
