// Fills, opaque, stretched and alpha-blended block transfers, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "tests/support/gdi_test_util.h"

namespace {

TEST(FillRectTest, FillsExactlyTheRectangleWithTheBrushColour) {
  TestCanvas canvas(10, 10);
  canvas.Fill(0xFF000000u);
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  RECT r{2, 3, 5, 7};
  EXPECT_EQ(1, FillRect(canvas.dc(), &r, brush));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
      EXPECT_EQ(inside ? 0xFF123456u : 0xFF000000u, canvas.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(FillRectTest, StockBrushesAndNullBrush) {
  TestCanvas canvas(4, 4);
  canvas.Fill(0xFF808080u);
  RECT all{0, 0, 4, 4};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(0xFF808080u, canvas.At(1, 1));
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(3, 3));
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(0xFF000000u, canvas.At(0, 0));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
}

TEST(FillRectTest, ClipsToTheBitmapAndFollowsTheViewportOrigin) {
  TestCanvas canvas(4, 4);
  canvas.Fill(0xFF000000u);
  SetViewportOrgEx(canvas.dc(), 2, 2, nullptr);
  RECT r{-10, -10, 1, 1};
  FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(2, 2));
  EXPECT_EQ(0xFF000000u, canvas.At(3, 3));
}

TEST(BitBltTest, CopiesPixelsFromSourceOffset) {
  TestCanvas src(8, 8), dst(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src.Set(x, y, 0xFF000000u | uint32_t(x << 8) | uint32_t(y));
  dst.Fill(0xFFFFFFFFu);
  ASSERT_TRUE(BitBlt(dst.dc(), 1, 2, 3, 2, src.dc(), 4, 5, SRCCOPY));
  EXPECT_EQ(0xFF000405u, dst.At(1, 2));
  EXPECT_EQ(0xFF000606u, dst.At(3, 3));
  EXPECT_EQ(0xFFFFFFFFu, dst.At(4, 2));
  EXPECT_EQ(0xFFFFFFFFu, dst.At(1, 4));
  EXPECT_EQ(0xFFFFFFFFu, dst.At(0, 2));
}

TEST(BitBltTest, AlphaSourceOnOpaqueTargetStaysOpaque) {
  TestCanvas src(2, 2, 32), dst(2, 2, 24);
  src.Fill(0x80400000u);  // half-transparent, premultiplied red 0x40
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(0xFF400000u, dst.At(1, 1));
}

TEST(BitBltTest, SourcePartlyOutsideCopiesOnlyWhatExists) {
  TestCanvas src(4, 4), dst(4, 4);
  src.Fill(0xFF111111u);
  dst.Fill(0xFF000000u);
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 2, 2, SRCCOPY));
  EXPECT_EQ(0xFF111111u, dst.At(1, 1));
  EXPECT_EQ(0xFF000000u, dst.At(2, 2));
}

TEST(StretchBltTest, OneRowStretchedGivesCopiesOfThatRow) {
  TestCanvas src(4, 1), dst(4, 100);
  const uint32_t row[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF123456u};
  for (int x = 0; x < 4; ++x) src.Set(x, 0, row[x]);
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 100, src.dc(), 0, 0, 4, 1, SRCCOPY));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(row[x], dst.At(x, y)) << x << "," << y;
}

TEST(StretchBltTest, NearestNeighbourDoublesAndHalves) {
  TestCanvas src(2, 2), dst(4, 4), small(1, 1);
  src.Set(0, 0, 0xFF000001u);
  src.Set(1, 0, 0xFF000002u);
  src.Set(0, 1, 0xFF000003u);
  src.Set(1, 1, 0xFF000004u);
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(0xFF000001u, dst.At(1, 1));
  EXPECT_EQ(0xFF000002u, dst.At(2, 0));
  EXPECT_EQ(0xFF000003u, dst.At(0, 2));
  EXPECT_EQ(0xFF000004u, dst.At(3, 3));
  ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 1, 1, dst.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(0xFF000004u, small.At(0, 0));  // the centre sample of the 4 x 4
}

struct BlendCase {
  uint32_t src;
  uint32_t dst;
  BYTE constantAlpha;
  BYTE format;
  uint32_t expected;
};

class AlphaBlendTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(AlphaBlendTest, BlendArithmetic) {
  const BlendCase& c = GetParam();
  TestCanvas src(1, 1, 32), dst(1, 1, 32);
  src.Set(0, 0, c.src);
  dst.Set(0, 0, c.dst);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, c.constantAlpha, c.format};
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, bf));
  EXPECT_EQ(c.expected, dst.At(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, AlphaBlendTest,
    ::testing::Values(
        // Opaque source replaces.
        BlendCase{0xFF102030u, 0xFFFFFFFFu, 255, AC_SRC_ALPHA, 0xFF102030u},
        // Fully transparent source leaves the target.
        BlendCase{0x00000000u, 0xFF405060u, 255, AC_SRC_ALPHA, 0xFF405060u},
        // Half white (premultiplied 0x80) over opaque blue: 0x80 + 0xFF * 0x7F / 255.
        BlendCase{0x80808080u, 0xFF0000FFu, 255, AC_SRC_ALPHA, 0xFF8080FFu},
        // Quarter-alpha red over transparent: stays premultiplied.
        BlendCase{0x40400000u, 0x00000000u, 255, AC_SRC_ALPHA, 0x40400000u},
        // Constant alpha 128 on an opaque source: 0xFF * 128 / 255 = 128 over black.
        BlendCase{0xFFFFFFFFu, 0xFF000000u, 128, AC_SRC_ALPHA, 0xFF808080u},
        // Constant alpha only (no per-pixel alpha): source alpha ignored.
        BlendCase{0x00FF0000u, 0xFF0000FFu, 51, 0, 0xFF3300CCu}));

// Unscaled blends take whole rows at a time; they must give the pixels of the one-pixel path
// (invalid premultiplied pixels clamped first), clipped to the target, at every offset.
TEST(AlphaBlendTest, UnscaledRowsGiveThePixelsOfSinglePixelBlends) {
  const int w = 37, h = 5;
  TestCanvas src(w, h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = uint32_t((x * 29 + y * 71) % 256);
      // Every seventh pixel has a channel above its alpha.
      uint32_t r = x % 7 == 0 ? 0xFF : a * uint32_t(x % 5) / 4, g = a / 2, b = a * 3 / 4;
      src.Set(x, y, (a << 24) | (r << 16) | (g << 8) | b);
    }
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  TestCanvas rows(50, 8, 32), single(50, 8, 32);
  rows.Fill(0xFF336699u);
  single.Fill(0xFF336699u);
  // Partly outside the target on the right and the bottom.
  ASSERT_TRUE(AlphaBlend(rows.dc(), 20, 4, w, h, src.dc(), 0, 0, w, h, bf));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      AlphaBlend(single.dc(), 20 + x, 4 + y, 1, 1, src.dc(), x, y, 1, 1, bf);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(single.At(x, y), rows.At(x, y)) << x << "," << y;
}

TEST(AlphaBlendTest, OpaqueTargetKeepsFullAlphaAndBadArgumentsFail) {
  TestCanvas src(2, 2, 32), dst(2, 2, 24);
  src.Fill(0x80000080u);
  dst.Fill(0xFFFFFFFFu);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, bf));
  EXPECT_EQ(0xFF7F7FFFu, dst.At(0, 0));
  // Source rectangle outside the source, or a wrong operation, fail.
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 1, 2, 2, bf));
  BLENDFUNCTION wrong{1, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, wrong));
}

TEST(BitmapObjectTest, GetObjectDescribesBitmapAndSelectionRules) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HBITMAP bm24 = CreateCompatibleBitmap(hdc, 7, 295);
  BITMAP info{};
  ASSERT_EQ(int(sizeof(BITMAP)), GetObjectW(bm24, sizeof(info), &info));
  EXPECT_EQ(7, info.bmWidth);
  EXPECT_EQ(295, info.bmHeight);
  EXPECT_EQ(24, info.bmBitsPixel);
  HGDIOBJ old = SelectObject(hdc, bm24);
  ASSERT_NE(nullptr, old);
  EXPECT_EQ(OBJ_BITMAP, GetObjectType(old));
  // Selected bitmaps cannot be deleted nor selected into a second DC.
  EXPECT_FALSE(DeleteObject(bm24));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(nullptr, SelectObject(other, bm24));
  EXPECT_EQ(bm24, SelectObject(hdc, old));
  EXPECT_TRUE(DeleteObject(bm24));
  EXPECT_EQ(0, GetObjectW(bm24, sizeof(info), &info));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_FALSE(DeleteDC(hdc));
}

}  // namespace

namespace {

// The row blender's wide paths give the pixels of the one-pixel formula, for runs of
// transparent and of opaque pixels (which the wide paths pass over or copy) as for mixed
// ones, for rows cut to spans, and for invalid source pixels when clamping.
class BlendRectTest : public ::testing::TestWithParam<int> {};

TEST_P(BlendRectTest, EveryPathGivesTheScalarResult) {
  // 0: any alpha; 1: mostly fully transparent or fully opaque, in runs.
  const int nKind = GetParam();
  uint32_t seed = 12345u + uint32_t(nKind);
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto sourcePixel = [&](int x, bool bValid) {
    uint32_t a = next() & 0xFF;
    if (nKind == 1 && (x / 8) % 3 != 2) a = (x / 8) % 3 == 0 ? 0 : 255;
    if (!bValid) return (a << 24) | (next() & 0xFFFFFF);
    uint32_t r = next() % (a + 1), g = next() % (a + 1), b = next() % (a + 1);
    return (a << 24) | (r << 16) | (g << 8) | b;
  };
  for (int w : {1, 3, 4, 7, 8, 9, 31, 64, 77}) {
    const int h = 5, nSrcStride = w + 3, nDstStride = w + 11;
    std::vector<uint32_t> src(size_t(nSrcStride) * h), invalid(src.size());
    std::vector<uint32_t> dst(size_t(nDstStride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < nSrcStride; ++x) {
        src[size_t(y) * nSrcStride + x] = sourcePixel(x, true);
        invalid[size_t(y) * nSrcStride + x] = sourcePixel(x, false);
      }
    for (uint32_t& p : dst) p = sourcePixel(0, true) | 0xFF000000u;
    // Spans of each row, some reaching out of the width, one empty.
    std::vector<std::pair<int, int>> spans = {
        {0, w}, {2, w + 5}, {-3, w / 2}, {w, w}, {1, 1 + w / 3}};
    const int nShift = 1;
    for (int nMode = 0; nMode < 3; ++nMode) {
      std::vector<uint32_t> out = dst, expected = dst;
      const std::vector<uint32_t>& in = nMode == 2 ? invalid : src;
      for (int y = 0; y < h; ++y) {
        int from = nMode == 1 ? std::max(0, spans[y].first + nShift) : 0;
        int to = nMode == 1 ? std::min(w, spans[y].second + nShift) : w;
        for (int x = from; x < to; ++x) {
          uint32_t p = in[size_t(y) * nSrcStride + x];
          if (nMode == 2) p = gdi::ValidPremultiplied(p);
          uint32_t& d = expected[size_t(y) * nDstStride + x];
          d = gdi::BlendPremultiplied(p, d);
        }
      }
      gdi::BlendRows rows;
      rows.dst = out.data();
      rows.dstStride = nDstStride;
      rows.src = in.data();
      rows.srcStride = nSrcStride;
      rows.width = w;
      rows.height = h;
      if (nMode == 1) {
        rows.spans = spans.data();
        rows.nSpanShift = nShift;
      }
      if (nMode == 2)
        gdi::BlendRectClamped(rows);
      else
        gdi::BlendRect(rows);
      EXPECT_EQ(expected, out) << "width " << w << " mode " << nMode;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, BlendRectTest, ::testing::Values(0, 1));

}  // namespace
