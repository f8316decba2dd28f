/*
 * Compares a drawn picture with a reference PNG, pixel by pixel, and reports the outcome as a
 * gtest assertion result. Both public functions turn their input into a cairo surface and pass it
 * to Compare, which either rewrites the reference or loads and checks it. The surface stays owned
 * by the public function, while Compare owns the reference it loads. The result files share the
 * reference's name without its extension, and a later match or update deletes them again.
 */
#include "tests/support/screenshot.h"

#include <cairo.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Cuts a final ".png", so "list.png" gives "list". A name that is just ".png" or has another
// ending comes back whole, and the result file names are then appended to it.
std::string Stem(const std::string& strPath) {
  const std::string ext = ".png";
  if (strPath.size() > ext.size() &&
      strPath.compare(strPath.size() - ext.size(), ext.size(), ext) == 0)
    return strPath.substr(0, strPath.size() - ext.size());
  return strPath;
}

// Looks at the first character only: "1" and "10" both switch updating on, while "0", an empty
// value or an unset variable leave it off.
bool Updating() {
  const char* value = getenv("MORVANE_UPDATE_SCREENSHOTS");
  return value != nullptr && value[0] == '1';
}

// A copy of the pixels in a cairo image surface (its rows may be padded).
cairo_surface_t* SurfaceOf(const uint32_t* argb, int nWidth, int nHeight, int nStride) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nWidth, nHeight);
  // Cairo requires a flush before its pixel memory is touched directly, and the matching
  // mark_dirty afterwards so that it doesn't go on using older cached content.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int nDstStride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < nHeight; ++y) {
    // The two strides have different units: cairo counts bytes per row, the caller's nStride
    // counts pixels. The byte offset is therefore applied before the cast to 32-bit pixels.
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * nDstStride);
    for (int x = 0; x < nWidth; ++x) row[x] = argb[y * nStride + x];
  }
  cairo_surface_mark_dirty(s);
  return s;
}

uint32_t At(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int nStride = cairo_image_surface_get_stride(s);
  // RGB24 also takes 32 bits a pixel but leaves the top byte undefined. Setting it to 0xFF keeps
  // that byte from counting as an alpha difference.
  const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * nStride)[x];
  // A picture read from a file without alpha is opaque.
  return cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? (v | 0xFF000000u) : v;
}

// Gives the largest difference among the four bytes, alpha included, not their sum: 0xFF204060
// against 0xFF244464 gives 4.
int ChannelDifference(uint32_t a, uint32_t b) {
  int nLargest = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    if (d > nLargest) nLargest = d;
  }
  return nLargest;
}

// The reference dimmed to a light grey, every differing pixel pure red.
void WriteDifference(cairo_surface_t* expected, cairo_surface_t* actual,
                     const std::vector<bool>& differs, const std::string& strPath) {
  const int w = cairo_image_surface_get_width(actual);
  const int h = cairo_image_surface_get_height(actual);
  cairo_surface_t* d = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(d);
  unsigned char* data = cairo_image_surface_get_data(d);
  const int nStride = cairo_image_surface_get_stride(d);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * nStride);
    for (int x = 0; x < w; ++x) {
      if (differs[size_t(y) * w + x]) {
        row[x] = 0xFFFF0000u;
        continue;
      }
      const uint32_t v = At(expected, x, y);
      const int grey = (int((v >> 16) & 0xFF) + int((v >> 8) & 0xFF) + int(v & 0xFF)) / 3;
      // Squeezes 0..255 into 192..255, so black becomes 192 and white 192 + 63 = 255. The
      // reference stays faintly visible and can't be confused with the red marks.
      const int light = 192 + grey / 4;
      row[x] = 0xFF000000u | uint32_t(light) << 16 | uint32_t(light) << 8 | uint32_t(light);
    }
  }
  cairo_surface_mark_dirty(d);
  cairo_surface_write_to_png(d, strPath.c_str());
  cairo_surface_destroy(d);
}

::testing::AssertionResult Compare(cairo_surface_t* actual, const std::string& strExpected,
                                   ScreenshotTolerance tolerance) {
  const std::string strStem = Stem(strExpected);
  const std::string strActualPath = strStem + ".actual.png";
  const std::string strDiffPath = strStem + ".diff.png";
  // Updating is handled before the reference is opened, so a missing reference or one of another
  // size is no obstacle to writing it.
  if (Updating()) {
    cairo_surface_write_to_png(actual, strExpected.c_str());
    remove(strActualPath.c_str());
    remove(strDiffPath.c_str());
    return ::testing::AssertionSuccess() << "reference written: " << strExpected;
  }
  const int w = cairo_image_surface_get_width(actual);
  const int h = cairo_image_surface_get_height(actual);
  cairo_surface_t* expected = cairo_image_surface_create_from_png(strExpected.c_str());
  std::ostringstream failure;
  // On failure cairo returns a surface in an error state rather than null, which is why the status
  // is tested and the shared destroy below also fits this case.
  if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS) {
    failure << "no reference picture " << strExpected;
  } else if (cairo_image_surface_get_width(expected) != w ||
             cairo_image_surface_get_height(expected) != h) {
    failure << "size " << w << "x" << h << " differs from the reference's "
            << cairo_image_surface_get_width(expected) << "x"
            << cairo_image_surface_get_height(expected) << " (" << strExpected << ")";
  } else {
    // One flag per pixel, row by row without padding, so the index is y * w + x; WriteDifference
    // reads it with the same formula.
    std::vector<bool> differs(size_t(w) * h, false);
    int nDiffering = 0, nLargest = 0, nFirstX = -1, nFirstY = -1;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int d = ChannelDifference(At(expected, x, y), At(actual, x, y));
        if (d > nLargest) nLargest = d;
        // A difference equal to the tolerance still matches: with 8, a pixel off by 8 passes and
        // one off by 9 counts. The largest difference is noted first, so it covers every pixel.
        if (d <= tolerance.nChannel) continue;
        differs[size_t(y) * w + x] = true;
        if (nDiffering++ == 0) nFirstX = x, nFirstY = y;
      }
    }
    if (nDiffering <= tolerance.nPixels) {
      cairo_surface_destroy(expected);
      remove(strActualPath.c_str());
      remove(strDiffPath.c_str());
      return ::testing::AssertionSuccess();
    }
    WriteDifference(expected, actual, differs, strDiffPath);
    failure << nDiffering << " pixels differ from " << strExpected << " by more than "
            << tolerance.nChannel << " (largest " << nLargest << ", first at " << nFirstX << ","
            << nFirstY << "); difference in " << strDiffPath;
  }
  // All three kinds of failure end here and leave the actual picture; a difference picture is made
  // only when the sizes agree.
  cairo_surface_destroy(expected);
  cairo_surface_write_to_png(actual, strActualPath.c_str());
  return ::testing::AssertionFailure() << failure.str() << "; actual picture in " << strActualPath;
}

}  // namespace

::testing::AssertionResult MatchesScreenshot(const uint32_t* argb, int nWidth, int nHeight,
                                             int nStridePixels, const std::string& strExpected,
                                             ScreenshotTolerance tolerance) {
  cairo_surface_t* actual = SurfaceOf(argb, nWidth, nHeight, nStridePixels);
  ::testing::AssertionResult result = Compare(actual, strExpected, tolerance);
  cairo_surface_destroy(actual);
  return result;
}

::testing::AssertionResult MatchesScreenshotFile(const std::string& strActualPng,
                                                 const std::string& strExpected,
                                                 ScreenshotTolerance tolerance) {
  cairo_surface_t* actual = cairo_image_surface_create_from_png(strActualPng.c_str());
  if (cairo_surface_status(actual) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(actual);
    return ::testing::AssertionFailure() << "cannot read " << strActualPng;
  }
  if (cairo_image_surface_get_format(actual) != CAIRO_FORMAT_ARGB32) {
    // Compare as 32-bit pixels whatever the file held.
    const int w = cairo_image_surface_get_width(actual);
    const int h = cairo_image_surface_get_height(actual);
    // The pixels are copied out through At before the surface is destroyed. The rows are packed,
    // so the width also serves as the stride in the call below.
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = At(actual, x, y);
    cairo_surface_destroy(actual);
    return MatchesScreenshot(pixels.data(), w, h, w, strExpected, tolerance);
  }
  ::testing::AssertionResult result = Compare(actual, strExpected, tolerance);
  cairo_surface_destroy(actual);
  return result;
}
