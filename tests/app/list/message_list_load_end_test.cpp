// How a load ends when the store does not let it go on: a message that cannot be opened ends it
// at that row, and a load that does not stop in time makes a reload give up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/resources/ui_messages.h"
#include "app/store/mapi_message.h"
#include "platform/win/shellui/msgbox.h"
#include "tests/app/list/message_list_fixture.h"
#include "tests/support/process.h"

namespace {

class MessageListLoadEndTest : public MessageListTest {
 protected:
  void TearDown() override {
    SetMessageOpenHook(nullptr, nullptr);
    Release();
    if (m_pInbox != nullptr) m_pInbox->Release();
    MessageListTest::TearDown();
  }
  // Twelve messages, newest first in the list: "m11" .. "m0".
  std::vector<CEntryID> AddTwelve() {
    std::vector<CEntryID> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(AddSms(L"m" + std::to_wstring(i), i));
    return ids;
  }
  static std::vector<std::wstring> Newest(int nFrom, int nCount) {
    std::vector<std::wstring> out;
    for (int i = 0; i < nCount; ++i) out.push_back(L"m" + std::to_wstring(nFrom - i));
    return out;
  }
  bool IsTarget(ULONG cbEntryID, const BYTE* lpEntryID) const {
    return cbEntryID == m_target.Size() &&
           std::equal(lpEntryID, lpEntryID + cbEntryID, m_target.Bytes());
  }

  // Another session deletes the target after the load's table has listed it and just before
  // the load opens it.
  static void DeleteBeforeOpen(LPVOID lpvContext, ULONG cbEntryID, const BYTE* lpEntryID) {
    auto* pTest = static_cast<MessageListLoadEndTest*>(lpvContext);
    if (!pTest->IsTarget(cbEntryID, lpEntryID)) return;
    SBinary entry = {cbEntryID, const_cast<BYTE*>(lpEntryID)};
    ENTRYLIST list = {1, &entry};
    pTest->m_hrDelete = pTest->m_pInbox->DeleteMessages(&list, 0, nullptr, 0);
  }

  static void DeleteElsewhereBeforeOpen(LPVOID lpvContext, ULONG cbEntryID, const BYTE* lpEntryID) {
    auto* pTest = static_cast<MessageListLoadEndTest*>(lpvContext);
    if (!pTest->IsTarget(cbEntryID, lpEntryID)) return;
    pid_t pid = StartHelper(HelperPath("message_list_helper"),
                            {"delete", pTest->m_dir + "/store.db", "m4"}, nullptr, nullptr);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      pTest->m_nHelperExit = WEXITSTATUS(status);
  }

  // Holds the opening thread at the target until Release.
  static void HoldAtOpen(LPVOID lpvContext, ULONG cbEntryID, const BYTE* lpEntryID) {
    auto* pTest = static_cast<MessageListLoadEndTest*>(lpvContext);
    if (!pTest->IsTarget(cbEntryID, lpEntryID)) return;
    std::unique_lock<std::mutex> lock(pTest->m_holdLock);
    pTest->m_bReached = true;
    pTest->m_reached.notify_all();
    pTest->m_held.wait(lock, [&] { return !pTest->m_bHeld; });
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_holdLock);
    return m_reached.wait_for(lock, std::chrono::seconds(30), [&] { return m_bReached; });
  }
  // The account's twelve messages loading again, the load held as it opens the tenth row.
  bool StartLoadHeldAtTenthRow(const std::vector<CEntryID>& ids) {
    OpenAccount(L"SMS");
    m_target = ids[2];
    SetMessageOpenHook(&MessageListLoadEndTest::HoldAtOpen, this);
    return m_pList->Reload(FALSE, FALSE) && WaitUntilHeld();
  }
  void Release() {
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_bHeld = false;
    m_held.notify_all();
  }

  CEntryID m_target;
  IMAPIFolder* m_pInbox = nullptr;
  HRESULT m_hrDelete = E_FAIL;
  int m_nHelperExit = -1;
  std::mutex m_holdLock;
  std::condition_variable m_held;
  std::condition_variable m_reached;
  bool m_bHeld = true;
  bool m_bReached = false;
};

TEST_F(MessageListLoadEndTest, AMessageThatCannotBeOpenedEndsTheLoadAtItsRow) {
  std::vector<CEntryID> ids = AddTwelve();
  OpenAccount(L"SMS");
  ASSERT_EQ(m_pList->RowCount(), 12);
  m_pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(m_pInbox, nullptr);
  m_target = ids[4];  // the eighth row, past the first page
  SetMessageOpenHook(&MessageListLoadEndTest::DeleteBeforeOpen, this);
  ClearPosted();
  ASSERT_TRUE(m_pList->Reload(FALSE, FALSE));
  FinishLoad();  // ends (the idle flag and "InboxThreadEnd"), rather than hangs
  SetMessageOpenHook(nullptr, nullptr);
  ASSERT_EQ(m_hrDelete, S_OK);
  // The rows read before the failing one stay; the count is theirs.
  EXPECT_EQ(RowSubjects(), Newest(11, 7));
  EXPECT_EQ(m_pList->ItemCount(), 7);
  EXPECT_EQ(m_pList->Touch().RowCount(), 7);
  EXPECT_EQ(Posted(UM_ITEMS_CHANGED), 2);  // the table's count, then that of the rows read
  EXPECT_TRUE(s_questions.empty());        // not taken for a damaged store
  // The deletion's notification changes nothing more, and the list goes on working.
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 7; }));
  ASSERT_TRUE(m_pList->Reload(FALSE, FALSE));
  FinishLoad();
  EXPECT_EQ(m_pList->RowCount(), 11);
  EXPECT_EQ(m_pList->ItemCount(), 11);
}

// Delete All and Delete All Read answered while a load still reads the folder act on the
// folder's messages, not on the rows read so far, and the load does not bring them back:
// whether the load goes on once the question is answered (it then stops at once) or stays
// held past the stop protocol's second (it is read again once it has ended). They used to
// delete only the rows read (0 of 1,500 when asked early enough).
struct DeleteAllCase {
  const char* name;
  bool bReadOnly;
  bool bReleaseWhenAsked;
};

class MessageListDeleteAllDuringLoadTest : public MessageListLoadEndTest,
                                           public ::testing::WithParamInterface<DeleteAllCase> {
 protected:
  static int Agree(HWND, LPCWSTR, LPCWSTR, UINT) {
    if (s_pTest->GetParam().bReleaseWhenAsked) s_pTest->Release();
    return IDYES;
  }
  static MessageListDeleteAllDuringLoadTest* s_pTest;
};
MessageListDeleteAllDuringLoadTest* MessageListDeleteAllDuringLoadTest::s_pTest = nullptr;

TEST_P(MessageListDeleteAllDuringLoadTest, ActsOnTheWholeFolder) {
  const bool bReadOnly = GetParam().bReadOnly;
  std::vector<CEntryID> ids;
  for (int i = 0; i < 12; ++i)
    ids.push_back(AddSms(L"m" + std::to_wstring(i), i, i % 2 != 0 ? MSGFLAG_READ : 0));
  ASSERT_TRUE(StartLoadHeldAtTenthRow(ids));
  m_pScreen->PumpUntilIdle();
  ASSERT_EQ(m_pList->RowCount(), 9);
  s_pTest = this;
  SetMessageListMessageBox(&MessageListDeleteAllDuringLoadTest::Agree);
  if (bReadOnly)
    m_pList->DeleteAllRead();
  else
    m_pList->DeleteAll();
  SetMessageOpenHook(nullptr, nullptr);
  Release();
  const std::vector<std::wstring> unread = {L"m10", L"m8", L"m6", L"m4", L"m2", L"m0"};
  const std::vector<std::wstring> expected = bReadOnly ? unread : std::vector<std::wstring>();
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  ASSERT_NE(pInbox, nullptr);
  EXPECT_EQ(CountMessages(pInbox), static_cast<int>(expected.size()));
  pInbox->Release();
  FinishLoad();
  EXPECT_TRUE(PumpUntil([&] { return RowSubjects() == expected; })) << RowSubjects().size();
  EXPECT_EQ(m_pList->ItemCount(), static_cast<int>(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(AllAndAllRead, MessageListDeleteAllDuringLoadTest,
                         ::testing::Values(DeleteAllCase{"DeleteAllLoadGoesOn", false, true},
                                           DeleteAllCase{"DeleteAllLoadHeld", false, false},
                                           DeleteAllCase{"DeleteAllReadLoadGoesOn", true, true},
                                           DeleteAllCase{"DeleteAllReadLoadHeld", true, false}),
                         [](const ::testing::TestParamInfo<DeleteAllCase>& info) {
                           return info.param.name;
                         });

// The tests here on real time: the stop protocol waits 1000 ms by the clock. A reload and a
// new sort order both give up when the running load does not stop within it.
struct GiveUpCase {
  const char* name;
  // Asks for a new load; answers whether it started (a sort says so by its order).
  bool (*ask)(CMessageList& list);
};

class MessageListGiveUpTest : public MessageListLoadEndTest,
                              public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(MessageListGiveUpTest, GivesUpWhenTheRunningLoadDoesNotStopWithinASecond) {
  std::vector<CEntryID> ids = AddTwelve();
  ASSERT_TRUE(StartLoadHeldAtTenthRow(ids));
  m_pScreen->PumpUntilIdle();  // the first page is shown
  ASSERT_EQ(m_pList->RowCount(), 9);
  const int nSortKey = m_pList->SortKey();
  const int nSortDirection = m_pList->SortDirection();
  ClearPosted();
  auto start = std::chrono::steady_clock::now();
  bool bStarted = GetParam().ask(*m_pList);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
  EXPECT_FALSE(bStarted);
  EXPECT_GE(waited, 990);  // whole milliseconds of waiting, each rounded down
  EXPECT_LT(waited, 1500);
  // Nothing else changed: no new load, no title, the order and rows of the running one.
  EXPECT_FALSE(m_pList->IsIdle());
  EXPECT_EQ(m_pList->SortKey(), nSortKey);
  EXPECT_EQ(m_pList->SortDirection(), nSortDirection);
  m_pScreen->PumpUntilIdle();
  EXPECT_EQ(Posted(UM_TITLE_CHANGED), 0);
  EXPECT_EQ(m_pList->RowCount(), 9);
  // The stop request stayed: let go, the load ends after the row it was reading.
  SetMessageOpenHook(nullptr, nullptr);
  Release();
  FinishLoad();
  EXPECT_EQ(RowSubjects(), Newest(11, 10));
  EXPECT_EQ(m_pList->ItemCount(), 10);
  // And the list is usable again.
  ASSERT_TRUE(m_pList->Reload(FALSE, FALSE));
  FinishLoad();
  EXPECT_EQ(m_pList->RowCount(), 12);
}

INSTANTIATE_TEST_SUITE_P(
    ReloadAndSort, MessageListGiveUpTest,
    ::testing::Values(
        GiveUpCase{"Reload", [](CMessageList& list) { return list.Reload(FALSE, FALSE) != FALSE; }},
        GiveUpCase{"SortBy",
                   [](CMessageList& list) {
                     int nKey = list.SortKey();
                     int nDirection = list.SortDirection();
                     list.SortBy(nKey);  // the same key would flip the order
                     return list.SortDirection() != nDirection;
                   }}),
    [](const ::testing::TestParamInfo<GiveUpCase>& info) { return info.param.name; });

// A message deleted and another changed while a load runs, after the load has read them: the
// load's last publication does not bring back what the notifications took away.
TEST_F(MessageListLoadEndTest, ChangesMadeDuringALoadOutlastItsLastPublication) {
  std::vector<CEntryID> ids = AddTwelve();
  ASSERT_TRUE(StartLoadHeldAtTenthRow(ids));
  DeleteMessage(ids[9], PR_STORE_INBOX_ENTRYID);  // the third row
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  ASSERT_EQ(Session()->OpenEntry(ids[8].Size(),
                                 reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(ids[8].Bytes())),
                                 nullptr, MAPI_MODIFY, &ulType, &pUnknown),
            S_OK);
  SPropValue value = {};
  value.ulPropTag = PR_SUBJECT_W;
  value.Value.lpszW = const_cast<LPWSTR>(L"changed");
  ASSERT_EQ(static_cast<IMessage*>(pUnknown)->SetProps(1, &value, nullptr), S_OK);
  pUnknown->Release();
  MessageItem row;
  // Both notifications handled while the load is held.
  ASSERT_TRUE([&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      m_pScreen->PumpUntilIdle();
      if (m_pList->RowCount() == 8 && m_pList->GetRow(2, row) && row.strSubject == L"changed")
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the watcher's delivery
    }
    return false;
  }());
  SetMessageOpenHook(nullptr, nullptr);
  Release();
  FinishLoad();
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 11; }));
  std::vector<std::wstring> expected = Newest(11, 12);
  expected.erase(expected.begin() + 2);  // m9, deleted
  expected[2] = L"changed";              // m8
  EXPECT_EQ(RowSubjects(), expected);
  EXPECT_EQ(m_pList->ItemCount(), 11);
}

// The same deletion made by another process: the store may still answer that open from what
// its table read ahead (the message then shows until the deletion's notification comes), or
// the open fails and the load ends there. Either way the deleted message does not stay.
TEST_F(MessageListLoadEndTest, AMessageDeletedByAnotherProcessBeforeItsOpenDoesNotStay) {
  std::vector<CEntryID> ids = AddTwelve();
  OpenAccount(L"SMS");
  m_target = ids[4];
  SetMessageOpenHook(&MessageListLoadEndTest::DeleteElsewhereBeforeOpen, this);
  ASSERT_TRUE(m_pList->Reload(FALSE, FALSE));
  FinishLoad();
  SetMessageOpenHook(nullptr, nullptr);
  ASSERT_EQ(m_nHelperExit, 0);
  // 12: read whole, the deletion's notification still to come; 11: it came while the load's
  // last steps were pumped; 7: the open failed and the load ended at that row.
  int nRead = m_pList->RowCount();
  EXPECT_TRUE(nRead == 7 || nRead == 11 || nRead == 12) << nRead;
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<std::wstring> subjects = RowSubjects();
    return std::find(subjects.begin(), subjects.end(), L"m4") == subjects.end();
  }));
  EXPECT_EQ(m_pList->RowCount(), nRead == 7 ? 7 : 11);
  EXPECT_EQ(m_pList->ItemCount(), m_pList->RowCount());
}

}  // namespace
