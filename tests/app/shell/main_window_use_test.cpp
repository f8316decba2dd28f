// The inbox as a user works it, through the soft keys, the pen and real message boxes: the
// delete button's question, Enter answering a question, Delete All and the soft key that
// follows the count, the Clear question's text, and whole screens against references.
#include <gtest/gtest.h>

#include <string>

#include "app/resources/ui_messages.h"
#include "app/shell/bounded_text.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/shellui/softkey.h"
#include "tests/app/shell/main_window_rig.h"
#include "tests/support/screenshot.h"
#include "tests/support/tool_process.h"

namespace {

// Three text messages in the SMS inbox, the newest unread, and a folder of the SMS store.
class MainWindowUseTest : public MainWindowRig {
 protected:
  void SetUp() override {
    MainWindowRig::SetUp();
    const wchar_t* senders[] = {L"Anna", L"Ben", L"Carla"};
    for (int i = 0; i < 3; ++i) {
      TestMessage msg;
      msg.strSubject = L"Text " + std::to_wstring(i);
      msg.strSenderName = senders[i];
      msg.strSenderAddress = L"+4412345" + std::to_wstring(i);
      msg.ulFlags = i == 2 ? 0 : MSGFLAG_READ;
      msg.bHasDeliveryTime = true;
      msg.ftDelivery = UtcFileTime(2026, 12, 20 + i, 10, 0, 0);
      AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
    }
    CreateEmailStore(L"Work", L"me@work.example");
  }

  int CountIn(ULONG ulFolderTag) {
    IMAPIFolder* pFolder = OpenSpecialFolder(L"SMS", ulFolderTag);
    if (pFolder == nullptr) return -1;
    int n = CountMessages(pFolder);
    pFolder->Release();
    return n;
  }

  BOOL LeftSoftKeyEnabled(HWND hWndBar) {
    WCHAR text[64] = {0};
    BOOL bEnabled = FALSE;
    PlatformGetSoftKey(hWndBar, 0, text, 64, &bEnabled);
    return bEnabled;
  }
};

// The X of a row in delete mode asks "Delete the selected message?" (caption
// "Confirmation"); only Yes moves the message to Deleted Items. The question used to end
// itself at once, because its own activation counted as the inbox losing the front.
TEST_F(MainWindowUseTest, TheDeleteButtonAsksAndMovesTheMessageOnlyOnYes) {
  Start(L"");
  SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
  ASSERT_TRUE(View().List().DeleteMode());
  // The X of row 0: the row marker (180, 7, 233, 49) below the list top 53.
  const POINT ptX = {206, 26 + 53 + 28};
  const struct {
    int vkAnswer;
    int nInbox;
    int nDeleted;
  } cases[] = {{VK_ESCAPE, 3, 0}, {VK_RETURN, 2, 1}};  // No, then Yes
  for (const auto& c : cases) {
    bool bAnswered = false;
    AnswerWith(L"Confirmation", c.vkAnswer, &bAnswered);
    m_screen->Tap(ptX.x, ptX.y);
    m_screen->SetIdleHook(nullptr);
    EXPECT_TRUE(bAnswered) << "the question did not stay up to be answered";
    EXPECT_TRUE(PumpUntil([&] { return View().List().RowCount() == c.nInbox; }));
    EXPECT_EQ(CountIn(PR_STORE_INBOX_ENTRYID), c.nInbox);
    EXPECT_EQ(CountIn(PR_IPM_WASTEBASKET_ENTRYID), c.nDeleted);
  }
}

// While the delete question is up the inbox goes on: a message delivered by another program
// reloads the list, and so does the accounts' change; either replaces the list's folder. Yes
// must then move the message asked about, from the folder asked about. It used to call the
// freed folder (a crash, heap-use-after-free under ASan).
TEST_F(MainWindowUseTest, TheDeleteQuestionsAnswerGoesToTheRowAskedAboutAfterAReload) {
  const struct {
    const char* szWhat;
    bool bDeliver;  // else the accounts changed
    std::vector<std::wstring> rowsAfter;
  } cases[] = {
      {"the accounts changed", false, {L"Text 1", L"Text 0"}},
      {"a delivery from another program", true, {L"Fresh", L"Text 1", L"Text 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szWhat);
    Start(L"");
    SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
    MessageItem asked;
    ASSERT_TRUE(View().List().GetRow(0, asked));
    ASSERT_EQ(asked.strSubject, L"Text 2");
    int nStage = 0;
    m_screen->SetIdleHook([&] {
      if (FindWindowW(nullptr, L"Confirmation") == nullptr) return false;
      if (nStage == 0) {
        nStage = 1;
        if (!c.bDeliver) {
          SendMessageW(View().m_hWnd, UM_ACCOUNTS_CHANGED, 0, 0);
        } else if (RunToolCaptured({"--store", m_dir + "/store.db", "deliver-sms", "--from",
                                    "+4477", "--text", "Fresh"})
                       .exitCode != 0) {
          ADD_FAILURE() << "the store tool did not deliver";
          m_screen->InjectKey(VK_ESCAPE);
        }
        return true;
      }
      // Answered once the reload has replaced the folder and read it again.
      const int nRows = c.bDeliver ? 4 : 3;
      if (nStage != 1 || !View().List().IsIdle() || View().List().RowCount() != nRows) return false;
      nStage = 2;
      m_screen->InjectKey(VK_RETURN);
      return true;
    });
    const POINT ptX = {206, 26 + 53 + 28};  // the X of row 0
    m_screen->Tap(ptX.x, ptX.y);
    m_screen->SetIdleHook(nullptr);
    EXPECT_EQ(nStage, 2);
    EXPECT_TRUE(PumpUntil([&] { return CountIn(PR_IPM_WASTEBASKET_ENTRYID) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return View().List().RowCount() == int(c.rowsAfter.size()); }));
    std::vector<std::wstring> rows;
    for (int i = 0; i < View().List().RowCount(); ++i) {
      MessageItem row;
      if (View().List().GetRow(i, row)) rows.push_back(row.strSubject);
    }
    EXPECT_EQ(rows, c.rowsAfter);
    Stop();
    // The next case starts from the same three messages.
    IMAPIFolder* pDeleted = OpenSpecialFolder(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
    ASSERT_NE(pDeleted, nullptr);
    EXPECT_EQ(pDeleted->EmptyFolder(0, nullptr, 0), S_OK);
    pDeleted->Release();
    TestMessage msg;
    msg.strSubject = L"Text 2";
    msg.bHasDeliveryTime = true;
    msg.ftDelivery = UtcFileTime(2026, 12, 22, 10, 0, 0);
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
    ResetInboxContext();
  }
}

// Move... keeps the row it was chosen on: a message arriving while the folder dialog is up
// reloads the list (the selection goes back to the first row), and the folder then chosen
// still receives the message the user chose. The newcomer used to be moved instead.
TEST_F(MainWindowUseTest, MoveMovesTheRowItWasChosenOnAfterAReload) {
  Start(L"");
  View().List().Touch().SetSelection(1);  // "Text 1"
  SendMessageW(View().m_hWnd, WM_COMMAND, 2007, 0);
  ASSERT_EQ(RunToolCaptured({"--store", m_dir + "/store.db", "deliver-sms", "--from", "+4477",
                             "--text", "Fresh"})
                .exitCode,
            0);
  ASSERT_TRUE(PumpUntil([&] { return View().List().RowCount() == 4; }));
  ASSERT_EQ(View().List().SelectionIndex(), 0);
  int nDeletedRow = -1;
  const CFolderNode& tree = GetInboxContext().folderTree;
  for (size_t i = 0; i < tree.entries.size(); ++i)
    if (tree.entries[i].strName == L"Deleted Items") nDeletedRow = static_cast<int>(i);
  ASSERT_GE(nDeletedRow, 0);
  SendMessageW(View().m_hWnd, UM_FOLDER_CHOSEN, nDeletedRow, 0);
  EXPECT_TRUE(PumpUntil([&] { return View().List().RowCount() == 3; }));
  std::vector<std::wstring> rows;
  for (int i = 0; i < View().List().RowCount(); ++i) {
    MessageItem row;
    if (View().List().GetRow(i, row)) rows.push_back(row.strSubject);
  }
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"Fresh", L"Text 2", L"Text 0"}));
  EXPECT_EQ(CountIn(PR_IPM_WASTEBASKET_ENTRYID), 1);
}

// On a 320 x 240 screen everything the message page offers lies inside the screen: the
// three title buttons, the list and its scroll bar, and in delete mode the X of each row.
// The 400-wide landscape places used to be cut off at 320 pixels.
TEST_F(MainWindowUseTest, OnA320x240ScreenTheButtonsTheBarAndTheXLieInside) {
  for (int i = 0; i < 6; ++i) {
    TestMessage msg;
    msg.strSubject = L"More " + std::to_wstring(i);
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
  }
  Start(L"", 320, 240);
  ASSERT_EQ(View().Layout(), 0);
  ASSERT_EQ(View().Landscape(), 1);
  const RECT rcClient = View().ClientRect();
  ASSERT_EQ(rcClient.right, 320);
  for (GeometryEntry entry : {GEO_HEADER, GEO_ACCOUNT_BUTTON, GEO_FOLDER_BUTTON,
                              GEO_NEW_MESSAGE_BUTTON, GEO_LIST_AREA, GEO_STATUS_STRIP}) {
    SCOPED_TRACE(entry);
    const RECT rc = View().GeometryRect(entry);
    EXPECT_GE(rc.left, 0);
    EXPECT_LE(rc.right, rcClient.right);
  }
  // The list's scroll bar: its 7 columns end at the list's right edge, and with more rows
  // than a page it is drawn there (not the white ground).
  const CListTouch& touch = View().List().Touch();
  ASSERT_GT(touch.RowCount(), touch.VisibleRows());
  EXPECT_EQ(touch.ListArea().right, 320);
  const int yBar = 26 + touch.ListArea().top + 2;
  bool bBarDrawn = false;
  for (int x = 313; x < 320; ++x) bBarDrawn = bBarDrawn || m_screen->Pixel(x, yBar) != 0xFFFFFF;
  EXPECT_TRUE(bBarDrawn);
  // The new-message button answers a tap at its centre: it shows pressed while held.
  const RECT rcNew = View().GeometryRect(GEO_NEW_MESSAGE_BUTTON);
  const int xNew = (rcNew.left + rcNew.right) / 2, yNew = 26 + (rcNew.top + rcNew.bottom) / 2;
  const COLORREF crUp = m_screen->Pixel(xNew - 15, yNew);
  m_screen->PenDown(xNew, yNew);
  EXPECT_NE(m_screen->Pixel(xNew - 15, yNew), crUp);
  m_screen->PenUp(160, 26 + 170);  // released on the status strip: nothing starts

  // Delete mode: the row's X sits at the right end of the 320-wide row, left of the bar,
  // and a tap on it asks the question; Yes moves the message.
  SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
  ASSERT_TRUE(View().List().DeleteMode());
  const RECT rcMarker = touch.MarkerRect();
  EXPECT_EQ(rcMarker.left, 258);
  EXPECT_LE(rcMarker.right, touch.ListArea().right - 7);
  const int nBefore = CountIn(PR_STORE_INBOX_ENTRYID);
  bool bAnswered = false;
  AnswerWith(L"Confirmation", VK_RETURN, &bAnswered);
  m_screen->Tap((rcMarker.left + rcMarker.right) / 2, 26 + touch.ListArea().top + 23);
  m_screen->SetIdleHook(nullptr);
  EXPECT_TRUE(bAnswered) << "a tap on the X asked nothing";
  EXPECT_TRUE(PumpUntil([&] { return View().List().RowCount() == nBefore - 1; }));
  EXPECT_EQ(CountIn(PR_STORE_INBOX_ENTRYID), nBefore - 1);
  EXPECT_EQ(CountIn(PR_IPM_WASTEBASKET_ENTRYID), 1);
}

// Enter's key-down answers a message box; its key-up then reaches the main window. It used to
// open the selected message as if Enter had been pressed on the list.
TEST_F(MainWindowUseTest, EnterThatAnswersAQuestionOpensNoMessage) {
  Start(L"");
  MessageItem selected;
  ASSERT_TRUE(View().List().GetRow(View().List().SelectionIndex(), selected));
  bool bNotice = false;
  bool bViewer = false;
  m_screen->SetIdleHook([&] {
    if (HWND hViewer = FindWindowW(nullptr, selected.strSubject.c_str())) {
      bViewer = true;
      EndDialog(hViewer, IDCANCEL);
      return true;
    }
    if (bNotice || FindWindowW(nullptr, L"Conversation Mode") == nullptr) return false;
    bNotice = true;
    m_screen->InjectKey(VK_RETURN);
    return true;
  });
  SendMessageW(View().m_hWnd, WM_COMMAND, 2017, 0);  // the toggle and its notice
  m_screen->PumpUntilIdle();
  m_screen->SetIdleHook(nullptr);
  EXPECT_TRUE(bNotice);
  EXPECT_FALSE(bViewer);
  // Enter pressed on the list itself still opens the selected message.
  m_screen->SetIdleHook([&] {
    HWND hViewer = FindWindowW(nullptr, selected.strSubject.c_str());
    if (hViewer == nullptr) return false;
    bViewer = true;
    EndDialog(hViewer, IDCANCEL);
    return true;
  });
  m_screen->Key(VK_RETURN);
  m_screen->SetIdleHook(nullptr);
  EXPECT_TRUE(bViewer);
}

// Delete All takes the rows away itself, so the deleted-events find none to remove: the list
// must report the new count, or the left soft key stays enabled over an empty folder.
TEST_F(MainWindowUseTest, DeleteAllEmptiesTheFolderAndDisablesTheLeftSoftKey) {
  Start(L"");
  ASSERT_TRUE(LeftSoftKeyEnabled(View().MenuBar(0)));
  bool bAnswered = false;
  AnswerWith(L"Inbox", VK_RETURN, &bAnswered);
  SendMessageW(View().m_hWnd, WM_COMMAND, 2008, 0);
  m_screen->SetIdleHook(nullptr);
  ASSERT_TRUE(bAnswered);
  EXPECT_TRUE(PumpUntil([&] { return CountIn(PR_STORE_INBOX_ENTRYID) == 0; }));
  EXPECT_EQ(View().List().ItemCount(), 0);
  EXPECT_FALSE(LeftSoftKeyEnabled(View().MenuBar(0)));
  EXPECT_EQ(View().StatusText(), L"Messages 0 Items.");
}

// The Clear question names the account as the user knows it. A wide printf read the name
// as a narrow string and showed only its first letter ('M').
TEST_F(MainWindowUseTest, TheClearQuestionNamesTheAccount) {
  Start(L"");
  EXPECT_EQ(View().ClearQuestionText(),
            L"All messages in your Inbox and Send Items folders including any subfolders will be "
            L"deleted from 'Messages' account. Do you want to continue?");
  const int nWork = AccountRow(L"Work");
  ASSERT_GE(nWork, 0);
  SendMessageW(View().m_hWnd, UM_ACCOUNT_PICKED, nWork, 0);
  WaitForLoad();
  EXPECT_NE(View().ClearQuestionText().find(L"from 'Work' account."), std::wstring::npos);
}

// On every screen the list scrolls its last row fully into view above the status strip,
// and the strip lies inside the window. A 240 x 320 screen used to keep the list and the
// strip of the taller screen, below the bottom of its window; and the strip, drawn over the
// bottom of the list area, hid the text of the last row on every screen.
TEST_F(MainWindowUseTest, TheLastRowShowsAboveTheStripOnEveryScreen) {
  for (int i = 0; i < 6; ++i) {
    TestMessage msg;
    msg.strSubject = L"More " + std::to_wstring(i);
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
  }
  const struct {
    int nWidth, nHeight;
  } screens[] = {{240, 320}, {240, 400}, {400, 240}, {320, 240}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.nWidth) + "x" + std::to_string(screen.nHeight));
    Start(L"", screen.nWidth, screen.nHeight);
    const int nRows = View().List().RowCount();
    ASSERT_EQ(nRows, 9);
    m_screen->Key(VK_UP);  // from the first row to the last
    m_screen->Advance(2000);
    ASSERT_EQ(View().List().SelectionIndex(), nRows - 1);
    const CListTouch& touch = View().List().Touch();
    const RECT rcList = View().GeometryRect(GEO_LIST_AREA);
    const int nLastBottom =
        rcList.top + nRows * touch.RowHeight() + static_cast<int>(touch.Offset());
    const RECT rcStrip = View().GeometryRect(GEO_STATUS_STRIP);
    EXPECT_LE(nLastBottom, rcStrip.top);
    EXPECT_LE(rcStrip.bottom - View().ClientRect().bottom, 2);
    Stop();
    ResetInboxContext();
  }
}

// The tallest folder dropdown reaches below a 240 x 320 window: it is cut at the window's
// bottom, so that scrolling brings its last row fully into view.
TEST_F(MainWindowUseTest, TheFolderDropdownEndsInsideAShortWindow) {
  IMAPIFolder* pRoot = OpenSpecialFolder(L"SMS", PR_IPM_SUBTREE_ENTRYID);
  ASSERT_NE(pRoot, nullptr);
  for (const wchar_t* szName : {L"Family", L"Friends", L"Work"}) {
    IMAPIFolder* pFolder = AddSubfolder(pRoot, szName);
    ASSERT_NE(pFolder, nullptr);
    pFolder->Release();
  }
  pRoot->Release();
  Start(L"", 240, 320);
  m_screen->Tap(147, 26 + 25);  // the folder button
  CFolderDropDown& dropdown = View().FolderDropDown();
  ASSERT_TRUE(dropdown.IsOpen());
  ASSERT_GT(dropdown.RowCount(), 5);
  RECT rcWindow = {};
  GetWindowRect(dropdown.m_hWnd, &rcWindow);
  RECT rcClient = {};
  GetClientRect(dropdown.m_hWnd, &rcClient);
  POINT ptBottom = {0, rcWindow.bottom};
  ScreenToClient(View().m_hWnd, &ptBottom);
  EXPECT_LE(ptBottom.y, View().ClientRect().bottom);
  // The engine scrolls over the height that shows.
  const CKineticScroller& scroller = dropdown.Scroller();
  EXPECT_EQ(scroller.ViewHeight(), rcClient.bottom);
}

TEST(BoundedTextTest, LongArgumentsAreCutToTheBuffer) {
  const std::wstring strLong(700, L'n');
  const struct {
    size_t cchBuffer;
    size_t cchExpected;
  } cases[] = {{512, 511}, {260, 259}, {1, 0}};
  for (const auto& c : cases) {
    std::wstring strText = FormatBoundedTo(c.cchBuffer, L"from '%s' account", strLong.c_str());
    EXPECT_EQ(strText.size(), c.cchExpected) << c.cchBuffer;
  }
  EXPECT_EQ(FormatBoundedTo(512, L"'%s' %d", L"Messages", 7), L"'Messages' 7");
  EXPECT_EQ(FormatBounded(L"%s %s", L"Clear", L"Messages"), L"Clear Messages");
}

// ---- Whole screens ----------------------------------------------------------------------

std::string RefPath(const std::string& strName) {
  return std::string(MORVANE_SHELL_SCREENSHOTS) + "/" + strName;
}

// Text rendering differs a little between versions of the font stack.
const ScreenshotTolerance kScreenTolerance = {24, 400};

class MainWindowScreenTest : public MainWindowUseTest {
 protected:
  ::testing::AssertionResult ScreenMatches(const std::string& strName) {
    const std::string strActual = ::testing::TempDir() + "/" + strName;
    if (!m_screen->SavePng(strActual)) return ::testing::AssertionFailure() << "no picture";
    return MatchesScreenshotFile(strActual, RefPath(strName), kScreenTolerance);
  }
};

TEST_F(MainWindowScreenTest, MessagePagePortrait) {
  Start(L"", 240, 400);
  EXPECT_TRUE(ScreenMatches("screen_message_page_240x400.png"));
}

TEST_F(MainWindowScreenTest, AccountPageLandscape) {
  Start(L"N", 400, 240);
  EXPECT_TRUE(ScreenMatches("screen_account_page_400x240.png"));
}

// The 320 x 240 screen has places of its own: narrow title buttons, the X and the bars
// at the right end of its 320-wide rows.
TEST_F(MainWindowScreenTest, MessagePageAndDeleteModeOn320x240) {
  Start(L"", 320, 240);
  EXPECT_TRUE(ScreenMatches("screen_message_page_320x240.png"));
  SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
  m_screen->PumpUntilIdle();
  ASSERT_TRUE(View().List().DeleteMode());
  EXPECT_TRUE(ScreenMatches("screen_delete_mode_320x240.png"));
}

TEST_F(MainWindowScreenTest, FolderDropdownOpenPortrait) {
  Start(L"", 240, 400);
  m_screen->Tap(147, 26 + 25);  // the folder button
  ASSERT_TRUE(View().FolderDropDown().IsOpen());
  EXPECT_TRUE(ScreenMatches("screen_folder_dropdown_240x400.png"));
}

}  // namespace
