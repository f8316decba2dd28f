// Resource bitmaps drawn opaque, stretched and blended, and the line drawer.
#include "app/skin/bitmap_draw.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/skin/font_table.h"
#include "platform/win/resource.h"
#include "tests/support/gdi_test_util.h"
#include "tests/support/resource_instance.h"

namespace {

// Checks the size and depth of the bitmap resources and then the pixels that the drawing functions
// make of them. Each test fills a canvas with a known colour first, so that untouched pixels can
// be told from drawn ones. The functions report by their result whether the resource could be
// drawn, and an unknown id gives false. The expected positions in the drawing tests follow from
// the sizes in the resource table.
struct BitmapCase {
  UINT id;
  int width;
  int height;
  int bits;
};

class BitmapResourceTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapResourceTest, SizeAndDepth) {
  const BitmapCase& c = GetParam();
  HBITMAP bitmap = LoadBitmapW(ProgramResourceInstance(), MAKEINTRESOURCEW(c.id));
  ASSERT_NE(nullptr, bitmap);
  BITMAP bm{};
  ASSERT_EQ(int(sizeof(bm)), GetObjectW(bitmap, sizeof(bm), &bm));
  EXPECT_EQ(c.width, bm.bmWidth);
  EXPECT_EQ(c.height, bm.bmHeight);
  EXPECT_EQ(c.bits, bm.bmBitsPixel);
  EXPECT_TRUE(DeleteObject(bitmap));
}

// The drawing tests build on several of these: 203 is a single row of 4 pixels made to be
// stretched, 213 is the 240 by 53 header, and 215 has 32 bits per pixel, which leaves room for the
// alpha that blending needs.
INSTANTIATE_TEST_SUITE_P(
    All, BitmapResourceTest,
    ::testing::Values(
        BitmapCase{201, 7, 295, 24}, BitmapCase{202, 7, 141, 24}, BitmapCase{203, 4, 1, 24},
        BitmapCase{204, 4, 1, 24}, BitmapCase{205, 4, 1, 24}, BitmapCase{206, 240, 58, 24},
        BitmapCase{207, 240, 58, 24}, BitmapCase{208, 400, 46, 24}, BitmapCase{209, 400, 46, 24},
        BitmapCase{210, 240, 54, 24}, BitmapCase{211, 240, 54, 24}, BitmapCase{212, 400, 47, 24},
        BitmapCase{213, 240, 53, 24}, BitmapCase{214, 53, 49, 32}, BitmapCase{215, 53, 49, 32},
        BitmapCase{216, 97, 41, 32}, BitmapCase{217, 97, 41, 32}, BitmapCase{218, 97, 41, 32},
        BitmapCase{219, 167, 41, 32}, BitmapCase{220, 167, 41, 32}, BitmapCase{221, 167, 41, 32},
        BitmapCase{222, 41, 41, 24}, BitmapCase{223, 41, 41, 24}, BitmapCase{224, 54, 41, 24},
        BitmapCase{225, 54, 41, 24}));

// Bitmaps stay loaded for the thread that draws them: later draws, and draws on another
// thread (which loads its own and lets them go when it ends), give the same pixels; a
// resource that does not exist draws nothing, every time.
TEST(DrawBitmapTest, KeptBitmapsDrawTheSameOnEveryCallAndThread) {
  auto Draw = [](TestCanvas& canvas) {
    canvas.Fill(0xFF336699u);
    EXPECT_TRUE(DrawBitmap(canvas.dc(), 3, 2, 210, ProgramResourceInstance()));
    EXPECT_TRUE(DrawBitmapAlpha(canvas.dc(), 100, 5, 215, ProgramResourceInstance()));
    EXPECT_TRUE(StretchBitmap(canvas.dc(), 200, 0, 4, 60, 203, ProgramResourceInstance()));
    EXPECT_FALSE(DrawBitmap(canvas.dc(), 0, 0, 4242, ProgramResourceInstance()));
  };
  TestCanvas first(240, 60), second(240, 60), other(240, 60);
  Draw(first);
  Draw(second);
  std::thread thread([&] { Draw(other); });
  // The thread must have ended before its canvas is read. By then its own bitmaps are gone too, so
  // the comparison also covers pixels drawn from bitmaps that no longer exist.
  thread.join();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 240; ++x) {
      ASSERT_EQ(first.At(x, y), second.At(x, y)) << x << "," << y;
      ASSERT_EQ(first.At(x, y), other.At(x, y)) << x << "," << y;
    }
  // Guards against three canvases that are equal only because nothing was drawn: (3, 2) is the top
  // left pixel of bitmap 210.
  EXPECT_NE(0xFF336699u, first.At(3, 2));
}

TEST(DrawBitmapTest, StretchedThumbIsHundredCopiesOfItsRow) {
  TestCanvas row(4, 1), strip(10, 110);
  row.Fill(0xFF000000u);
  strip.Fill(0xFF000000u);
  // The row at its natural size is the reference. The strip starts at x = 3 and covers rows 5 to
  // 104, so the pixel at (6, 50) must equal pixel 3 of the row.
  ASSERT_TRUE(DrawBitmap(row.dc(), 0, 0, 203, ProgramResourceInstance()));
  ASSERT_TRUE(StretchBitmap(strip.dc(), 3, 5, 4, 100, 203, ProgramResourceInstance()));
  for (int y = 0; y < 110; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 3 && x < 7 && y >= 5 && y < 105;
      ASSERT_EQ(inside ? row.At(x - 3, 0) : 0xFF000000u, strip.At(x, y)) << x << "," << y;
    }
  }
}

TEST(DrawBitmapTest, OpaqueCopyAtNaturalSize) {
  TestCanvas canvas(260, 60);
  canvas.Fill(0xFF00FF00u);
  ASSERT_TRUE(DrawBitmap(canvas.dc(), 10, 2, 213, ProgramResourceInstance()));
  // Drawn at (10, 2), the 240 by 53 bitmap covers x from 10 to 249 and y from 2 to 54. The checks
  // take two opposite corners and then the first pixel past the right and the bottom edge.
  EXPECT_NE(0xFF00FF00u, canvas.At(10, 2));
  EXPECT_NE(0xFF00FF00u, canvas.At(249, 54));
  EXPECT_EQ(0xFF00FF00u, canvas.At(250, 54));
  EXPECT_EQ(0xFF00FF00u, canvas.At(100, 55));
  // A bitmap of 24 bits has no alpha of its own, yet the pixels it leaves on the canvas must be
  // fully opaque.
  EXPECT_EQ(0xFFu, canvas.At(100, 30) >> 24);
  EXPECT_FALSE(DrawBitmap(canvas.dc(), 0, 0, 999, ProgramResourceInstance()));
}

TEST(DrawBitmapTest, AlphaFaceBlendsOverTheGround) {
  TestCanvas canvas(53, 49);
  canvas.Fill(0xFFFFFFFFu);
  ASSERT_TRUE(DrawBitmapAlpha(canvas.dc(), 0, 0, 215, ProgramResourceInstance()));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(0, 0));  // transparent corner
  uint32_t centre = canvas.At(10, 24);      // on the red face, left of the X
  // Canvas pixels are ARGB, so red is in bits 16 to 23 and blue in the lowest byte. A strong red
  // with little blue shows that the face was blended in and the white ground did not stay.
  EXPECT_GT((centre >> 16) & 0xFF, 0xC0u);
  EXPECT_LT(centre & 0xFF, 0x80u);
}

TEST(DrawLineTest, SeparatorLineRestoresThePen) {
  TestCanvas canvas(240, 3);
  canvas.Fill(0xFFFFFFFFu);
  HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
  ASSERT_TRUE(DrawLine(canvas.dc(), 0, 1, 240, 1, PS_SOLID, 1, 0xE6E6E6));
  // A GDI line leaves out its end point, so a line from 0 to 240 fills exactly the columns 0 to
  // 239.
  for (int x = 0; x < 240; ++x) ASSERT_EQ(0xFFE6E6E6u, canvas.At(x, 1));
  for (int x = 0; x < 240; ++x) ASSERT_EQ(0xFFFFFFFFu, canvas.At(x, 0));
  EXPECT_EQ(pen, GetCurrentObject(canvas.dc(), OBJ_PEN));
}

TEST(IconResourceTest, LoadsAt32Pixels) {
  HANDLE icon = LoadImageW(ProgramResourceInstance(), MAKEINTRESOURCEW(128), IMAGE_ICON, 32, 32, 0);
  ASSERT_NE(nullptr, icon);
  SIZE size{};
  ASSERT_TRUE(PlatformGetIconSize(static_cast<HICON>(icon), &size));
  EXPECT_EQ(32, size.cx);
  // The icon was loaded without LR_SHARED, so it belongs to the test and must be destroyed.
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon)));
}

}  // namespace
