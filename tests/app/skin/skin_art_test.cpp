// The committed skin is what the generator draws: a change of the drawing code that was not
// followed by drawing the skin again shows here. Pixels may differ a little between
// versions of the rasteriser, so they are compared with a small tolerance.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

// The largest difference of one channel between two images; -1 when they do not compare.
int LargestDifference(const std::string& a, const std::string& b) {
  cairo_surface_t* x = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* y = cairo_image_surface_create_from_png(b.c_str());
  int result = -1;
  if (cairo_surface_status(x) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_status(y) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(x) == cairo_image_surface_get_width(y) &&
      cairo_image_surface_get_height(x) == cairo_image_surface_get_height(y) &&
      cairo_image_surface_get_format(x) == cairo_image_surface_get_format(y)) {
    result = 0;
    int w = cairo_image_surface_get_width(x), h = cairo_image_surface_get_height(x);
    int sx = cairo_image_surface_get_stride(x), sy = cairo_image_surface_get_stride(y);
    const unsigned char* px = cairo_image_surface_get_data(x);
    const unsigned char* py = cairo_image_surface_get_data(y);
    for (int row = 0; row < h; ++row)
      for (int i = 0; i < w * 4; ++i)
        result = std::max(result, std::abs(int(px[row * sx + i]) - int(py[row * sy + i])));
  }
  cairo_surface_destroy(x);
  cairo_surface_destroy(y);
  return result;
}

TEST(SkinArtTest, TheCommittedSkinIsWhatTheGeneratorDraws) {
  // The generator lies beside the test program (ctest also names the folder).
  std::string bin;
  if (const char* dir = getenv("MORVANE_BIN_DIR")) {
    bin = dir;
  } else {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    bin = std::string(exe).substr(0, std::string(exe).rfind('/'));
  }
  std::string skingen = bin + "/skingen";
  char pattern[] = "/tmp/morvane-skingen-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string dir = pattern;
  ASSERT_EQ(0, system((skingen + " --out " + dir).c_str()));
  std::vector<std::string> files = Lines(skingen + " --list");
  EXPECT_EQ(119u, files.size());
  for (const std::string& file : files) {
    int difference =
        LargestDifference(dir + "/" + file, std::string(MORVANE_SKIN_DIR) + "/" + file);
    EXPECT_GE(difference, 0) << file;
    EXPECT_LE(difference, 24) << file;
  }
  system(("rm -rf " + dir).c_str());
}

}  // namespace
