// The frames of the main window keep the composed title area and status strip only while
// nothing they show changes: after every change (a pressed or open button, another
// account's caption, delete mode, a rotation, new counts) the frame's title area and strip
// are what drawing them afresh for the window's state gives.
#include <gtest/gtest.h>

#include <string>

#include "app/resources/ui_messages.h"
#include "app/shell/shared_fonts.h"
#include "app/shell/title_area.h"
#include "tests/app/shell/main_window_rig.h"
#include "tests/support/gdi_test_util.h"

namespace {

// Screen points of the title-area buttons in portrait (the work area starts at y = 26).
const POINT kAccountButton = {48, 26 + 25};

class MainWindowFrameTest : public MainWindowRig {
 protected:
  void SetUp() override {
    MainWindowRig::SetUp();
    TestMessage msg;
    msg.strSubject = L"First";
    msg.strSenderName = L"Anna";
    msg.bHasDeliveryTime = true;
    msg.ftDelivery = UtcFileTime(2026, 12, 20, 10, 0, 0);
    m_first = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
    CreateEmailStore(L"Work", L"me@work.example");
  }
  CEntryID m_first;

  int Width() const { return View().ClientRect().right; }
  int Height() const { return View().ClientRect().bottom; }
  CMainWindow& View() const { return m_frame->MainWindow(); }

  // The last frame the window composed.
  void CopyFrame(TestCanvas& canvas) const {
    BitBlt(canvas.dc(), 0, 0, Width(), Height(), View().FrameBuffer().GetDC(), 0, 0, SRCCOPY);
  }

  // The title area and the strip drawn by a title area of its own, straight from the
  // window's present state (the buttons drawn without their looks, so nothing is kept).
  void DrawAfresh(TestCanvas& canvas) const {
    const CMainWindow& view = View();
    canvas.Fill(0xFFFFFFFFu);
    CTitleArea fresh;
    const ScreenLayout layout = {view.Layout(), view.Landscape()};
    const BOOL bButtons = view.Page() == 0 && !m_frame->MainWindow().List().DeleteMode();
    const FontTable& fonts = SharedFontTable();
    TitleButtons buttons;
    buttons.draw = [&](HDC hdc, int) {
      view.AccountButton().Draw(hdc, fonts);
      view.FolderButton().Draw(hdc, fonts);
      view.NewMessageButton().Draw(hdc);
    };
    fresh.DrawTitleArea(canvas.dc(), TestInstance(), view.Geometry(), layout, bButtons,
                        view.TitleText().c_str(), buttons);
    if (view.Page() == 0)
      fresh.DrawStatusStrip(canvas.dc(), view.Images(), view.Geometry(), layout,
                            view.StatusText().c_str());
  }

  // Pixels of the rectangle that differ between the frame and the fresh drawing.
  int Differences(const TestCanvas& frame, const TestCanvas& fresh, const RECT& rc) const {
    int n = 0;
    // The strip reaches below the client area in portrait.
    for (int y = rc.top; y < rc.bottom && y < Height(); ++y)
      for (int x = rc.left; x < rc.right && x < Width(); ++x)
        n += frame.At(x, y) != fresh.At(x, y) ? 1 : 0;
    return n;
  }
  RECT Header() const { return RECT{0, 0, Width(), View().Landscape() ? 47 : 53}; }
  RECT Strip() const { return View().GeometryRect(GEO_STATUS_STRIP); }

  // The title area of the last frame, as drawn afresh, and its pixels for later comparison.
  ::testing::AssertionResult FrameIsFresh(const char* szAfter) {
    TestCanvas frame(Width(), Height()), fresh(Width(), Height());
    CopyFrame(frame);
    DrawAfresh(fresh);
    int nHeader = Differences(frame, fresh, Header());
    int nStrip = View().Page() == 0 ? Differences(frame, fresh, Strip()) : 0;
    if (nHeader == 0 && nStrip == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "after " << szAfter << ": " << nHeader << " pixels of the title area and " << nStrip
           << " of the strip are stale";
  }
  std::vector<uint32_t> HeaderPixels() {
    TestCanvas frame(Width(), Height());
    CopyFrame(frame);
    std::vector<uint32_t> pixels;
    RECT rc = Header();
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) pixels.push_back(frame.At(x, y));
    return pixels;
  }
};

TEST_F(MainWindowFrameTest, TheKeptTitleAreaFollowsEveryChangeOfWhatItShows) {
  Start(L"");
  ASSERT_TRUE(FrameIsFresh("the first load"));
  const std::vector<uint32_t> closed = HeaderPixels();
  // Another frame of the same state copies the kept picture.
  InvalidateRect(View().m_hWnd, nullptr, FALSE);
  m_screen->PumpUntilIdle();
  EXPECT_TRUE(FrameIsFresh("a repaint"));
  EXPECT_EQ(closed, HeaderPixels());

  // The finger on the account button: its pressed look.
  m_screen->PenDown(kAccountButton.x, kAccountButton.y);
  ASSERT_TRUE(View().AccountButton().IsPressed());
  EXPECT_TRUE(FrameIsFresh("the press"));
  EXPECT_NE(closed, HeaderPixels());
  // Released: the dropdown is open and the button keeps the pressed look.
  m_screen->PenUp(kAccountButton.x, kAccountButton.y);
  ASSERT_TRUE(View().AccountButton().IsOpen());
  EXPECT_TRUE(FrameIsFresh("the click"));
  EXPECT_NE(closed, HeaderPixels());
  // A press on the list closes it: the closed look again.
  m_screen->Tap(120, 26 + 300);
  ASSERT_FALSE(View().AccountButton().IsOpen());
  EXPECT_TRUE(FrameIsFresh("closing the dropdown"));
  EXPECT_EQ(closed, HeaderPixels());

  // Another account: its caption.
  SendMessageW(View().m_hWnd, UM_ACCOUNT_PICKED, AccountRow(L"Work"), 0);
  WaitForLoad();
  ASSERT_EQ(View().AccountButton().Caption(), L"Work");
  EXPECT_TRUE(FrameIsFresh("the account switch"));
  EXPECT_NE(closed, HeaderPixels());

  // Delete mode: the title text instead of the buttons, and back.
  SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
  m_screen->PumpUntilIdle();
  ASSERT_TRUE(View().List().DeleteMode());
  EXPECT_TRUE(FrameIsFresh("entering delete mode"));
  SendMessageW(View().m_hWnd, WM_COMMAND, 2039, 0);
  m_screen->PumpUntilIdle();
  ASSERT_FALSE(View().List().DeleteMode());
  EXPECT_TRUE(FrameIsFresh("leaving delete mode"));

  // Landscape and back: the other header and button faces.
  m_screen->Rotate();
  ASSERT_EQ(View().Landscape(), 1);
  EXPECT_TRUE(FrameIsFresh("the rotation"));
  m_screen->Rotate();
  ASSERT_EQ(View().Landscape(), 0);
  EXPECT_TRUE(FrameIsFresh("the rotation back"));
  Stop();
}

TEST_F(MainWindowFrameTest, TheKeptStripFollowsTheCounts) {
  Start(L"");
  ASSERT_TRUE(FrameIsFresh("the first load"));
  const std::wstring strBefore = View().StatusText();
  DeliverFreshSms();
  ASSERT_TRUE(PumpUntil([&] { return View().List().ItemCount() == 2; }));
  m_screen->PumpUntilIdle();
  EXPECT_NE(strBefore, View().StatusText());
  EXPECT_TRUE(FrameIsFresh("a delivery"));
  Stop();
}

TEST_F(MainWindowFrameTest, TheAccountPageKeepsItsTitle) {
  Start(L"N");
  ASSERT_EQ(View().Page(), 1);
  EXPECT_TRUE(FrameIsFresh("the account page"));
  InvalidateRect(View().m_hWnd, nullptr, FALSE);
  m_screen->PumpUntilIdle();
  EXPECT_TRUE(FrameIsFresh("its repaint"));
  Stop();
}

// A row whose subject changes in the store is drawn with its new text: the list area of the
// next frame has changed and is what the list paints afresh.
TEST_F(MainWindowFrameTest, ARowWhoseTextChangesInTheStoreIsDrawnAnew) {
  Start(L"");
  // The list's area above the status strip, which covers its foot.
  RECT rcList = View().GeometryRect(GEO_LIST_AREA);
  rcList.bottom = View().GeometryRect(GEO_STATUS_STRIP).top;
  auto ListPixels = [&](const TestCanvas& canvas) {
    std::vector<uint32_t> pixels;
    for (int y = rcList.top; y < rcList.bottom && y < Height(); ++y)
      for (int x = rcList.left; x < rcList.right; ++x) pixels.push_back(canvas.At(x, y));
    return pixels;
  };
  TestCanvas before(Width(), Height());
  CopyFrame(before);
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  ASSERT_EQ(Session()->OpenEntry(m_first.Size(),
                                 reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(m_first.Bytes())),
                                 nullptr, MAPI_MODIFY, &ulType, &pUnknown),
            S_OK);
  SPropValue value = {};
  value.ulPropTag = PR_SUBJECT_W;
  value.Value.lpszW = const_cast<LPWSTR>(L"Second thoughts");
  ASSERT_EQ(static_cast<IMessage*>(pUnknown)->SetProps(1, &value, nullptr), S_OK);
  pUnknown->Release();
  ASSERT_TRUE(PumpUntil([&] {
    MessageItem row;
    return View().List().GetRow(0, row) && row.strSubject == L"Second thoughts";
  }));
  m_screen->PumpUntilIdle();
  TestCanvas after(Width(), Height()), fresh(Width(), Height());
  CopyFrame(after);
  EXPECT_NE(ListPixels(before), ListPixels(after));
  fresh.Fill(0xFFFFFFFFu);
  View().List().PaintList(fresh.dc());
  EXPECT_EQ(ListPixels(fresh), ListPixels(after));
  Stop();
}

}  // namespace
