// The README's first command on a clean clone: scripts/run builds only the programs, seeds
// a demo store and starts the inbox, which must come up fully skinned. Run headless through
// a script of its own, in a home of its own.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace {

int RunCommand(const std::string& command, std::string* out) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[512];
  out->clear();
  while (fgets(buf, sizeof buf, p)) *out += buf;
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How many pixels of the rectangle are clearly coloured (not white, grey or black): the
// message icons are blue, the rows around them white and grey text.
int ColouredPixels(const std::string& png, int left, int top, int right, int bottom) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  int count = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    count = 0;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        int r = (p >> 16) & 0xFF, b = p & 0xFF;
        if (b - r > 40) ++count;
      }
  }
  cairo_surface_destroy(s);
  return count;
}

TEST(FirstRun, RunOnACleanCloneShowsTheSkinnedInbox) {
  std::string dir = NewTestFolder("morvane-first-run");
  ASSERT_FALSE(dir.empty());
  std::string out;
  if (RunCommand("git -C '" MORVANE_SOURCE_DIR "' rev-parse --git-dir", &out) != 0)
    GTEST_SKIP() << "the source is not a git checkout: " << out;
  ASSERT_EQ(RunCommand("git clone --quiet '" MORVANE_SOURCE_DIR "' '" + dir + "/clone'", &out), 0)
      << out;
  // The same compiler cache as this build, when it has one; its base folder makes the
  // clone's paths hit the entries of any other tree.
  std::string env = "XDG_RUNTIME_DIR='" + dir + "/run' XDG_DATA_HOME='" + dir +
                    "/data' XDG_CONFIG_HOME='" + dir + "/config' XDG_STATE_HOME='" + dir +
                    "/state' ";
  std::string launcher = MORVANE_COMPILER_LAUNCHER;
  if (!launcher.empty())
    env += "CMAKE_CXX_COMPILER_LAUNCHER='" + launcher + "' CMAKE_C_COMPILER_LAUNCHER='" + launcher +
           "' CCACHE_BASEDIR='" + dir + "' ";
  std::string shot = dir + "/first.png";
  std::string script = "printf 'wait idle\\nshot " + shot + "\\nquit\\n'";
  int code = RunCommand(
      script + " | env " + env + "'" + dir + "/clone/scripts/run' --headless --script -", &out);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("shot " + shot), std::string::npos) << out;
  // The icons of the second and third rows (240x400 portrait: rows of 64 pixels from 80).
  EXPECT_GT(ColouredPixels(shot, 4, 150, 46, 192), 100) << "no message icon in the second row";
  EXPECT_GT(ColouredPixels(shot, 4, 214, 46, 256), 100) << "no message icon in the third row";
}

}  // namespace
