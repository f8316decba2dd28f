// The list kept current by the store's notifications: arrivals reload, deletions and moves
// remove rows in place, modifications mend rows, SIM slots are freed, new accounts are
// picked up once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "platform/sim/sim.h"
#include "tests/app/list/message_list_fixture.h"
#include "tests/app/list/sim_slots.h"

namespace {

class MessageListNotifyTest : public MessageListTest {
 protected:
  DWORD WriteSimSlot() {
    HSIM hSim = nullptr;
    EXPECT_EQ(SimInitialize(0, nullptr, 0, &hSim), S_OK);
    SIMMESSAGE message = {};
    message.cbSize = sizeof message;
    DWORD dwIndex = 0;
    EXPECT_EQ(SimWriteMessage(hSim, SIM_SMSSTORAGE_SIM, &dwIndex, &message), S_OK);
    SimDeinitialize(hSim);
    return dwIndex;
  }
  // Creates a folder in the SMS store and pumps until the list's folder tree shows it: the
  // notifications of every earlier change have then been handled.
  bool PumpUntilMarkerFolder() {
    IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
    IMAPIFolder* pMarker = AddSubfolder(pInbox, L"Marker");
    if (pMarker != nullptr) pMarker->Release();
    if (pInbox != nullptr) pInbox->Release();
    return PumpUntil([] {
      for (const FOLDERENTRY& entry : GetInboxContext().folderTree.entries)
        if (entry.pChild != nullptr)
          for (const FOLDERENTRY& child : entry.pChild->entries)
            if (child.strName == L"Marker") return true;
      return false;
    });
  }
};

// A new SMS reloads the shown inbox. The reload posts UM_ITEMS_CHANGED twice of its own (the
// folder's count, then that of the rows read); the arrival adds one only when the inbox was
// empty before.
TEST_F(MessageListNotifyTest, ANewSmsReloadsTheEmptyInboxAndPostsItemsChanged) {
  const struct {
    bool bEmptyBefore;
    int nItemsChanged;
  } cases[] = {{true, 3}, {false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bEmptyBefore ? "empty before" : "one message before");
    if (!c.bEmptyBefore) AddSms(L"before", 1, MSGFLAG_READ);
    OpenAccount(L"SMS");
    const int nBefore = m_pList->RowCount();
    ClearPosted();
    AddSms(L"hello", 5);
    ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == nBefore + 1; }));
    m_pScreen->PumpUntilIdle();  // the load's last posts
    EXPECT_EQ(RowSubjects().front(), L"hello");
    EXPECT_EQ(m_pList->ItemCount(), nBefore + 1);
    EXPECT_EQ(Posted(UM_TITLE_CHANGED), 1);
    EXPECT_EQ(Posted(UM_ITEMS_CHANGED), c.nItemsChanged);
    EXPECT_GE(Posted(UM_COUNTS_CHANGED), 1);
    EXPECT_EQ(m_pList->UnreadCount(), 1);
    // The next case starts from an empty inbox again.
    IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
    ASSERT_NE(pInbox, nullptr);
    EXPECT_EQ(pInbox->EmptyFolder(0, nullptr, 0), S_OK);
    pInbox->Release();
    ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 0; }));
  }
}

TEST_F(MessageListNotifyTest, AnArrivalInAnotherFolderChangesNothingEvenWhenShown) {
  OpenAccount(L"SMS");
  CEntryID sentID = SpecialFolderID(L"SMS", PR_IPM_SENTMAIL_ENTRYID);
  GetInboxContext().SetFolderEntryID(sentID.Size(), sentID.Bytes());
  ASSERT_TRUE(m_pList->Reload(FALSE, FALSE));
  FinishLoad();
  ClearPosted();
  TestMessage sent;
  sent.strSubject = L"sent";
  AddMessage(L"SMS", PR_IPM_SENTMAIL_ENTRYID, sent);
  AddSms(L"in the inbox", 1);  // not shown either
  ASSERT_TRUE(PumpUntilMarkerFolder());
  EXPECT_EQ(m_pList->RowCount(), 0);
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 0);
}

// A deleted message disappears; the selection stays at its index (clamped at the end).
struct DeleteCase {
  int nSelected;
  int nDeletedRow;
  int nSelectionAfter;
};
class MessageListDeleteEventTest : public MessageListNotifyTest,
                                   public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(MessageListDeleteEventTest, ADeletedMessageLeavesTheSelectionIndex) {
  std::vector<CEntryID> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(AddSms(L"s" + std::to_wstring(i), i));
  OpenAccount(L"SMS");
  // Rows newest first: row r is message 3 - r.
  m_pList->Touch().SetSelection(GetParam().nSelected);
  ClearPosted();
  DeleteMessage(ids[static_cast<size_t>(3 - GetParam().nDeletedRow)], PR_STORE_INBOX_ENTRYID);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 3; }));
  EXPECT_EQ(m_pList->SelectionIndex(), GetParam().nSelectionAfter);
  EXPECT_EQ(m_pList->ItemCount(), 3);
  EXPECT_EQ(m_pList->Touch().RowCount(), 3);
  EXPECT_GE(Posted(UM_COUNTS_CHANGED), 1);
  EXPECT_EQ(Posted(UM_ITEMS_CHANGED), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageListDeleteEventTest,
                         ::testing::Values(DeleteCase{1, 1, 1},    // now on the following row
                                           DeleteCase{0, 2, 2},    // the deleted row's index
                                           DeleteCase{3, 3, 2}));  // past the end: clamped

TEST_F(MessageListNotifyTest, DeletingTheLastRowPostsCountsThenItems) {
  CEntryID id = AddSms(L"only", 1);
  OpenAccount(L"SMS");
  ClearPosted();
  DeleteMessage(id, PR_STORE_INBOX_ENTRYID);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 0; }));
  std::vector<UINT> expected = {UM_COUNTS_CHANGED, UM_ITEMS_CHANGED};
  EXPECT_EQ(PostedOfList(), expected);
  EXPECT_EQ(m_pList->ItemCount(), 0);
}

TEST_F(MessageListNotifyTest, AMessageMarkedReadElsewhereIsMendedInPlace) {
  AddSms(L"first", 1);
  CEntryID id = AddSms(L"second", 2);
  OpenAccount(L"SMS");
  ASSERT_EQ(MarkReadWithSubject(id, L"second, edited"), S_OK);
  ClearPosted();
  ASSERT_TRUE(PumpUntil([&] { return (m_pList->SelectedFlags() & MSGFLAG_READ) != 0; }));
  std::vector<std::wstring> expected = {L"second, edited", L"first"};
  EXPECT_EQ(RowSubjects(), expected);  // same place, no reload
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 0);
  EXPECT_EQ(m_pList->UnreadCount(), 1);
}

TEST_F(MessageListNotifyTest, AMessageMovedInReloadsAndPostsItemsChanged) {
  AddSms(L"here", 1);
  TestMessage draft;
  draft.strSubject = L"moved in";
  CEntryID id = AddMessage(L"SMS", PR_IPM_SENTMAIL_ENTRYID, draft);
  OpenAccount(L"SMS");
  ClearPosted();
  MoveMessage(id, PR_IPM_SENTMAIL_ENTRYID, PR_STORE_INBOX_ENTRYID);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 2; }));
  m_pScreen->PumpUntilIdle();  // the load's last posts
  std::vector<std::wstring> subjects = RowSubjects();
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::wstring>{L"here", L"moved in"}));
  // The reload's two of its own and the move's, although the folder had a row already.
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 1);
  EXPECT_EQ(Posted(UM_ITEMS_CHANGED), 3);
  EXPECT_EQ(m_pList->ItemCount(), 2);
  EXPECT_EQ(m_pList->Touch().RowCount(), 2);
}

// A SIM message that leaves the shown folder frees its SIM slot; the class must match
// exactly.
struct SimMoveCase {
  const wchar_t* szClass;
  int nSlotsFreed;
};
class MessageListSimMoveTest : public MessageListNotifyTest,
                               public ::testing::WithParamInterface<SimMoveCase> {};

TEST_P(MessageListSimMoveTest, MovingASimMessageOutFreesItsSlot) {
  ASSERT_EQ(PlatformSimSetPresent(TRUE), S_OK);
  ASSERT_EQ(PlatformSimSetCapacity(20), S_OK);
  DWORD dwSlot = WriteSimSlot();
  DWORD dwUsed = SimSlotsUsed();
  TestMessage sim;
  sim.strClass = GetParam().szClass;
  sim.strSubject = L"on the card";
  sim.nSimIndex = static_cast<LONG>(dwSlot);
  CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, sim);
  AddSms(L"stays", 1);
  OpenAccount(L"SMS");
  m_pList->Touch().SetSelection(1);
  MoveMessage(id, PR_STORE_INBOX_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 1; }));
  EXPECT_EQ(SimSlotsUsed(), dwUsed - static_cast<DWORD>(GetParam().nSlotsFreed));
  EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{L"stays"});
}

INSTANTIATE_TEST_SUITE_P(Classes, MessageListSimMoveTest,
                         ::testing::Values(SimMoveCase{L"IPM.SMStext.SIM", 1},
                                           SimMoveCase{L"IPM.SMSText.SIM", 0}));

TEST_F(MessageListNotifyTest, ANewAccountIsPickedUpOnceAndBecomesCurrent) {
  OpenAccount(L"SMS");
  int nBefore = m_pList->AccountCount();
  ClearPosted();
  CreateEmailStore(L"Work", L"Work <work@example.com>");
  ASSERT_TRUE(PumpUntil([&] { return Posted(UM_ACCOUNTS_CHANGED) >= 1; }));
  ASSERT_TRUE(PumpUntilMarkerFolder());  // anything else would have come before it
  EXPECT_EQ(Posted(UM_ACCOUNTS_CHANGED), 1);
  EXPECT_EQ(m_pList->AccountCount(), nBefore + 1);
  CInboxContext& context = GetInboxContext();
  EXPECT_EQ(context.strAccountName, L"Work");
  EXPECT_EQ(m_pList->AccountName(context.nAccountIndex), L"Work");
  EXPECT_EQ(context.accountRows.back().strTitle, L"New E-mail Account");
  // The list still shows the SMS inbox it was loading; its session was not disturbed.
  EXPECT_EQ(m_pList->CurrentFolderName(), L"Inbox");
}

// A reload that an arrival asked for, not yet started when another account is chosen, was the
// old store's: the new account's folder is read once and its load runs to its end. The
// request used to survive the switch and stop that load or read its folder once more.
TEST_F(MessageListNotifyTest, AReloadAskedForByTheOldStoreEndsWithTheSwitch) {
  CreateEmailStore(L"Work", L"Work <work@example.com>");
  ASSERT_TRUE(PumpUntil([&] { return Posted(UM_ACCOUNTS_CHANGED) == 1; }));
  OpenAccount(L"SMS");
  AddSms(L"arrives", 1);
  // The arrival is worked off up to its reload's request, which is kept back.
  MSG held = {};
  bool bHeld = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!bHeld && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the watcher's delivery
      continue;
    }
    if (msg.message == UM_LIST_RELOAD) {
      held = msg;
      bHeld = true;
    } else {
      DispatchMessageW(&msg);
    }
  }
  ASSERT_TRUE(bHeld);
  int nWork = -1;
  for (int i = 0; i < m_pList->AccountCount(); ++i)
    if (m_pList->AccountName(i) == L"Work") nWork = i;
  ASSERT_GE(nWork, 0);
  ClearPosted();
  m_pList->SelectAccount(nWork);
  DispatchMessageW(&held);
  FinishLoad();
  m_pScreen->PumpUntilIdle();
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 1);
  EXPECT_EQ(m_pList->CurrentAccountName(), L"Work");
  EXPECT_EQ(m_pList->RowCount(), 0);
}

// A deleted store leaves the account rows; the list's rows follow only in account mode.
TEST_F(MessageListNotifyTest, ADeletedStoresRowLeavesTheListOnlyInAccountMode) {
  CreateEmailStore(L"Old", L"Old <old@example.com>");
  AddSms(L"message row", 1);
  ASSERT_TRUE(PumpUntil([&] { return Posted(UM_ACCOUNTS_CHANGED) == 1; }));
  for (BOOL bAccountMode : {FALSE, TRUE}) {
    SCOPED_TRACE(bAccountMode ? "account mode" : "message mode");
    OpenAccount(L"SMS");
    if (bAccountMode) {
      m_pList->SetAccountMode(TRUE);
      m_pList->ShowAccounts();
    }
    int nAccounts = m_pList->AccountCount();
    int nRows = m_pList->RowCount();
    if (!bAccountMode) {
      CEntryID storeID = StoreEntryID(L"Old");
      ASSERT_EQ(Session()->DeleteMsgStore(storeID.Size(), reinterpret_cast<LPENTRYID>(
                                                              const_cast<BYTE*>(storeID.Bytes()))),
                S_OK);
      ASSERT_TRUE(PumpUntil([&] { return m_pList->AccountCount() == nAccounts - 1; }));
      EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{L"message row"});
    } else {
      ClearPosted();
      CreateEmailStore(L"Gone", nullptr);
      ASSERT_TRUE(PumpUntil([&] { return Posted(UM_ACCOUNTS_CHANGED) >= 1; }));
      m_pList->ShowAccounts();
      nAccounts = m_pList->AccountCount();
      nRows = m_pList->RowCount();
      CEntryID storeID = StoreEntryID(L"Gone");
      ASSERT_EQ(Session()->DeleteMsgStore(storeID.Size(), reinterpret_cast<LPENTRYID>(
                                                              const_cast<BYTE*>(storeID.Bytes()))),
                S_OK);
      ASSERT_TRUE(PumpUntil([&] { return m_pList->AccountCount() == nAccounts - 1; }));
      EXPECT_EQ(m_pList->RowCount(), nRows - 1);
    }
  }
}

}  // namespace

namespace {

// On the account page the rows are the account rows: an arrival does not put message rows
// there.
TEST_F(MessageListNotifyTest, AnArrivalLeavesTheAccountRowsOfTheAccountPage) {
  OpenAccount(L"SMS");
  m_pList->SetAccountMode(TRUE);
  m_pList->ShowAccounts();
  int nAccounts = m_pList->RowCount();
  AddSms(L"while on the account page", 1);
  ASSERT_TRUE(PumpUntilMarkerFolder());
  EXPECT_EQ(m_pList->RowCount(), nAccounts);
  MessageItem row;
  ASSERT_TRUE(m_pList->GetRow(0, row));
  EXPECT_EQ(row.strTitle, L"Messages");
  // Back on the message page the reload shows it.
  m_pList->SetAccountMode(FALSE);
  ASSERT_TRUE(m_pList->Reload(TRUE, FALSE));
  FinishLoad();
  EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{L"while on the account page"});
}

}  // namespace
