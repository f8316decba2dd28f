#include "app/skin/screen_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenLayoutTest, LayoutAndLandscapeForTheFourScreens) {
  const struct {
    int width, height, layout, landscape, rowHeight;
  } cases[] = {
      {240, 320, 0, 0, 54},
      {320, 240, 0, 1, 47},
      {240, 400, 1, 0, 59},
      {400, 240, 1, 1, 47},
  };
  for (const auto& c : cases) {
    ScreenLayout layout = ScreenLayoutForScreen(c.width, c.height);
    EXPECT_EQ(layout.nLayout, c.layout) << c.width << "x" << c.height;
    EXPECT_EQ(layout.bLandscape, c.landscape) << c.width << "x" << c.height;
    EXPECT_EQ(ListRowHeight(layout.nLayout, layout.bLandscape), c.rowHeight);
  }
  // A square screen counts as landscape.
  EXPECT_EQ(LandscapeFlagForScreen(300, 300), 1);
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ScreenLayoutTest, GeometryByOrientation) {
  CGeometryTable geometry;
  const struct {
    GeometryEntry entry;
    RECT portrait, landscape;
  } cases[] = {
      {GEO_HEADER, {0, 0, 240, 54}, {0, 0, 400, 47}},
      {GEO_ACCOUNT_BUTTON, {0, 5, 97, 46}, {10, 3, 172, 44}},
      {GEO_FOLDER_BUTTON, {99, 5, 196, 46}, {174, 3, 336, 44}},
      {GEO_NEW_MESSAGE_BUTTON, {197, 5, 238, 46}, {337, 3, 391, 44}},
      {GEO_FOLDER_DROPDOWN, {28, 45, 197, 290}, {174, 42, 340, 186}},
      {GEO_STATUS_STRIP, {0, 324, 240, 350}, {0, 155, 400, 188}},
      {GEO_TITLE_TEXT, {20, 15, 240, 40}, {20, 15, 320, 40}},
      {GEO_LIST_AREA, {0, 53, 240, 348}, {0, 47, 400, 188}},
  };
  for (const auto& c : cases) {
    for (int layout = 0; layout < 2; ++layout) {
      const bool bFitsShortScreen = c.entry == GEO_STATUS_STRIP || c.entry == GEO_LIST_AREA;
      if (layout == 1 || !bFitsShortScreen)
        EXPECT_TRUE(Same(geometry.Get(c.entry, layout, 0), c.portrait)) << c.entry;
      EXPECT_TRUE(Same(geometry.Get(c.entry, layout, 1), c.landscape)) << c.entry;
    }
  }
  // A 240 x 320 portrait screen has a work area of 240 x 268: the list ends there and the
  // strip lies over its last 24 pixels, as on the taller screen.
  EXPECT_TRUE(Same(geometry.Get(GEO_LIST_AREA, 0, 0), RECT{0, 53, 240, 268}));
  EXPECT_TRUE(Same(geometry.Get(GEO_STATUS_STRIP, 0, 0), RECT{0, 244, 240, 270}));
  EXPECT_TRUE(Same(geometry.Get(GEO_STATUS_TEXT, 0, 0), RECT{5, 244, 240, 270}));
  EXPECT_TRUE(Same(geometry.Get(GEO_STATUS_TEXT, 1, 0), RECT{5, 324, 240, 350}));
  EXPECT_EQ(DropdownRowHeight(0), 49);
  EXPECT_EQ(DropdownRowHeight(1), 36);
  EXPECT_TRUE(Same(RowMarkerRect(0), RECT{180, 7, 233, 49}));
  EXPECT_TRUE(Same(RowMarkerRect(1), RECT{338, 0, 391, 47}));
}

}  // namespace
