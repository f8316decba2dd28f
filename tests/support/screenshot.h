// Screenshot comparisons for the drawing tests: a picture (pixels in memory or a PNG file)
// against a reference PNG kept beside the test, with a small per-channel tolerance for
// differences between versions of the rasteriser.
//
//   EXPECT_TRUE(MatchesScreenshot(canvas.Pixels(), 240, 348, 240, RefPath("list.png")));
//
// On a mismatch the actual picture is written beside the reference as NAME.actual.png and a
// difference picture as NAME.diff.png (the reference dimmed, every differing pixel red), and
// the failure names both. A missing reference fails the same way and leaves the actual
// picture as the candidate. With MORVANE_UPDATE_SCREENSHOTS=1 in the environment the
// references are written from the actual pictures instead (and the comparison passes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct ScreenshotTolerance {
  int nChannel = 8;  // largest difference of one channel (0..255) that still matches
  int nPixels = 0;   // how many pixels may differ by more than that
};

// argb: 32-bit 0xAARRGGBB pixels (premultiplied, as the platform's bitmaps hold them), one row
// after the other with nStridePixels pixels from one row to the next.
::testing::AssertionResult MatchesScreenshot(const uint32_t* argb, int nWidth, int nHeight,
                                             int nStridePixels, const std::string& strExpected,
                                             ScreenshotTolerance tolerance = {});
// The same for a picture saved as a PNG file (HeadlessScreen::SavePng).
::testing::AssertionResult MatchesScreenshotFile(const std::string& strActualPng,
                                                 const std::string& strExpected,
                                                 ScreenshotTolerance tolerance = {});
