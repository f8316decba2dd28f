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
  // portrait: 240 x 400 (and 240 x 320 but where noted below); landscape: 400 x 240;
  // small landscape: 320 x 240.
  const struct {
    GeometryEntry entry;
    RECT portrait, landscape, smallLandscape;
  } cases[] = {
      {GEO_HEADER, {0, 0, 240, 54}, {0, 0, 400, 47}, {0, 0, 320, 47}},
      {GEO_ACCOUNT_BUTTON, {0, 5, 97, 46}, {10, 3, 172, 44}, {10, 3, 107, 44}},
      {GEO_ACCOUNT_BUTTON_TEXT, {5, 12, 75, 32}, {25, 10, 160, 30}, {15, 10, 85, 30}},
      {GEO_FOLDER_BUTTON, {99, 5, 196, 46}, {174, 3, 336, 44}, {109, 3, 206, 44}},
      {GEO_FOLDER_BUTTON_TEXT, {105, 12, 175, 32}, {190, 10, 320, 30}, {115, 10, 185, 30}},
      {GEO_NEW_MESSAGE_BUTTON, {197, 5, 238, 46}, {337, 3, 391, 44}, {270, 3, 311, 44}},
      {GEO_ACCOUNT_DROPDOWN_ANCHOR, {0, 45, 169, 45}, {10, 42, 176, 42}, {10, 42, 176, 42}},
      {GEO_FOLDER_DROPDOWN, {28, 45, 197, 290}, {174, 42, 340, 186}, {109, 42, 275, 186}},
      {GEO_STATUS_STRIP, {0, 324, 240, 350}, {0, 155, 400, 188}, {0, 155, 320, 188}},
      {GEO_STATUS_TEXT, {5, 324, 240, 350}, {5, 158, 400, 188}, {5, 158, 320, 188}},
      {GEO_TITLE_TEXT, {20, 15, 240, 40}, {20, 15, 320, 40}, {20, 15, 320, 40}},
      {GEO_LIST_AREA, {0, 53, 240, 348}, {0, 47, 400, 188}, {0, 47, 320, 188}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const bool bFitsShortScreen =
        c.entry == GEO_STATUS_STRIP || c.entry == GEO_STATUS_TEXT || c.entry == GEO_LIST_AREA;
    EXPECT_TRUE(Same(geometry.Get(c.entry, 1, 0), c.portrait));
    if (!bFitsShortScreen) {
      EXPECT_TRUE(Same(geometry.Get(c.entry, 0, 0), c.portrait));
    }
    EXPECT_TRUE(Same(geometry.Get(c.entry, 1, 1), c.landscape));
    EXPECT_TRUE(Same(geometry.Get(c.entry, 0, 1), c.smallLandscape));
    // Everything of the 320 x 240 screen lies inside it.
    EXPECT_GE(c.smallLandscape.left, 0);
    EXPECT_LE(c.smallLandscape.right, 320);
    EXPECT_LE(c.smallLandscape.bottom, 240);
  }
  // The title buttons of the small landscape screen do not overlap; the narrow faces
  // (97 and 41 pixels wide) fit their rectangles there, the wide ones only on 400 x 240.
  const RECT rcAccount = geometry.Get(GEO_ACCOUNT_BUTTON, 0, 1);
  const RECT rcFolder = geometry.Get(GEO_FOLDER_BUTTON, 0, 1);
  const RECT rcNew = geometry.Get(GEO_NEW_MESSAGE_BUTTON, 0, 1);
  EXPECT_LE(rcAccount.right, rcFolder.left);
  EXPECT_LE(rcFolder.right, rcNew.left);
  EXPECT_EQ(rcFolder.right - rcFolder.left, 97);
  EXPECT_EQ(rcNew.right - rcNew.left, 41);
  EXPECT_EQ(WideTitleButtons(0, 1), 0);
  EXPECT_EQ(WideTitleButtons(1, 1), 1);
  EXPECT_EQ(WideTitleButtons(0, 0), 0);
  EXPECT_EQ(WideTitleButtons(1, 0), 0);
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
  // The delete button's place per layout: the same but on 320 x 240, where it sits as far
  // from the right end of a 320-wide row as on a 400-wide one.
  EXPECT_TRUE(Same(RowMarkerRect(0, 0), RECT{180, 7, 233, 49}));
  EXPECT_TRUE(Same(RowMarkerRect(1, 0), RECT{180, 7, 233, 49}));
  EXPECT_TRUE(Same(RowMarkerRect(1, 1), RECT{338, 0, 391, 47}));
  EXPECT_TRUE(Same(RowMarkerRect(0, 1), RECT{258, 0, 311, 47}));
}

}  // namespace
