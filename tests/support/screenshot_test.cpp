// The screenshot comparison: tolerance, and the pictures it leaves behind on a mismatch.
#include "tests/support/screenshot.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Gives each test its own temporary directory holding ref.png, made from an 8 by 4 picture. Tests
// then change single pixels of m_pixels and compare again.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char szDir[] = "/tmp/morvane-shot-XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    m_strDir = szDir;
    unsetenv("MORVANE_UPDATE_SCREENSHOTS");
    m_pixels.assign(8 * 4, 0xFF204060u);
    // Index 5 is x 5 in the top row, the one white pixel on an otherwise plain picture.
    m_pixels[5] = 0xFFFFFFFFu;
    // The reference is the first picture itself.
    setenv("MORVANE_UPDATE_SCREENSHOTS", "1", 1);
    ASSERT_TRUE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref()));
    // Without this the tests' own comparisons would overwrite the reference and pass whatever they
    // were given.
    unsetenv("MORVANE_UPDATE_SCREENSHOTS");
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the possible files go first; a name that doesn't
    // exist just makes remove fail harmlessly.
    for (const char* name : {"ref.png", "ref.actual.png", "ref.diff.png", "none.actual.png"})
      remove((m_strDir + "/" + name).c_str());
    rmdir(m_strDir.c_str());
  }
  std::string Ref() const { return m_strDir + "/ref.png"; }
  bool Exists(const std::string& name) const {
    return access((m_strDir + "/" + name).c_str(), R_OK) == 0;
  }

  std::string m_strDir;
  std::vector<uint32_t> m_pixels;
};

TEST_F(ScreenshotTest, TheSamePictureMatchesAndLeavesNothingBehind) {
  EXPECT_TRUE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref()));
  EXPECT_FALSE(Exists("ref.actual.png"));
  EXPECT_FALSE(Exists("ref.diff.png"));
}

TEST_F(ScreenshotTest, DifferencesWithinTheToleranceMatch) {
  m_pixels[0] = 0xFF244464u;  // 4 per channel
  EXPECT_TRUE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref()));
  // Blue falls from 0x60 to 0, a difference of 96 and well over 8. One such pixel fails the
  // default of zero pixels but passes with {8, 1}.
  m_pixels[1] = 0xFF000000u;
  EXPECT_FALSE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref()));
  EXPECT_TRUE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref(), {8, 1}));
}

TEST_F(ScreenshotTest, AMismatchWritesTheActualAndTheDifferenceBesideTheReference) {
  // Index 8 + 3 is x 3 in the second row, the point (3, 1) checked in the difference picture
  // below.
  m_pixels[8 + 3] = 0xFF000000u;
  ::testing::AssertionResult result = MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref());
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("ref.diff.png"), std::string::npos);
  ASSERT_TRUE(Exists("ref.actual.png"));
  ASSERT_TRUE(Exists("ref.diff.png"));
  cairo_surface_t* diff = cairo_image_surface_create_from_png((m_strDir + "/ref.diff.png").c_str());
  ASSERT_EQ(cairo_surface_status(diff), CAIRO_STATUS_SUCCESS);
  const unsigned char* data = cairo_image_surface_get_data(diff);
  const int nStride = cairo_image_surface_get_stride(diff);
  auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * nStride)[x]; };
  EXPECT_EQ(at(3, 1), 0xFFFF0000u);
  // The neighbour is unchanged, so it is dimmed: (32 + 64 + 96) / 3 = 64, and 192 + 64 / 4 = 208,
  // a light grey.
  EXPECT_NE(at(2, 1), 0xFFFF0000u);
  cairo_surface_destroy(diff);
  // The actual file compares equal to the pixels it was written from.
  EXPECT_TRUE(MatchesScreenshotFile(m_strDir + "/ref.actual.png", m_strDir + "/ref.actual.png"));
  // Once the picture matches again the leftovers go.
  m_pixels[8 + 3] = 0xFF204060u;
  EXPECT_TRUE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, Ref()));
  EXPECT_FALSE(Exists("ref.actual.png"));
  EXPECT_FALSE(Exists("ref.diff.png"));
}

TEST_F(ScreenshotTest, AMissingReferenceOrAnotherSizeFails) {
  EXPECT_FALSE(MatchesScreenshot(m_pixels.data(), 8, 4, 8, m_strDir + "/none.png"));
  EXPECT_TRUE(Exists("none.actual.png"));
  // Width 4 with a stride of 8 takes the left half of each row, so only the size differs from the
  // reference.
  EXPECT_FALSE(MatchesScreenshot(m_pixels.data(), 4, 4, 8, Ref()));
}

}  // namespace
