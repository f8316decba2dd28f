// Pens and lines: crisp pixels on pixel centres, end point left out.
#include <gtest/gtest.h>

#include "tests/support/gdi_test_util.h"

namespace {

// Draws with one-pixel red or stock pens on small white canvases and then reads single pixels and
// counts the red ones. The exact counts matter as much as the samples, because they also catch a
// pixel drawn where none belongs. Colours go in as RGB() values but are read back as 0xAARRGGBB,
// so the red pen shows up as 0xFFFF0000.
bool IsRed(uint32_t p) {
  return p == 0xFFFF0000u;
}

TEST(LineTest, HorizontalLineFillsOneRowWithoutItsEndPoint) {
  TestCanvas canvas(10, 5);
  canvas.Fill(0xFFFFFFFFu);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc(), pen);
  MoveToEx(canvas.dc(), 0, 2, nullptr);
  ASSERT_TRUE(LineTo(canvas.dc(), 10, 2));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(0xFFFF0000u, canvas.At(x, 2)) << x;
  EXPECT_EQ(10, canvas.CountWhere(IsRed));
  MoveToEx(canvas.dc(), 3, 0, nullptr);
  LineTo(canvas.dc(), 3, 2);  // (3,0) and (3,1) only
  EXPECT_EQ(0xFFFF0000u, canvas.At(3, 1));
  // The first line left 10 red pixels in row 2, and this one adds two above it, which makes 12.
  EXPECT_EQ(12, canvas.CountWhere(IsRed));
  SelectObject(canvas.dc(), old);
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(LineTest, DiagonalAndPolylineCorners) {
  TestCanvas canvas(6, 6);
  canvas.Fill(0xFFFFFFFFu);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc(), pen);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 4, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0xFFFF0000u, canvas.At(i, i));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(4, 4));
  canvas.Fill(0xFFFFFFFFu);
  POINT pts[3] = {{0, 5}, {5, 5}, {5, 0}};
  ASSERT_TRUE(Polyline(canvas.dc(), pts, 3));
  // 5 pixels of the bottom row, then 5 of the right column from the corner up.
  EXPECT_EQ(10, canvas.CountWhere(IsRed));
  // The first segment leaves out its end (5,5), but the second starts there, so the corner is
  // drawn and counted once.
  EXPECT_EQ(0xFFFF0000u, canvas.At(5, 5));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(5, 0));
  SelectObject(canvas.dc(), old);
  DeleteObject(pen);
}

TEST(LineTest, NullPenDrawsNothingAndStockBlackPen) {
  TestCanvas canvas(4, 4);
  canvas.Fill(0xFFFFFFFFu);
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  // The end lies one past the last column, so pixels 0 to 3 are drawn and (3,0) is the last of
  // them.
  POINT pts[2] = {{0, 0}, {4, 0}};
  Polyline(canvas.dc(), pts, 2);
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(0, 0));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  Polyline(canvas.dc(), pts, 2);
  EXPECT_EQ(0xFF000000u, canvas.At(3, 0));
}

}  // namespace
