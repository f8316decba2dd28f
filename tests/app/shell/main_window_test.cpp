// The main window over a real store on the headless screen: the first start request opens
// the SMS inbox, the account page, opening accounts, taps, swipes and keys reaching the
// list, and messages delivered while the inbox runs.
#include "app/shell/main_window.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <mutex>
#include <thread>

#include "app/store/mapi_message.h"
#include "platform/win/shellui/softkey.h"
#include "tests/app/shell/main_window_rig.h"
#include "tests/support/folder_loop_damage.h"

namespace {

// Three texts in the SMS inbox and one e-mail account beside it.
class MainWindowTest : public MainWindowRig {
 protected:
  // The store is filled before any test calls Start, so the first load already finds these
  // messages. The base SetUp has to run first, because it prepares the store and clears the
  // process-wide inbox context left by an earlier test.
  void SetUp() override {
    MainWindowRig::SetUp();
    for (int i = 0; i < 3; ++i) {
      TestMessage msg;
      msg.strSubject = L"Text " + std::to_wstring(i);
      msg.strSenderName = L"Sender " + std::to_wstring(i);
      msg.strSenderAddress = L"+4412345" + std::to_wstring(i);
      msg.bHasDeliveryTime = true;
      // Each message is a day later than the one before: "Text 0" is dated 20 December and "Text
      // 2" 22 December. Tests that look at row 0 rely on these dates being distinct.
      msg.ftDelivery = UtcFileTime(2026, 12, 20 + i, 10, 0, 0);
      AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
    }
    CreateEmailStore(L"Work", L"me@work.example");
  }
};

TEST_F(MainWindowTest, FirstStartOpensTheSmsInboxOnTheMessagePage) {
  Start(L"");
  EXPECT_EQ(View().Page(), 0);
  EXPECT_EQ(View().CurrentAccountName(), L"SMS");
  EXPECT_EQ(GetInboxContext().strAccountName, L"SMS");
  EXPECT_EQ(View().List().AccountMode(), FALSE);
  // Start returns only once the list is idle, so the counts can be read here without pumping
  // again.
  EXPECT_EQ(View().List().ItemCount(), 3);
  EXPECT_EQ(View().List().RowCount(), 3);
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), View().MenuBar(0));
  MessageItem first;
  ASSERT_TRUE(View().List().GetRow(0, first));
  EXPECT_EQ(first.strSubject, L"Text 2");  // newest first
  Stop();
}

TEST_F(MainWindowTest, CommandLineNShowsTheAccountPage) {
  Start(L"N");
  EXPECT_EQ(View().Page(), 1);
  EXPECT_EQ(View().TitleText(), L"Select an Account");
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), View().MenuBar(1));
  EXPECT_EQ(View().List().AccountMode(), TRUE);
  // SMS, ActiveSync, Work and the closing row.
  EXPECT_EQ(View().List().RowCount(), 4);
  // The closing row counts as an account here too, so this is 4 although only three accounts are
  // named.
  EXPECT_EQ(View().List().AccountCount(), 4);
  Stop();
}

TEST_F(MainWindowTest, TappingAnAccountRowOpensThatAccount) {
  Start(L"N");
  const int nWork = AccountRow(L"Work");
  // AccountRow gives -1 for a name it does not find. Stopping here keeps that value from being
  // posted as a row number.
  ASSERT_GE(nWork, 0);
  // The tap is only queued at this point. WaitForLoad pumps once before it first asks whether the
  // list is idle, so the tap is handled before the wait can end.
  PostMessageW(View().m_hWnd, UM_ROW_TAPPED, nWork, 0);
  WaitForLoad();
  EXPECT_EQ(View().Page(), 0);
  EXPECT_EQ(View().CurrentAccountName(), L"Work");
  EXPECT_EQ(GetInboxContext().nAccountIndex, nWork);
  EXPECT_EQ(View().List().AccountMode(), FALSE);
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), View().MenuBar(0));
  Stop();
}

// A stored time may hold any 64-bit number: the list draws such messages, their delivery time
// refused as no time and the time of their last change shown instead.
TEST_F(MainWindowTest, MessagesWithExtremeDeliveryTimesAreDrawn) {
  for (uint64_t ticks : {0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
    TestMessage msg;
    msg.strSubject = L"Extreme";
    msg.strSenderName = L"Clock";
    msg.bHasDeliveryTime = true;
    msg.ftDelivery.dwLowDateTime = static_cast<DWORD>(ticks);
    msg.ftDelivery.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
  }
  Start(L"");
  ASSERT_EQ(View().List().RowCount(), 6);
  int nExtreme = 0;
  for (int i = 0; i < View().List().RowCount(); ++i) {
    MessageItem row;
    ASSERT_TRUE(View().List().GetRow(i, row));
    if (row.strSubject != L"Extreme") continue;
    ++nExtreme;
    EXPECT_EQ(row.strTime.size(), 8u) << row.strTime;  // the change's time, today
  }
  EXPECT_EQ(nExtreme, 3);
  InvalidateRect(View().m_hWnd, nullptr, FALSE);
  m_screen->PumpUntilIdle();
  Stop();
}

std::vector<std::wstring> g_boxTexts;

int RecordBox(HWND, LPCWSTR szText, LPCWSTR, UINT) {
  g_boxTexts.push_back(szText);
  return IDOK;
}

// The Work account's folders loop back to its top through a subfolder falsely marked as a top
// folder. Chosen on the account page it opens with the folders that can be shown and a message
// box that names the damage, once; a reload of the tree after a store change stays bounded too.
TEST_F(MainWindowTest, AnAccountWhoseFoldersLoopOpensWithTheDamageTold) {
  IMAPIFolder* pInbox = OpenSpecialFolder(L"Work", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  IMAPIFolder* pProjects = AddSubfolder(pInbox, L"Projects");
  ASSERT_NE(pProjects, nullptr);
  IMAPIFolder* pInner = AddSubfolder(pProjects, L"Inner");
  ASSERT_NE(pInner, nullptr);
  pInner->Release();
  pProjects->Release();
  TestMessage msg;
  msg.strClass = L"IPM.Note";
  msg.strSubject = L"Still here";
  AddMessageTo(pInbox, msg);
  pInbox->Release();
  LoopFoldersThroughFalseTop(m_dir + "/store.db", "Work", "Inner");

  g_boxTexts.clear();
  SetMessageListMessageBox(&RecordBox);
  Start(L"N");
  const int nWork = AccountRow(L"Work");
  ASSERT_GE(nWork, 0);
  PostMessageW(View().m_hWnd, UM_ROW_TAPPED, nWork, 0);
  WaitForLoad();
  EXPECT_EQ(View().CurrentAccountName(), L"Work");
  EXPECT_EQ(View().List().ItemCount(), 1);
  ASSERT_EQ(g_boxTexts.size(), 1u);
  EXPECT_EQ(g_boxTexts[0], L"The message store is damaged: " +
                               std::wstring(m_dir.begin(), m_dir.end()) + L"/store.db");
  CFolderNode& tree = GetInboxContext().folderTree;
  EXPECT_EQ(CountVisibleFolders(&tree), 5);
  ASSERT_FALSE(tree.entries.empty());
  EXPECT_EQ(tree.entries[0].strName, L"Inbox");
  ASSERT_TRUE(HasSubfolders(tree.entries[0]));

  // A folder made by another program: the tree is read again, still bounded, told no more.
  IMAPIFolder* pOutbox = OpenSpecialFolder(L"Work", PR_CE_IPM_OUTBOX_ENTRYID);
  ASSERT_NE(pOutbox, nullptr);
  IMAPIFolder* pLater = AddSubfolder(pOutbox, L"Later");
  ASSERT_NE(pLater, nullptr);
  pLater->Release();
  pOutbox->Release();
  EXPECT_TRUE(PumpUntil([&] {
    return GetInboxContext().folderTree.entries.size() > 1 &&
           HasSubfolders(GetInboxContext().folderTree.entries[1]);
  }));
  EXPECT_EQ(g_boxTexts.size(), 1u);
  Stop();
  SetMessageListMessageBox(nullptr);
}

TEST_F(MainWindowTest, SecondStartRequestsThroughTheFrame) {
  Start(L"");
  // "Start From NewAccount" from a second start arrives as "S" and changes nothing.
  SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'S');
  WaitForLoad();
  EXPECT_EQ(View().Page(), 0);
  EXPECT_EQ(View().CurrentAccountName(), L"SMS");
  SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'N');
  WaitForLoad();
  EXPECT_EQ(View().Page(), 1);
  SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'M');
  WaitForLoad();
  EXPECT_EQ(View().Page(), 0);
  EXPECT_EQ(View().CurrentAccountName(), L"SMS");
  // Three rows are the three texts; the account page would have given four. The count therefore
  // shows that the list itself has left account mode, and not just the page number.
  EXPECT_EQ(View().List().RowCount(), 3);
  Stop();
}

// A second start "M" from another account opens the SMS account on the message page.
TEST_F(MainWindowTest, SecondStartMFromAnotherAccountOpensSms) {
  Start(L"");
  const int nWork = AccountRow(L"Work");
  ASSERT_GE(nWork, 0);
  SendMessageW(View().m_hWnd, UM_ACCOUNT_PICKED, nWork, 0);
  WaitForLoad();
  ASSERT_EQ(View().CurrentAccountName(), L"Work");
  ASSERT_EQ(View().List().RowCount(), 0);
  SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'M');
  WaitForLoad();
  EXPECT_EQ(View().Page(), 0);
  EXPECT_EQ(View().CurrentAccountName(), L"SMS");
  EXPECT_EQ(GetInboxContext().strAccountName, L"SMS");
  EXPECT_EQ(View().List().CurrentAccountName(), L"SMS");
  EXPECT_EQ(View().List().RowCount(), 3);
  EXPECT_EQ(View().AccountButton().Caption(), L"Messages");
  Stop();
}

// Holds the load thread as it opens its second message, until let go.
class LoadHold {
 public:
  LoadHold() : m_uiThread(std::this_thread::get_id()) {
    SetMessageOpenHook(&LoadHold::AtOpen, this);
  }
  ~LoadHold() {
    SetMessageOpenHook(nullptr, nullptr);
    Release();
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_bReached; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bHeld = false;
    m_cv.notify_all();
  }

 private:
  static void AtOpen(LPVOID lpvContext, ULONG, const BYTE*) {
    auto* pHold = static_cast<LoadHold*>(lpvContext);
    if (std::this_thread::get_id() == pHold->m_uiThread) return;
    std::unique_lock<std::mutex> lock(pHold->m_lock);
    if (++pHold->m_nOpens != 2) return;
    pHold->m_bReached = true;
    pHold->m_cv.notify_all();
    pHold->m_cv.wait(lock, [&] { return !pHold->m_bHeld; });
  }
  std::thread::id m_uiThread;
  std::mutex m_lock;
  std::condition_variable m_cv;
  int m_nOpens = 0;
  bool m_bReached = false;
  bool m_bHeld = true;
};

// A second start "N" while a load runs shows the account rows, and only them: the load
// publishes nothing more into the page. Its message rows used to follow the accounts in it
// (a tap then opened another account than the one shown).
TEST_F(MainWindowTest, TheAccountPageDuringALoadShowsOnlyTheAccounts) {
  Start(L"");
  {
    LoadHold hold;
    SendMessageW(View().m_hWnd, WM_COMMAND, 2012, 0);  // Sort By Received: a new load
    ASSERT_TRUE(hold.WaitUntilHeld());
    SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'N');
    hold.Release();
    WaitForLoad();
  }
  EXPECT_EQ(View().Page(), 1);
  EXPECT_TRUE(View().List().AccountMode());
  ASSERT_EQ(View().List().RowCount(), 4);
  for (int i = 0; i < 4; ++i) {
    MessageItem row;
    ASSERT_TRUE(View().List().GetRow(i, row));
    EXPECT_EQ(row.strName, View().List().AccountName(i));
    EXPECT_FALSE(row.strTitle.empty()) << i;
  }
  Stop();
}

// Reopening the current account whose reload gives up (the running load does not stop within
// its second) still watches the store: a message delivered afterwards shows. The store's
// notifications used to stay off, and the inbox no longer followed the store.
TEST_F(MainWindowTest, AReopenWhoseReloadGivesUpStillFollowsTheStore) {
  Start(L"");
  {
    LoadHold hold;
    SendMessageW(View().m_hWnd, WM_COMMAND, 2012, 0);  // Sort By Received: a new load
    ASSERT_TRUE(hold.WaitUntilHeld());
    SendMessageW(View().m_hWnd, UM_ACCOUNTS_CHANGED, 0, 0);  // reopens: gives up after 1 s
    EXPECT_FALSE(View().List().IsIdle());
    hold.Release();
    WaitForLoad();
  }
  DeliverFreshSms();
  EXPECT_TRUE(PumpUntil([&] { return View().List().RowCount() == 4; }));
  MessageItem last;  // the sort chosen above is oldest first
  ASSERT_TRUE(View().List().GetRow(3, last));
  EXPECT_EQ(last.strSubject, L"Fresh");
  Stop();
}

// The names are compared with each other and not with fixed ones, so the test does not depend on
// the order of the accounts. Each key is followed by a wait, so that the second switch starts from
// a finished load.
TEST_F(MainWindowTest, RightAndLeftKeysSwitchAccounts) {
  Start(L"");
  const std::wstring strFirst = View().CurrentAccountName();
  m_screen->Key(VK_RIGHT);
  WaitForLoad();
  EXPECT_NE(View().CurrentAccountName(), strFirst);
  m_screen->Key(VK_LEFT);
  WaitForLoad();
  EXPECT_EQ(View().CurrentAccountName(), strFirst);
  Stop();
}

TEST_F(MainWindowTest, AMessageDeliveredWhileRunningAppears) {
  Start(L"");
  DeliverFreshSms();
  // The notification of the new message comes through another thread, and the list may still be
  // idle when it has not yet arrived. WaitForLoad alone could then return too early, so the loop
  // waits for the fourth row. After ten seconds it gives up and the checks below fail.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (View().List().RowCount() < 4 && std::chrono::steady_clock::now() < deadline) {
    m_screen->PumpUntilIdle();
    std::this_thread::yield();
  }
  WaitForLoad();
  EXPECT_EQ(View().List().RowCount(), 4);
  EXPECT_EQ(View().List().ItemCount(), 4);
  MessageItem first;
  ASSERT_TRUE(View().List().GetRow(0, first));
  // "Fresh" is dated 24 December, two days after "Text 2", so it belongs in row 0.
  EXPECT_EQ(first.strSubject, L"Fresh");
  Stop();
}

TEST_F(MainWindowTest, UnknownCommandsGoToTheDefaultProcedure) {
  Start(L"");
  EXPECT_EQ(SendMessageW(View().m_hWnd, WM_COMMAND, 4242, 0), 0);
  // These messages are sent and not posted, because only a sent message hands back the window
  // procedure's result.
  EXPECT_EQ(SendMessageW(View().m_hWnd, UM_SWIPE, 7, 0), 1);
  EXPECT_EQ(SendMessageW(View().m_hWnd, UM_DELETE_TAPPED, 0, 0), 1);
  Stop();
}

TEST_F(MainWindowTest, EveryResizeScrollsTheListBackToTheTop) {
  Start(L"", 240, 320);
  // Row 2 is the last of the three. Starting away from row 0 makes the check after the rotation
  // mean something.
  View().List().Touch().SetSelection(2);
  m_screen->Rotate();
  EXPECT_EQ(View().List().SelectionIndex(), 0);
  EXPECT_EQ(View().List().Touch().Offset(), 0.0f);
  Stop();
}

}  // namespace

namespace {

// Screen points of the title-area buttons in portrait (the work area starts at y = 26).
const POINT kAccountButton = {48, 26 + 25};
const POINT kFolderButton = {147, 26 + 25};

// Gives a window's rectangle in the client coordinates of another window. Only the top left corner
// is converted; the size is carried over. With the client area starting at screen y = 26, a
// dropdown whose top is at 71 on the screen gives 45.
RECT WindowRectIn(HWND hWnd, HWND hWndParent) {
  RECT rc = {};
  GetWindowRect(hWnd, &rc);
  POINT pt = {rc.left, rc.top};
  ScreenToClient(hWndParent, &pt);
  return RECT{pt.x, pt.y, pt.x + (rc.right - rc.left), pt.y + (rc.bottom - rc.top)};
}

TEST_F(MainWindowTest, TheAccountButtonOpensItsDropdownAndAPressElsewhereOnlyClosesIt) {
  Start(L"");
  m_screen->Tap(kAccountButton.x, kAccountButton.y);
  EXPECT_TRUE(View().AccountButton().IsOpen());
  EXPECT_TRUE(View().AccountDropDown().IsOpen());
  // SMS, ActiveSync and Work: three rows below the anchor.
  RECT rc = WindowRectIn(View().AccountDropDown().m_hWnd, View().m_hWnd);
  EXPECT_EQ(rc.top, 45);
  EXPECT_EQ(rc.left, 0);
  // A press on the list closes the dropdown and taps nothing.
  m_screen->Tap(120, 26 + 300);
  EXPECT_FALSE(View().AccountButton().IsOpen());
  EXPECT_FALSE(View().AccountDropDown().IsOpen());
  EXPECT_EQ(View().Page(), 0);
  Stop();
}

TEST_F(MainWindowTest, TheFolderButtonWhileTheAccountDropdownIsOpenSwitchesDropdowns) {
  Start(L"");
  m_screen->Tap(kAccountButton.x, kAccountButton.y);
  ASSERT_TRUE(View().AccountDropDown().IsOpen());
  // The press closes the account dropdown; the next tap opens the folder dropdown.
  m_screen->Tap(kFolderButton.x, kFolderButton.y);
  m_screen->Tap(kFolderButton.x, kFolderButton.y);
  EXPECT_FALSE(View().AccountDropDown().IsOpen());
  EXPECT_TRUE(View().FolderDropDown().IsOpen());
  EXPECT_TRUE(View().FolderButton().IsOpen());
  Stop();
}

TEST_F(MainWindowTest, AnOpenFolderDropdownMovesToItsLandscapePlaceOnRotation) {
  Start(L"");
  m_screen->Tap(kFolderButton.x, kFolderButton.y);
  ASSERT_TRUE(View().FolderDropDown().IsOpen());
  m_screen->Rotate();
  m_screen->PumpUntilIdle();
  EXPECT_TRUE(View().FolderDropDown().IsOpen());
  RECT rc = WindowRectIn(View().FolderDropDown().m_hWnd, View().m_hWnd);
  // The expected place is 166 wide and 144 high. Its bottom at 186 still fits the landscape client
  // area, which is 188 high.
  EXPECT_EQ(rc.left, 174);
  EXPECT_EQ(rc.top, 42);
  EXPECT_EQ(rc.right, 340);
  EXPECT_EQ(rc.bottom, 186);
  Stop();
}

TEST_F(MainWindowTest, PickingAnAccountInTheDropdownOpensIt) {
  Start(L"");
  const int nWork = AccountRow(L"Work");
  ASSERT_GE(nWork, 0);
  // Sending the message directly bypasses the dropdown window, so this covers only what the main
  // window does with a picked row.
  SendMessageW(View().m_hWnd, UM_ACCOUNT_PICKED, nWork, 0);
  WaitForLoad();
  EXPECT_EQ(View().CurrentAccountName(), L"Work");
  EXPECT_EQ(View().AccountButton().Caption(), L"Work");
  Stop();
}

TEST_F(MainWindowTest, DeleteModeShowsItsTitleAndBarAndDoneLeavesIt) {
  Start(L"");
  SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
  EXPECT_TRUE(View().List().DeleteMode());
  EXPECT_EQ(View().TitleText(), L"Delete Mode");
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), View().MenuBar(2));
  // The title-area buttons do not react in delete mode.
  m_screen->Tap(kAccountButton.x, kAccountButton.y);
  EXPECT_FALSE(View().AccountButton().IsOpen());
  SendMessageW(View().m_hWnd, WM_COMMAND, 2039, 0);
  EXPECT_FALSE(View().List().DeleteMode());
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), View().MenuBar(0));
  Stop();
}

// A page that a start request shows starts outside delete mode, with its own bar and title:
// an account added from outside, a second start "N" (and then an account opened) or "M".
// The X buttons used to stay, under the main bar (Done out of reach) or under the title
// "Select an Account" without the title buttons.
TEST_F(MainWindowTest, EveryStartRequestEndsDeleteMode) {
  const struct {
    const char* szWhat;
    std::function<void()> request;
    int nPage;
  } cases[] = {
      {"an account added",
       [&] {
         CreateEmailStore(L"Added", L"added@example.com");
         EXPECT_TRUE(PumpUntil([&] { return View().List().AccountCount() == 5; }));
       },
       0},
      {"a second start N", [&] { SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'N'); }, 1},
      {"N, then an account opened",
       [&] {
         SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'N');
         SendMessageW(View().m_hWnd, UM_ROW_TAPPED, AccountRow(L"Work"), 0);
       },
       0},
      {"a second start M", [&] { SendMessageW(m_frame->m_hWnd, UM_START_REQUEST, 0, 'M'); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szWhat);
    Start(L"");
    SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
    ASSERT_TRUE(View().List().DeleteMode());
    c.request();
    WaitForLoad();
    EXPECT_FALSE(View().List().DeleteMode());
    EXPECT_EQ(View().Page(), c.nPage);
    EXPECT_EQ(PlatformCurrentSoftKeyBar(), View().MenuBar(c.nPage == 1 ? 1 : 0));
    if (c.nPage == 0) {
      // The title buttons are back and answer.
      m_screen->Tap(kAccountButton.x, kAccountButton.y);
      m_screen->PumpUntilIdle();
      EXPECT_TRUE(View().AccountButton().IsOpen());
    } else {
      EXPECT_EQ(View().TitleText(), L"Select an Account");
    }
    Stop();
    ResetInboxContext();
  }
}

TEST_F(MainWindowTest, EmptyDeletedItemsAsksFirstAndEmptiesOnlyOnYes) {
  TestMessage msg;
  msg.strSubject = L"Old";
  AddMessage(L"SMS", PR_IPM_WASTEBASKET_ENTRYID, msg);
  // The messages are counted through the folder itself, independently of what the window shows.
  // The test holds this reference until its Release below.
  IMAPIFolder* pDeleted = OpenSpecialFolder(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
  ASSERT_NE(pDeleted, nullptr);
  Start(L"");
  // The order matters: Escape must leave the one message in place for the Yes round to remove.
  const struct {
    int vkAnswer;
    int nLeft;
  } cases[] = {{VK_ESCAPE, 1}, {VK_RETURN, 0}};  // No, then Yes
  for (const auto& c : cases) {
    bool bAnswered = false;
    // The hook must be set before the command is sent, since the send does not return until the
    // question has been answered. The flag limits it to one key press per round.
    m_screen->SetIdleHook([&] {
      if (bAnswered || FindWindowW(nullptr, L"Empty Deleted Items") == nullptr) return false;
      bAnswered = true;
      m_screen->InjectKey(c.vkAnswer);
      return true;
    });
    SendMessageW(View().m_hWnd, WM_COMMAND, 2015, 0);
    // The hook refers to locals of this round, so it is removed before they go out of scope.
    m_screen->SetIdleHook(nullptr);
    // Without this check the No round would also pass if the question never appeared, as one
    // message would be left either way.
    EXPECT_TRUE(bAnswered);
    EXPECT_EQ(CountMessages(pDeleted), c.nLeft);
  }
  pDeleted->Release();
  Stop();
}

TEST_F(MainWindowTest, ASwipeSlidesTheNextAccountsPageIn) {
  Start(L"");
  const std::wstring strFirst = View().CurrentAccountName();
  SendMessageW(View().m_hWnd, UM_SWIPE, 1, 0);
  // Checked before anything is pumped, while the slide has only just begun.
  EXPECT_TRUE(View().Slide()->IsSliding());
  WaitForLoad();
  m_screen->Advance(2000);
  EXPECT_FALSE(View().Slide()->IsSliding());
  EXPECT_NE(View().CurrentAccountName(), strFirst);
  // In delete mode a swipe does nothing.
  SendMessageW(View().m_hWnd, WM_COMMAND, 2001, 0);
  const std::wstring strSecond = View().CurrentAccountName();
  SendMessageW(View().m_hWnd, UM_SWIPE, 1, 0);
  EXPECT_FALSE(View().Slide()->IsSliding());
  EXPECT_EQ(View().CurrentAccountName(), strSecond);
  Stop();
}

// The frame trace counts, for each slide, the ticks of its timer that found no frame presented
// since the tick before; the virtual clock presents after every step, so none is missed.
TEST_F(MainWindowTest, TheFrameTraceTellsEachSlidesTicksAndMissedFrames) {
  // The first round runs without the variable and must give no report, which shows that the
  // variable is what turns the trace on.
  for (bool bTraced : {false, true}) {
    if (bTraced) setenv("MORVANE_FRAME_TRACE", "1", 1);
    // Drops the lines of the round before, so that only this run's reports are counted.
    m_debugLines.clear();
    Start(L"");
    SendMessageW(View().m_hWnd, UM_SWIPE, 1, 0);
    WaitForLoad();
    m_screen->Advance(2000);
    EXPECT_FALSE(View().Slide()->IsSliding());
    Stop();
    // The environment belongs to the whole process, so a variable left set would also reach later
    // tests.
    unsetenv("MORVANE_FRAME_TRACE");
    std::vector<std::wstring> reports;
    for (const std::wstring& line : m_debugLines)
      if (line.rfind(L"slide frames: ", 0) == 0) reports.push_back(line);
    if (!bTraced) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    // One swipe makes one slide and so one report. The assertion also guards the reports[0] below.
    ASSERT_EQ(reports.size(), 1u);
    // The missed count starts at -1, so a value that was never read cannot pass for the expected
    // 0.
    int nTicks = 0, nMissed = -1, nGap = 0;
    ASSERT_EQ(swscanf(reports[0].c_str(),
                      L"slide frames: %d ticks, %d without a frame, longest tick gap %d ms",
                      &nTicks, &nMissed, &nGap),
              3)
        << reports[0];
    // With no ticks at all, the check for zero missed frames would hold trivially.
    EXPECT_GE(nTicks, 1);
    EXPECT_EQ(nMissed, 0);
    EXPECT_LE(nGap, SLIDE_TIMER_PERIOD_MS);
  }
}

}  // namespace
