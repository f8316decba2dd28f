// Painting the message list into an off-screen canvas: the primitives that matter checked
// pixel by pixel against the resource bitmaps they come from, and a few whole pictures
// compared with reference screenshots.
#include "app/list/list_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sys/debug.h"
#include "tests/support/gdi_test_util.h"
#include "tests/support/resource_instance.h"
#include "tests/support/screenshot.h"

namespace {

const SkinImageList& Icons() {
  static SkinImageList* icons = [] {
    auto* list = new SkinImageList;
    LoadSkinImages(*list, MessageListImageNames, SKIN_ICON_FOLDER);
    return list;
  }();
  return *icons;
}

const FontTable& Fonts() {
  static FontTable* fonts = [] {
    auto* table = new FontTable;
    CreateFontTable(*table);
    return table;
  }();
  return *fonts;
}

uint32_t Argb(COLORREF c) {
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

constexpr uint32_t kOutside = 0xFF00FF00u;  // the canvas outside the list area
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The main window's layouts: screen, list area, row height, marker.
struct Layout {
  const char* pszName;
  int nLayout;
  BOOL bLandscape;
  int cx, cy;  // the main window's client area
  RECT rcList;
  int nRowHeight;
  RECT rcMarker;
};

const Layout kTall = {"240x400", 1, FALSE, 240, 348, {0, 53, 240, 348}, 59, {180, 7, 233, 49}};
const Layout kShort = {"240x320", 0, FALSE, 240, 268, {0, 53, 240, 348}, 54, {180, 7, 233, 49}};
const Layout kWide = {"400x240", 1, TRUE, 400, 188, {0, 47, 400, 188}, 47, {338, 0, 391, 47}};
const Layout kSmallWide = {"320x240", 0, TRUE, 320, 188, {0, 47, 320, 188}, 47, {258, 0, 311, 47}};

MessageItem Message(const std::wstring& strName, const std::wstring& strTime,
                    const std::wstring& strSubject, bool bRead = true) {
  MessageItem item;
  item.strName = strName;
  item.strTime = strTime;
  item.strSubject = strSubject;
  item.strClass = L"IPM.SMStext";
  item.dwFlags = bRead ? MSGFLAG_READ_BIT : 0;
  return item;
}

MessageItem Account(const std::wstring& strName, const std::wstring& strTitle,
                    const std::wstring& strDetail, LONG nCount) {
  MessageItem item;
  item.strName = strName;
  item.strTitle = strTitle;
  item.strDetail = strDetail;
  item.nCount = nCount;
  return item;
}

class ListPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformSetDebugSink([](const std::wstring&) {});
  }
  void TearDown() override { PlatformSetDebugSink({}); }

  // Lays the list out as the main window does, with rows, and paints it into a fresh canvas.
  void LayOut(const Layout& layout, std::vector<MessageItem> rows) {
    m_layout = layout;
    m_rows = std::move(rows);
    CListTouch& t = m_touch;
    t.EnableScrolling(TRUE);
    t.EnableSwipe(TRUE);
    t.SetListArea(layout.rcList);
    t.SetRowHeight(layout.nRowHeight);
    t.SetMarkerRect(layout.rcMarker);
    t.SetLandscape(layout.bLandscape);
    t.SetList(static_cast<int>(m_rows.size()), TRUE);
  }
  TestCanvas& Paint() {
    // Every picture of a test stays until its end.
    m_canvases.push_back(std::make_unique<TestCanvas>(m_layout.cx, m_layout.cy));
    TestCanvas& canvas = *m_canvases.back();
    canvas.Fill(kOutside);
    ListPaintParams params;
    params.hInstance = ProgramResourceInstance();
    params.nLayout = m_layout.nLayout;
    params.bLandscape = m_layout.bLandscape;
    params.bAccountMode = m_bAccountMode;
    params.bDeleteMode = m_bDeleteMode;
    params.pRows = &m_rows;
    params.pTouch = &m_touch;
    params.pIcons = &Icons();
    params.pFonts = &Fonts();
    PaintMessageList(canvas.dc(), params);
    return canvas;
  }
  int RowTop(int nRow) {
    return m_layout.rcList.top + nRow * m_layout.nRowHeight + static_cast<int>(m_touch.Offset());
  }
  // Presses the pen on the list (no window: the capture and timers go nowhere).
  void PenDown(int x, int y) { m_touch.OnPen(WM_LBUTTONDOWN, x, y); }

  Layout m_layout = kTall;
  std::vector<MessageItem> m_rows;
  CListTouch m_touch;
  BOOL m_bAccountMode = FALSE;
  BOOL m_bDeleteMode = FALSE;
  std::vector<std::unique_ptr<TestCanvas>> m_canvases;
};

std::vector<MessageItem> Messages(int n) {
  std::vector<MessageItem> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back(Message(L"Sender " + std::to_wstring(i), L"12:0" + std::to_wstring(i % 10),
                           L"Text of message " + std::to_wstring(i), i % 3 != 0));
  return rows;
}

// A resource bitmap drawn alone at (0, 0) of a canvas.
std::unique_ptr<TestCanvas> BitmapCanvas(UINT uId, int cx, int cy) {
  auto canvas = std::make_unique<TestCanvas>(cx, cy);
  canvas->Fill(kWhite);
  DrawBitmap(canvas->dc(), 0, 0, uId, ProgramResourceInstance());
  return canvas;
}

// How many pixels of the rectangle satisfy the test.
template <class Pred>
int CountIn(const TestCanvas& c, const RECT& rc, Pred pred) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) n += pred(c.At(x, y)) ? 1 : 0;
  return n;
}

int R(uint32_t v) {
  return v >> 16 & 0xFF;
}
int G(uint32_t v) {
  return v >> 8 & 0xFF;
}
int B(uint32_t v) {
  return v & 0xFF;
}
bool Dark(uint32_t v) {
  return R(v) < 80 && G(v) < 80 && B(v) < 80;
}
bool Whiteish(uint32_t v) {
  return R(v) > 235 && G(v) > 235 && B(v) > 235;
}
bool Blue(uint32_t v) {
  return B(v) > 180 && R(v) < 90 && G(v) < 90;
}

// The pixels of rc where two pictures differ: what a text drew.
std::vector<uint32_t> Drawn(const TestCanvas& with, const TestCanvas& without, const RECT& rc) {
  std::vector<uint32_t> pixels;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x)
      if (with.At(x, y) != without.At(x, y)) pixels.push_back(with.At(x, y));
  return pixels;
}

int Luma(uint32_t v) {
  return (R(v) * 3 + G(v) * 6 + B(v)) / 10;
}

// ---- Backgrounds ----------------------------------------------------------------------------

// Every row that reaches into the list area is drawn, however little of it shows: on the
// message page the list ends at the status strip's top, and a row peeking in there used to be
// left out (a white band up to 34 pixels high above the strip after a drag of 40 to 55).
TEST_F(ListPainterTest, EveryRowReachingIntoTheListAreaIsDrawn) {
  struct Case {
    Layout layout;
    UINT uSelected;
  };
  Layout tall = kTall, shortPortrait = kShort, wide = kWide, smallWide = kSmallWide;
  tall.rcList.bottom = 324;  // the status strips' tops
  shortPortrait.rcList.bottom = 244;
  wide.rcList.bottom = 155;
  smallWide.rcList.bottom = 155;
  const Case kCases[] = {{tall, 206}, {shortPortrait, 210}, {wide, 209}, {smallWide, 209}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout.pszName);
    LayOut(c.layout, Messages(20));
    std::unique_ptr<TestCanvas> selected = BitmapCanvas(c.uSelected, c.layout.cx, 60);
    const uint32_t crSelected = selected->At(c.layout.cx / 2, 0);
    ASSERT_NE(crSelected, kWhite);
    for (int nOffset = 0; nOffset > -2 * c.layout.nRowHeight; nOffset -= 3) {
      SCOPED_TRACE(nOffset);
      m_touch.Scroller().offset = static_cast<float>(nOffset);
      // The last row whose selected background shows at least one line.
      int nLast = 0;
      while (RowTop(nLast + 1) + 1 < c.layout.rcList.bottom) ++nLast;
      m_touch.SetSelection(nLast);
      TestCanvas& canvas = Paint();
      EXPECT_EQ(canvas.At(c.layout.cx / 2, RowTop(nLast) + 1), crSelected) << "row " << nLast;
    }
  }
}

TEST_F(ListPainterTest, TheSelectedBackgroundIsTheBitmapOfTheLayoutAndOrientation) {
  struct Case {
    const Layout& layout;
    UINT uSelected;
    int nHeight;  // of the bitmap
  };
  const Case kCases[] = {{kTall, 206, 58}, {kShort, 210, 54}, {kWide, 209, 46}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout.pszName);
    LayOut(c.layout, Messages(3));
    m_touch.SetSelection(1);
    const TestCanvas& canvas = Paint();
    auto bitmap = BitmapCanvas(c.uSelected, c.layout.cx, 60);
    const int T = RowTop(1);
    // Left of the icon the whole bitmap shows, down to the row's bottom separator.
    for (int y = 1; y < c.layout.nRowHeight; ++y)
      for (int x = 0; x < 5; ++x)
        ASSERT_EQ(canvas.At(x, T + y), y <= c.nHeight ? bitmap->At(x, y - 1) : kWhite)
            << x << "," << y;
    // Above the texts and icon it spans the row, scroll bar aside.
    const int nBarLeft = c.layout.bLandscape ? 393 : 233;
    for (int y = 1; y < 5; ++y)
      for (int x = 0; x < nBarLeft; ++x)
        ASSERT_EQ(canvas.At(x, T + y), bitmap->At(x, y - 1)) << x << "," << y;
    // Other rows keep the white ground.
    EXPECT_EQ(canvas.At(2, RowTop(0) + 20), kWhite);
    EXPECT_EQ(canvas.At(2, RowTop(2) + 20), kWhite);
  }
}

TEST_F(ListPainterTest, APressedRowShowsThePressedBitmapWhiteTextAndThePressedIcon) {
  struct Case {
    const Layout& layout;
    UINT uPressed;
  };
  const Case kCases[] = {{kTall, 207}, {kShort, 211}, {kWide, 208}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout.pszName);
    LayOut(c.layout, Messages(3));
    // A finger held on row 1; row 0, selected before, loses its look while the finger is down
    // (the press takes the selection away until the release).
    PenDown(120, RowTop(1) + 20);
    ASSERT_TRUE(m_touch.TapPending());
    const TestCanvas& canvas = Paint();
    auto bitmap = BitmapCanvas(c.uPressed, c.layout.cx, 60);
    const int T = RowTop(1);
    for (int y = 1; y < 5; ++y)
      for (int x = 0; x < 150; ++x)
        ASSERT_EQ(canvas.At(x, T + y), bitmap->At(x, y - 1)) << x << "," << y;
    // The name is drawn in white: brighter than the background wherever it drew.
    auto withText = std::make_unique<TestCanvas>(canvas.width(), canvas.height());
    BitBlt(withText->dc(), 0, 0, canvas.width(), canvas.height(), canvas.dc(), 0, 0, SRCCOPY);
    m_rows[1].strName.clear();
    const TestCanvas& withoutText = Paint();
    const RECT rcName = {50, T + 5, 150, T + 35};
    const std::vector<uint32_t> drawn = Drawn(*withText, withoutText, rcName);
    EXPECT_GT(drawn.size(), 20u);
    int nWhite = 0;
    for (uint32_t v : drawn) nWhite += Whiteish(v) ? 1 : 0;
    EXPECT_GT(nWhite, 10);
    for (int y = rcName.top; y < rcName.bottom; ++y)
      for (int x = rcName.left; x < rcName.right; ++x)
        ASSERT_GE(Luma(withText->At(x, y)), Luma(withoutText.At(x, y))) << x << "," << y;
    // The icon is the "_press" twin, drawn over the pressed background.
    TestCanvas expected(c.layout.cx, c.layout.cy);
    expected.Fill(kWhite);
    DrawBitmap(expected.dc(), 0, T + 1, c.uPressed, ProgramResourceInstance());
    // The icon reaches into the next row in landscape: it lies over the separator there.
    const int nBottom = T + c.layout.nRowHeight;
    DrawLine(expected.dc(), 0, nBottom, c.layout.cx, nBottom, PS_SOLID, 1, 0xE6E6E6);
    const RECT rcIcon = {5, T + 5, 48, T + 48};
    DrawSkinImage(Icons(), 39, expected.dc(), rcIcon);  // read_sms_msg_press.png
    for (int y = rcIcon.top; y < rcIcon.bottom; ++y)
      for (int x = rcIcon.left; x < rcIcon.right; ++x)
        ASSERT_EQ(withText->At(x, y), expected.At(x, y)) << x << "," << y;
    // Row 0 shows neither look.
    EXPECT_EQ(withText->At(2, RowTop(0) + 20), kWhite);
    m_touch.OnPen(WM_LBUTTONUP, 120, RowTop(1) + 20);
  }
}

TEST_F(ListPainterTest, EnterHeldOnTheSelectedRowShowsThePressedLook) {
  LayOut(kTall, Messages(3));
  m_touch.SetSelection(0);
  m_touch.OnKey(WM_KEYDOWN, VK_RETURN);
  const TestCanvas& canvas = Paint();
  auto pressed = BitmapCanvas(207, 240, 60);
  EXPECT_EQ(canvas.At(2, RowTop(0) + 3), pressed->At(2, 2));
  EXPECT_EQ(canvas.At(100, RowTop(0) + 3), pressed->At(100, 2));
}

TEST_F(ListPainterTest, UnhighlightedRowsAreDrawnInBlackWithTheirPlainIcon) {
  LayOut(kTall, Messages(3));
  m_touch.SetSelection(0);
  const TestCanvas& canvas = Paint();
  const int T = RowTop(1);
  const RECT rcName = {50, T + 5, 150, T + 35};
  const RECT rcTime = {160, T + 5, 240, T + 35};
  const RECT rcSubject = {50, T + 35, 240, T + 55};
  for (const RECT& rc : {rcName, rcTime, rcSubject}) {
    EXPECT_GT(CountIn(canvas, rc, [](uint32_t v) { return R(v) < 40 && G(v) < 40; }), 5);
    EXPECT_EQ(CountIn(canvas, rc, Blue), 0);
  }
  TestCanvas expected(240, 348);
  expected.Fill(kWhite);
  const RECT rcIcon = {5, T + 5, 48, T + 48};
  DrawSkinImage(Icons(), 38, expected.dc(), rcIcon);  // read_sms_msg.png
  for (int y = rcIcon.top; y < rcIcon.bottom; ++y)
    for (int x = rcIcon.left; x < rcIcon.right; ++x)
      ASSERT_EQ(canvas.At(x, y), expected.At(x, y)) << x << "," << y;
  // The selected row's name is white: brighter than its background wherever it drew.
  auto withText = std::make_unique<TestCanvas>(240, 348);
  BitBlt(withText->dc(), 0, 0, 240, 348, canvas.dc(), 0, 0, SRCCOPY);
  m_rows[0].strName.clear();
  const TestCanvas& withoutText = Paint();
  const RECT rcSelected = {50, RowTop(0) + 5, 150, RowTop(0) + 35};
  EXPECT_GT(Drawn(*withText, withoutText, rcSelected).size(), 20u);
  for (int y = rcSelected.top; y < rcSelected.bottom; ++y)
    for (int x = rcSelected.left; x < rcSelected.right; ++x)
      ASSERT_GE(Luma(withText->At(x, y)), Luma(withoutText.At(x, y))) << x << "," << y;
}

// A sender or subject with line breaks and escapes from outside stays on its own line: it
// draws as the same text with spaces and U+FFFD in their places.
TEST_F(ListPainterTest, ControlCharactersInRowTextsStayOnTheirLine) {
  LayOut(kTall, {Message(L"Ann\r\nEvil Corp", L"12:00", L"Hi\x1b[2J\nthere")});
  const TestCanvas& raw = Paint();
  m_rows[0] = Message(L"Ann  Evil Corp", L"12:00", L"Hi\uFFFD[2J there");
  const TestCanvas& shown = Paint();
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(raw.At(x, y), shown.At(x, y)) << x << "," << y;
}

// Emoji in a subject keep their colours on a plain row and on the selected one.
TEST_F(ListPainterTest, EmojiInRowTextsAreDrawnInColour) {
  LayOut(kTall, {Message(L"Ann", L"12:00", L"Party \U0001F389\U0001F600"),
                 Message(L"Bo", L"12:01", L"\U0001F44D")});
  m_touch.SetSelection(0);
  const TestCanvas& with = Paint();
  for (MessageItem& row : m_rows) row.strSubject.clear();
  const TestCanvas& without = Paint();
  for (int nRow : {0, 1}) {
    const RECT rcSubject = {50, RowTop(nRow) + 35, 240, RowTop(nRow) + 55};
    int nColourful = 0;
    for (uint32_t v : Drawn(with, without, rcSubject))
      if (std::max({R(v), G(v), B(v)}) - std::min({R(v), G(v), B(v)}) > 100) ++nColourful;
    EXPECT_GT(nColourful, 20) << nRow;
  }
}

// ---- Rows and separators --------------------------------------------------------------------

TEST_F(ListPainterTest, AtOffsetMinus27Row0sTopLies27PixelsAboveTheListTop) {
  LayOut(kShort, Messages(10));
  m_touch.Scroller().offset = -27.0f;
  const TestCanvas& canvas = Paint();
  const uint32_t kSeparator = Argb(0xE6E6E6);
  // Row 0 from y = 26 to 80, its separators at both; row 1's bottom at 134.
  EXPECT_EQ(canvas.At(120, 26), kSeparator);
  EXPECT_EQ(canvas.At(120, 80), kSeparator);
  EXPECT_EQ(canvas.At(120, 134), kSeparator);
  EXPECT_NE(canvas.At(120, 79), kSeparator);
  // Row 0 is the selected one: its background starts one pixel below its top.
  auto bitmap = BitmapCanvas(210, 240, 60);
  EXPECT_EQ(canvas.At(2, 27), bitmap->At(2, 0));
  EXPECT_EQ(canvas.At(2, 60), bitmap->At(2, 33));
  // The list area's ground is white where no row draws; outside it nothing is filled.
  EXPECT_EQ(canvas.At(120, 10), kOutside);
}

TEST_F(ListPainterTest, OnlyTheRowsThatTheOffsetMakesVisibleAreDrawn) {
  LayOut(kTall, Messages(30));
  m_touch.Scroller().offset = -600.0f;  // rows 10 (top at 43) to 15 (top at 338)
  m_touch.SetSelection(9);
  const TestCanvas& canvas = Paint();
  // Row 9, the selected one, lies wholly above the list top: it is not drawn.
  EXPECT_EQ(canvas.At(2, 30), kOutside);
  EXPECT_EQ(canvas.At(120, 43), Argb(0xE6E6E6));
  EXPECT_EQ(canvas.At(2, 45), kOutside);
  // The partly visible row below the last whole one is drawn as well.
  EXPECT_EQ(canvas.At(120, 338), Argb(0xE6E6E6));
  EXPECT_EQ(canvas.At(120, 279), Argb(0xE6E6E6));
  EXPECT_EQ(canvas.At(120, 339), kWhite);
}

// ---- Account rows ---------------------------------------------------------------------------

TEST_F(ListPainterTest, TheCountIsDrawnInBlueOnlyWhenThereIsOne) {
  struct Case {
    const Layout& layout;
    RECT rcCount;  // relative to the row: left from the right edge, top, right, bottom
  };
  const Case kCases[] = {{kTall, {50, 5, 0, 35}}, {kWide, {100, 5, 0, 35}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout.pszName);
    m_bAccountMode = TRUE;
    LayOut(c.layout, {Account(L"SMS", L"Messages", L"Text messages", 3),
                      Account(L"ActiveSync", L"Outlook E-mail", L"", 0),
                      Account(L"Work", L"Work", L"work@example.com", 12),
                      Account(L"", L"New E-mail Account", L"", 0)});
    m_touch.SetSelection(0);
    auto canvas = std::make_unique<TestCanvas>(c.layout.cx, c.layout.cy);
    const TestCanvas& painted = Paint();
    BitBlt(canvas->dc(), 0, 0, c.layout.cx, c.layout.cy, painted.dc(), 0, 0, SRCCOPY);
    std::vector<LONG> counts;
    for (MessageItem& row : m_rows) counts.push_back(row.nCount), row.nCount = 0;
    const TestCanvas& withoutCounts = Paint();
    const int nRight = c.layout.rcList.right;
    for (int nRow = 0; nRow < 4 && RowTop(nRow) + 35 <= c.layout.cy; ++nRow) {
      SCOPED_TRACE(nRow);
      // Short of the scroll bar of the landscape list.
      const RECT rc = {nRight - c.rcCount.left, RowTop(nRow) + c.rcCount.top, nRight - 8,
                       RowTop(nRow) + c.rcCount.bottom};
      const std::vector<uint32_t> drawn = Drawn(*canvas, withoutCounts, rc);
      if (counts[nRow] > 0) {
        // Blue also on the selected row, whose other texts are white.
        EXPECT_GT(CountIn(*canvas, rc, Blue), 5);
        for (uint32_t v : drawn) ASSERT_GE(B(v), std::max(R(v), G(v))) << std::hex << v;
      } else {
        EXPECT_TRUE(drawn.empty());
        // Right of the title's rectangle nothing is drawn.
        const RECT rcRight = {std::max<int>(rc.left, c.layout.rcList.left + 201), rc.top, rc.right,
                              rc.bottom};
        EXPECT_EQ(CountIn(*canvas, rcRight, [](uint32_t v) { return v != kWhite; }), 0);
      }
    }
    for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i].nCount = counts[i];
    // No delete button in account mode, delete mode or not.
    m_bDeleteMode = TRUE;
    const TestCanvas& deleting = Paint();
    for (int y = RowTop(1); y < RowTop(2); ++y)
      for (int x = 0; x < c.layout.cx; ++x)
        ASSERT_EQ(deleting.At(x, y), canvas->At(x, y)) << x << "," << y;
    m_bDeleteMode = FALSE;
  }
}

// ---- Delete buttons -------------------------------------------------------------------------

TEST_F(ListPainterTest, DeleteButtonsOnlyInMessageModeWithDeleteModeOn) {
  struct Case {
    const char* pszName;
    const Layout& layout;
    BOOL bAccountMode;
    BOOL bDeleteMode;
    bool bPressed;  // the pen held on row 1's marker
    UINT uButton;   // 0: none
  };
  const Case kCases[] = {
      {"message mode, delete mode", kTall, FALSE, TRUE, false, 215},
      {"message mode, delete mode, landscape", kWide, FALSE, TRUE, false, 215},
      {"held on the marker", kTall, FALSE, TRUE, true, 214},
      {"held on the marker, landscape", kWide, FALSE, TRUE, true, 214},
      // On 320 x 240 the button sits at the right end of the 320-wide row.
      {"message mode, delete mode, 320x240", kSmallWide, FALSE, TRUE, false, 215},
      {"held on the marker, 320x240", kSmallWide, FALSE, TRUE, true, 214},
      {"message mode without delete mode", kTall, FALSE, FALSE, false, 0},
      {"account mode, delete mode", kTall, TRUE, TRUE, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    m_bAccountMode = c.bAccountMode;
    m_bDeleteMode = c.bDeleteMode;
    // Rows without time and subject, so the button's corner of the row holds nothing else.
    std::vector<MessageItem> rows(3, Message(L"A", L"", L""));
    if (c.bAccountMode)
      for (MessageItem& row : rows) row.strTitle = L"A";
    LayOut(c.layout, rows);
    m_touch.SetSelection(-1);
    if (c.bPressed) PenDown(c.layout.rcMarker.left + 10, RowTop(1) + c.layout.rcMarker.top + 10);
    const TestCanvas& canvas = Paint();
    const int T = RowTop(1);
    const int x0 = c.layout.rcMarker.left;
    const int y0 = T + (c.layout.bLandscape ? 0 : 7);
    TestCanvas expected(c.layout.cx, c.layout.cy);
    expected.Fill(kWhite);
    if (c.bPressed)
      DrawBitmap(expected.dc(), 0, T + 1, c.layout.bLandscape ? 208 : 207,
                 ProgramResourceInstance());
    if (c.uButton != 0)
      DrawBitmapAlpha(expected.dc(), x0, y0, c.uButton, ProgramResourceInstance());
    for (int y = y0 + 1; y < y0 + 45; ++y)
      for (int x = x0; x < x0 + 53; ++x)
        ASSERT_EQ(canvas.At(x, y), expected.At(x, y)) << x << "," << y;
    if (c.bPressed) m_touch.OnPen(WM_LBUTTONUP, 0, 0);
  }
}

// ---- Scroll bar -----------------------------------------------------------------------------

TEST_F(ListPainterTest, TheScrollBarShowsOnlyWhenTheRowsExceedAPage) {
  for (const Layout* layout : {&kTall, &kWide, &kSmallWide}) {
    SCOPED_TRACE(layout->pszName);
    const int nPage = (layout->rcList.bottom - layout->rcList.top) / layout->nRowHeight;
    // The track's 7 columns end at the list's right edge: 233, 393, or 313 on 320 x 240.
    const int xTrack = layout->rcList.right - 7;
    const int yTrack = layout->rcList.top;
    auto track = BitmapCanvas(layout->bLandscape ? 202 : 201, 7, 295);
    LayOut(*layout, Messages(nPage));
    m_touch.SetSelection(-1);
    const TestCanvas& fits = Paint();
    // Exactly a page of rows: white where the bar would be (below the rows' texts).
    for (int x = xTrack; x < xTrack + 7; ++x) EXPECT_EQ(fits.At(x, yTrack + 2), kWhite) << x;
    LayOut(*layout, Messages(nPage + 1));
    const TestCanvas& bar = Paint();
    for (int y = 2; y < 20; ++y)
      for (int x : {0, 1, 6}) ASSERT_EQ(bar.At(xTrack + x, yTrack + y), track->At(x, y)) << y;
  }
}

TEST_F(ListPainterTest, TheThumbMovesWithTheOffset) {
  LayOut(kTall, Messages(10));  // 5 of 10 rows show: fraction 0.5, thumb 147 px
  ASSERT_FLOAT_EQ(m_touch.VisibleFraction(), 0.5f);
  auto body = BitmapCanvas(203, 4, 1);
  auto upper = BitmapCanvas(205, 4, 1);
  auto lower = BitmapCanvas(204, 4, 1);
  auto track = BitmapCanvas(201, 7, 295);
  struct Case {
    float fOffset;
    int yThumb;  // 53 - int(0.5 * offset)
  };
  for (const Case& c : {Case{0.0f, 53}, Case{-59.0f, 82}, Case{-295.0f, 200}}) {
    SCOPED_TRACE(c.fOffset);
    m_touch.Scroller().offset = c.fOffset;
    const TestCanvas& canvas = Paint();
    const int len = 147;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(canvas.At(235 + x, c.yThumb), upper->At(x, 0));
      EXPECT_EQ(canvas.At(235 + x, c.yThumb + 1), body->At(x, 0));
      EXPECT_EQ(canvas.At(235 + x, c.yThumb + len - 1), body->At(x, 0));
      EXPECT_EQ(canvas.At(235 + x, c.yThumb + len), lower->At(x, 0));
    }
    if (c.yThumb > 53) {
      EXPECT_EQ(canvas.At(236, c.yThumb - 1), track->At(3, c.yThumb - 54));
    }
    if (c.yThumb + len + 1 < 348) {
      EXPECT_EQ(canvas.At(236, c.yThumb + len + 1), track->At(3, c.yThumb + len + 1 - 53));
    }
  }
}

// ---- Empty list -----------------------------------------------------------------------------

TEST_F(ListPainterTest, AnEmptyListShowsTheHintInTheUpperMiddleAndNoBar) {
  for (const Layout* layout : {&kTall, &kWide}) {
    SCOPED_TRACE(layout->pszName);
    LayOut(*layout, {});
    const TestCanvas& canvas = Paint();
    const RECT& rc = layout->rcList;
    const int yHint = rc.top + (rc.bottom - rc.top) / 4;
    int nMinX = rc.right, nMaxX = -1, nMinY = rc.bottom, nMaxY = -1;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) {
        const uint32_t v = canvas.At(x, y);
        if (v == kWhite) continue;
        ASSERT_TRUE(R(v) == G(v) && G(v) == B(v)) << "grey text only, at " << x << "," << y;
        nMinX = std::min(nMinX, x), nMaxX = std::max(nMaxX, x);
        nMinY = std::min(nMinY, y), nMaxY = std::max(nMaxY, y);
      }
    ASSERT_GE(nMaxX, 0) << "no hint drawn";
    EXPECT_GE(nMinY, yHint);
    EXPECT_LT(nMaxY, yHint + 80);
    // Centred: as much room on the left as on the right.
    EXPECT_NEAR(nMinX - rc.left, rc.right - 1 - nMaxX, 3);
    EXPECT_GT(CountIn(canvas, {rc.left, yHint, rc.right, yHint + 80}, Dark), 50);
  }
}

// ---- Whole pictures -------------------------------------------------------------------------

std::string Shot(const std::string& strName) {
  return std::string(MORVANE_LIST_SHOTS_DIR) + "/" + strName;
}

ScreenshotTolerance TextTolerance() {
  // Text antialiasing may differ a little between versions of the rasteriser.
  return {24, 60};
}

TEST_F(ListPainterTest, ScreenshotMessagesScrolledWithSelectionAndBar) {
  LayOut(kTall, Messages(12));
  m_rows[4].strSubject = L"A subject much too long to fit the row, so it ends in an ellipsis";
  m_touch.SetSelection(2);
  m_touch.Scroller().offset = -40.0f;
  const TestCanvas& canvas = Paint();
  EXPECT_TRUE(MatchesScreenshot(canvas.Bits(), 240, 348, 240, Shot("messages_240x400.png"),
                                TextTolerance()));
}

TEST_F(ListPainterTest, ScreenshotAccountsInLandscape) {
  m_bAccountMode = TRUE;
  LayOut(kWide, {Account(L"SMS", L"Messages", L"Text messages", 3),
                 Account(L"ActiveSync", L"Outlook E-mail", L"Synchronised", 0),
                 Account(L"Work", L"Work", L"work@example.com", 12),
                 Account(L"", L"New E-mail Account", L"Set up an account", 0)});
  m_touch.SetSelection(1);
  const TestCanvas& canvas = Paint();
  EXPECT_TRUE(MatchesScreenshot(canvas.Bits(), 400, 188, 400, Shot("accounts_400x240.png"),
                                TextTolerance()));
}

TEST_F(ListPainterTest, ScreenshotDeleteModeWithARowHeld) {
  m_bDeleteMode = TRUE;
  LayOut(kShort, Messages(4));
  PenDown(100, RowTop(2) + 20);
  const TestCanvas& canvas = Paint();
  EXPECT_TRUE(MatchesScreenshot(canvas.Bits(), 240, 268, 240, Shot("delete_mode_240x320.png"),
                                TextTolerance()));
  m_touch.OnPen(WM_LBUTTONUP, 100, RowTop(2) + 20);
}

TEST_F(ListPainterTest, ScreenshotEmptyFolder) {
  LayOut(kTall, {});
  const TestCanvas& canvas = Paint();
  EXPECT_TRUE(
      MatchesScreenshot(canvas.Bits(), 240, 348, 240, Shot("empty_240x400.png"), TextTolerance()));
}

}  // namespace
