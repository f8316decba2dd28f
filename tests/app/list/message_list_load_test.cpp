// Loading and sorting the message list: the first page, the whole list, the sort flips and
// a reload racing a running load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "app/store/mapi_message.h"
#include "tests/app/list/message_list_fixture.h"

namespace {

std::wstring Subject(int i) {
  return L"m" + std::to_wstring(100 + i);
}

class MessageListLoadTest : public MessageListTest {};

TEST_F(MessageListLoadTest, LoadsTheInboxNewestFirstWithFallbackTexts) {
  AddSms(Subject(1), 1);
  AddSms(Subject(3), 3);
  TestMessage bare;  // no sender, no subject, no time
  bare.strClass = L"IPM.SMStext";
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, bare);
  AddSms(Subject(2), 2, MSGFLAG_READ);
  OpenAccount(L"SMS");
  EXPECT_EQ(m_pList->CurrentAccountName(), L"SMS");
  EXPECT_EQ(m_pList->CurrentFolderName(), L"Inbox");
  EXPECT_EQ(GetInboxContext().strFolderName, L"Inbox");
  ASSERT_EQ(m_pList->RowCount(), 4);
  EXPECT_EQ(m_pList->ItemCount(), 4);
  EXPECT_EQ(m_pList->UnreadCount(), 3);
  // Missing delivery times sort first; descending puts the bare message last.
  std::vector<std::wstring> expected = {Subject(3), Subject(2), Subject(1), L"[No Subject]"};
  EXPECT_EQ(RowSubjects(), expected);
  MessageItem row;
  ASSERT_TRUE(m_pList->GetRow(3, row));
  EXPECT_EQ(row.strName, L"[No Recipient]");
  ASSERT_TRUE(m_pList->GetRow(1, row));
  EXPECT_EQ(row.strName, L"Ann");
  EXPECT_EQ(row.strAddress, L"+4912345");
  EXPECT_EQ(row.dwFlags & MSGFLAG_READ, MSGFLAG_READ);
  EXPECT_EQ(row.strTime, L"08/10/21");
  EXPECT_GE(Posted(UM_TITLE_CHANGED), 1);
  EXPECT_GE(Posted(UM_ITEMS_CHANGED), 1);
  EXPECT_EQ(m_pList->Touch().RowCount(), 4);  // the scroll geometry follows the rows
}

// A row holds a bounded part of each text, however long the message's: loaded, and mended
// after a change.
TEST_F(MessageListLoadTest, ARowHoldsABoundedPartOfEachText) {
  const size_t kRowChars = 4096;
  std::wstring longText(100000, L'x'), longName(10000, L'n'), longAddress(10000, L'5');
  TestMessage big;
  big.strSubject = longText;
  big.strSenderName = longName;
  big.strSenderAddress = longAddress;
  CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, big);
  OpenAccount(L"SMS");
  auto cut = [&](const std::wstring& text) { return text.substr(0, kRowChars - 1) + L"\u2026"; };
  MessageItem row;
  ASSERT_TRUE(m_pList->GetRow(0, row));
  EXPECT_EQ(row.strSubject, cut(longText));
  EXPECT_EQ(row.strName, cut(longName));
  EXPECT_EQ(row.strAddress, cut(longAddress));

  std::wstring edited = L"edited " + longText;
  ASSERT_EQ(MarkReadWithSubject(id, edited), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return (m_pList->SelectedFlags() & MSGFLAG_READ) != 0; }));
  ASSERT_TRUE(m_pList->GetRow(0, row));
  EXPECT_EQ(row.strSubject, cut(edited));
  // A text that fits stays whole.
  ASSERT_EQ(MarkReadWithSubject(id, longText.substr(0, kRowChars)), S_OK);
  ASSERT_TRUE(PumpUntil([&] {
    return m_pList->GetRow(0, row) && row.strSubject.size() == kRowChars &&
           row.strSubject.back() == L'x';
  }));
}

// Opening an account puts the folder index on the Inbox's row of the account's folder tree.
TEST_F(MessageListLoadTest, OpeningAnAccountPutsTheFolderIndexOnTheInboxRow) {
  GetInboxContext().nFolderIndex = 99;
  OpenAccount(L"SMS");
  CInboxContext& context = GetInboxContext();
  ASSERT_GT(CountVisibleFolders(&context.folderTree), 1);
  FOLDERENTRY* pEntry = FindVisibleFolder(&context.folderTree, context.nFolderIndex);
  ASSERT_NE(pEntry, nullptr);
  EXPECT_EQ(pEntry->strName, L"Inbox");
  EXPECT_TRUE(pEntry->entryID.Equals(context.folderEntryID));
}

TEST_F(MessageListLoadTest, AnEmptyFolderEndsIdleWithNoRows) {
  OpenAccount(L"SMS");
  EXPECT_EQ(m_pList->RowCount(), 0);
  EXPECT_EQ(m_pList->ItemCount(), 0);
  EXPECT_GE(Posted(UM_ITEMS_CHANGED), 1);
  EXPECT_TRUE(m_pList->IsIdle());
}

// The first page is published once the rows per page are read, the whole list at the end.
struct PageCase {
  int nMessages;
  int nShowRows;
};
class MessageListPageTest : public MessageListTest,
                            public ::testing::WithParamInterface<PageCase> {};

TEST_P(MessageListPageTest, PublishesTheFirstPageAtExactlyRowsPerPage) {
  for (int i = 0; i < GetParam().nMessages; ++i) AddSms(Subject(i), i);
  OpenAccount(L"SMS");
  EXPECT_EQ(Posted(UM_LIST_SHOW_ROWS), GetParam().nShowRows);
  EXPECT_EQ(m_pList->RowCount(), GetParam().nMessages);
  EXPECT_EQ(m_pList->ItemCount(), GetParam().nMessages);
}

INSTANTIATE_TEST_SUITE_P(Pages, MessageListPageTest,
                         ::testing::Values(PageCase{MessageListTest::kRowsPerPage - 1, 1},
                                           PageCase{MessageListTest::kRowsPerPage, 2},
                                           PageCase{MessageListTest::kRowsPerPage + 1, 2},
                                           PageCase{0, 1}));

// The same key flips the direction; another key starts descending.
TEST_F(MessageListLoadTest, SortFlipsOnTheSameKeyAndDescendsOnAnother) {
  AddSms(L"b", 1, 0, L"Zed");
  AddSms(L"c", 2, 0, L"Amy");
  AddSms(L"a", 3, 0, L"Kim");
  OpenAccount(L"SMS");
  struct Step {
    int nKey;
    int nDirection;
    std::vector<std::wstring> subjects;
  } steps[] = {
      {SORT_KEY_RECEIVED, SORT_ASCENDING, {L"b", L"c", L"a"}},
      {SORT_KEY_RECEIVED, SORT_DESCENDING, {L"a", L"c", L"b"}},
      {SORT_KEY_FROM, SORT_DESCENDING, {L"b", L"a", L"c"}},
      {SORT_KEY_FROM, SORT_ASCENDING, {L"c", L"a", L"b"}},
      {SORT_KEY_SUBJECT, SORT_DESCENDING, {L"c", L"b", L"a"}},
  };
  for (const Step& step : steps) {
    m_pList->SortBy(step.nKey);
    FinishLoad();
    EXPECT_EQ(m_pList->SortKey(), step.nKey);
    EXPECT_EQ(m_pList->SortDirection(), step.nDirection);
    EXPECT_EQ(RowSubjects(), step.subjects) << "key " << step.nKey;
    EXPECT_EQ(m_pList->SelectionIndex(), 0);
  }
}

// Keeps the first load reading: its load thread waits at one message's open, a moment past
// the second reload's stop request, so the reload always meets a running load however the
// machine schedules the two threads.
class LoadStall {
 public:
  explicit LoadStall(int nAtOpen) : m_nAtOpen(nAtOpen) {
    SetMessageOpenHook(&LoadStall::AtOpen, this);
  }
  ~LoadStall() { SetMessageOpenHook(nullptr, nullptr); }
  bool WaitUntilStalled() {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_reached.wait_for(lock, std::chrono::seconds(30), [&] { return m_bStalled; });
  }

 private:
  static void AtOpen(LPVOID lpvContext, ULONG, const BYTE*) {
    auto* pStall = static_cast<LoadStall*>(lpvContext);
    std::unique_lock<std::mutex> lock(pStall->m_lock);
    if (++pStall->m_nOpens != pStall->m_nAtOpen) return;
    pStall->m_bStalled = true;
    pStall->m_reached.notify_all();
    // Well inside the reload's one-second wait for the running load to stop.
    pStall->m_reached.wait_for(lock, std::chrono::milliseconds(200));
  }
  const int m_nAtOpen;
  int m_nOpens = 0;
  bool m_bStalled = false;
  std::mutex m_lock;
  std::condition_variable m_reached;
};

// A reload while a large folder is still being read stops that load after its current row;
// the new load shows the whole folder and the stopped load's late steps change nothing.
TEST_F(MessageListLoadTest, AReloadRacingALargeLoadEndsWithTheWholeFolder) {
  constexpr int kMessages = 1500;
  for (int i = 0; i < kMessages; ++i) AddSms(Subject(i), i % 60);
  ASSERT_TRUE(m_pList->LoadAccounts());
  GetInboxContext().strAccountName = L"SMS";
  m_pList->FindCurrentAccount();
  {
    LoadStall stall(200);  // past the first page
    ASSERT_TRUE(m_pList->Reload(TRUE, FALSE));
    ASSERT_TRUE(stall.WaitUntilStalled());
    EXPECT_FALSE(m_pList->IsIdle());
    ASSERT_TRUE(m_pList->Reload(FALSE, FALSE));  // the first load is still reading
  }
  FinishLoad();
  EXPECT_EQ(m_pList->RowCount(), kMessages);
  EXPECT_EQ(m_pList->ItemCount(), kMessages);
  EXPECT_EQ(m_pList->Touch().RowCount(), kMessages);
  // Every row is a message of the folder, once.
  std::vector<std::wstring> subjects = RowSubjects();
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(std::unique(subjects.begin(), subjects.end()), subjects.end());
}

TEST_F(MessageListLoadTest, SelectSavedFolderLoadsTheFolderTheContextNames) {
  AddSms(L"in the inbox", 1);
  TestMessage sent;
  sent.strSubject = L"sent one";
  AddMessage(L"SMS", PR_IPM_SENTMAIL_ENTRYID, sent);
  OpenAccount(L"SMS");
  CInboxContext& context = GetInboxContext();
  CEntryID sentID = SpecialFolderID(L"SMS", PR_IPM_SENTMAIL_ENTRYID);
  context.SetFolderEntryID(sentID.Size(), sentID.Bytes());
  context.strFolderName = L"Sent Items";
  ClearPosted();
  ASSERT_TRUE(m_pList->SelectSavedFolder());
  FinishLoad();
  EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{L"sent one"});
  EXPECT_EQ(m_pList->CurrentFolderName(), L"Sent Items");
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 1);
}

TEST_F(MessageListLoadTest, AFolderThatCannotBeOpenedFailsTheReloadAndPostsNoTitle) {
  OpenAccount(L"SMS");
  GetInboxContext().SetFolderEntryID(3, reinterpret_cast<const BYTE*>("bad"));
  ClearPosted();
  EXPECT_FALSE(m_pList->Reload(FALSE, FALSE));
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 0);
  EXPECT_EQ(m_pList->RowCount(), 0);
  EXPECT_TRUE(m_pList->IsIdle());
}

}  // namespace

namespace {

// A slide asked for by an account switch whose reload failed stays pending; a late step of
// a load that is no longer the current one does not take it, the next load's does.
TEST_F(MessageListLoadTest, OnlyTheCurrentLoadsStepsTakeAPendingSlide) {
  AddSms(Subject(1), 1);
  OpenAccount(L"SMS");
  CInboxContext& context = GetInboxContext();
  ASSERT_GE(context.accountRows.size(), 3u);
  context.accountRows[1].strName = L"No such store";
  m_pList->NextAccount();  // its reload fails: the slide stays pending
  EXPECT_EQ(m_pList->CurrentAccountName(), L"SMS");
  EXPECT_FALSE(KillTimer(m_hWnd, ID_TIMER_SLIDE));
  m_pList->OnListMessage(UM_LIST_SHOW_ROWS, 0, 0);  // no load has number 0
  EXPECT_FALSE(KillTimer(m_hWnd, ID_TIMER_SLIDE));
  context.nAccountIndex = 0;
  ASSERT_TRUE(m_pList->Reload(TRUE, FALSE));
  FinishLoad();
  EXPECT_TRUE(KillTimer(m_hWnd, ID_TIMER_SLIDE));  // the slide started with the new rows
  EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{Subject(1)});
}

}  // namespace
