// Account rows and switching, delete mode's one-row delete, the list's queries and the
// message actions, each answering its questions through the list's message-box hook.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "platform/win/shellui/msgbox.h"
#include "tests/app/list/message_list_fixture.h"

namespace {

// Adds a third store, so the account rows run Messages at 0, Outlook E-mail at 1, Work at 2 and
// the row for a new account at 3. The tests name these rows by index, so another store here would
// shift their numbers. The new store also takes over as the list's account, which is why tests
// about SMS messages call OpenAccount(L"SMS") themselves.
class MessageListAccountTest : public MessageListTest {
 protected:
  void SetUp() override {
    MessageListTest::SetUp();
    CreateEmailStore(L"Work", L"Work <work@example.com>");
    // The new store's events make it the list's account; let them pass first.
    ASSERT_TRUE(PumpUntil([&] { return Posted(UM_ACCOUNTS_CHANGED) == 1; }));
  }
};

TEST_F(MessageListAccountTest, ListsEveryStoreAndTheClosingRow) {
  GetInboxContext().accountRows.clear();  // the caller empties them first
  ASSERT_TRUE(m_pList->LoadAccounts());
  const std::vector<MessageItem>& rows = GetInboxContext().accountRows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].strTitle, L"Messages");
  EXPECT_EQ(rows[1].strTitle, L"Outlook E-mail");
  EXPECT_EQ(rows[2].strTitle, L"Work");
  EXPECT_EQ(rows[2].strDetail, L"work@example.com");
  EXPECT_EQ(rows[3].strTitle, L"New E-mail Account");
  EXPECT_EQ(rows[3].strDetail, L"Tap to setup a new account");
  // ShowAccounts puts the account rows into the list itself, so RowCount counts the closing row
  // too: three stores and one more make 4.
  m_pList->ShowAccounts();
  EXPECT_EQ(m_pList->RowCount(), 4);
  EXPECT_EQ(m_pList->AccountName(2), L"Work");
  // An index past the rows gives an empty name, so callers can ask without checking the range
  // first.
  EXPECT_EQ(m_pList->AccountName(9), L"");
}

// Next and previous wrap over the stores, never onto the closing row.
struct SwitchCase {
  // nFrom and nTo are indexes into the account rows. Only 0 to 2 name stores; 3 is the closing row
  // and must never come out as nTo.
  int nFrom;
  bool bNext;
  int nTo;
};
class MessageListSwitchTest : public MessageListAccountTest,
                              public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(MessageListSwitchTest, SwitchesToTheNeighbouringStore) {
  OpenAccount(L"SMS");
  ASSERT_TRUE(m_pList->SelectAccount(GetParam().nFrom));
  // The load started by this selection is finished before the switch, so that the checks at the
  // end see the outcome of NextAccount or PreviousAccount and not of a load still under way.
  FinishLoad();
  if (GetParam().bNext)
    m_pList->NextAccount();
  else
    m_pList->PreviousAccount();
  FinishLoad();
  EXPECT_EQ(GetInboxContext().nAccountIndex, GetParam().nTo);
  // The account's index, the list's own current name and the name kept in the context must agree
  // after a switch, so each is compared with the same row.
  EXPECT_EQ(m_pList->CurrentAccountName(), m_pList->AccountName(GetParam().nTo));
  EXPECT_EQ(GetInboxContext().strAccountName, m_pList->AccountName(GetParam().nTo));
  EXPECT_NE(m_pList->Mapi().GetStoreConnection(), 0u);  // watching the new store
}

// With three stores, next from 2 gives 0, not 3, and previous from 0 gives 2. The other two cases
// are plain steps, one in each direction.
INSTANTIATE_TEST_SUITE_P(Wrap, MessageListSwitchTest,
                         ::testing::Values(SwitchCase{0, true, 1}, SwitchCase{2, true, 0},
                                           SwitchCase{0, false, 2}, SwitchCase{2, false, 1}));

TEST_F(MessageListAccountTest, FewerThanTwoAccountRowsSwitchNothing) {
  OpenAccount(L"SMS");
  CInboxContext& context = GetInboxContext();
  // The rows are cut only after the account is open, so the list has a current account to keep.
  // With a single row left there is no neighbour, and both calls must leave index and name as they
  // were.
  context.accountRows.resize(1);  // as after a failed listing
  m_pList->NextAccount();
  m_pList->PreviousAccount();
  EXPECT_EQ(context.nAccountIndex, 0);
  EXPECT_EQ(m_pList->CurrentAccountName(), L"SMS");
}

// Reload checks the index before it gives up what is shown: on FALSE the earlier account and its
// rows stay. The loop opens nothing again between the bad indexes, so each pass also shows that
// the failure before it left the list whole.
TEST_F(MessageListAccountTest, AnIndexThatNamesNoStoreFailsTheReloadCleanly) {
  AddSms(L"kept", 1);
  OpenAccount(L"SMS");
  for (LONG nIndex : {3L, 7L, -1L}) {  // the closing row, past the rows, below them
    GetInboxContext().nAccountIndex = nIndex;
    EXPECT_FALSE(m_pList->Reload(TRUE, FALSE));
    EXPECT_EQ(m_pList->CurrentAccountName(), L"SMS");
    EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{L"kept"});
  }
}

// The same row is asked about three times, with No, OK and Yes, and StoreEntryID tells from
// outside the list whether the store still exists: an empty ID means it is gone. Only the Yes may
// empty it, and the return value is TRUE only then.
TEST_F(MessageListAccountTest, DeletingTheSelectedAccountAsksAndProceedsOnlyOnYes) {
  m_pList->SetAccountMode(TRUE);
  m_pList->ShowAccounts();
  m_pList->Touch().SetSelection(2);
  s_nAnswer = IDNO;
  EXPECT_FALSE(m_pList->DeleteSelectedAccount());
  ASSERT_EQ(s_questions.size(), 1u);
  EXPECT_EQ(s_questions[0].strCaption, L"Delete Account");
  // Only the quoted account name is looked for, so the rest of the question may be reworded
  // without breaking this test.
  EXPECT_NE(s_questions[0].strText.find(L"'Work'"), std::wstring::npos);
  EXPECT_EQ(s_questions[0].uType, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_FALSE(StoreEntryID(L"Work").IsEmpty());
  s_nAnswer = IDOK;  // a box ended without a Yes
  EXPECT_FALSE(m_pList->DeleteSelectedAccount());
  EXPECT_FALSE(StoreEntryID(L"Work").IsEmpty());
  s_nAnswer = IDYES;
  EXPECT_TRUE(m_pList->DeleteSelectedAccount());
  EXPECT_TRUE(StoreEntryID(L"Work").IsEmpty());
  // The selection past the rows asks nothing.
  s_questions.clear();
  // With Work deleted, 9 lies far past the remaining rows, and -1 stands for no selection. Both
  // must return before the question is put, which the cleared s_questions shows.
  m_pList->Touch().SetSelection(9);
  EXPECT_FALSE(m_pList->DeleteSelectedAccount());
  m_pList->Touch().SetSelection(-1);
  EXPECT_FALSE(m_pList->DeleteSelectedAccount());
  EXPECT_TRUE(s_questions.empty());
}

// Three messages with times 1, 2 and 3, shown newest first: row 0 is "new, read", row 1 "middle",
// the one unread, and row 2 "old, read". m_ids keeps the order of adding, so m_ids[0] belongs to
// row 2, and only m_ids[1] has the same index as its row.
class MessageListActionTest : public MessageListTest {
 protected:
  void SetUp() override {
    MessageListTest::SetUp();
    m_ids.push_back(AddSms(L"old, read", 1, MSGFLAG_READ));
    m_ids.push_back(AddSms(L"middle", 2));
    m_ids.push_back(AddSms(L"new, read", 3, MSGFLAG_READ));
    OpenAccount(L"SMS");
  }
  // Counts in the store through a folder opened afresh, not in the list's rows. The store changes
  // within the action, while the rows may follow only when its events are pumped, so tests check
  // this count at once and often wait for RowCount.
  int InboxCount() {
    IMAPIFolder* pFolder = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
    int n = CountMessages(pFolder);
    // The folder opened here is this method's to release, after the count that still needs it.
    pFolder->Release();
    return n;
  }
  int DeletedItemsCount() {
    IMAPIFolder* pFolder = OpenSpecialFolder(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
    int n = CountMessages(pFolder);
    pFolder->Release();
    return n;
  }
  std::vector<CEntryID> m_ids;
};

TEST_F(MessageListActionTest, QueriesAnswerOnlyForARowInsideTheRows) {
  // The rows are 0 to 2, so 3 is the first index past them. For such a selection the flags are 0
  // and the class is empty, the same as for no selection at all.
  for (int nSelection : {-1, 3, 100}) {
    m_pList->Touch().SetSelection(nSelection);
    EXPECT_EQ(m_pList->SelectedFlags(), 0u);
    EXPECT_EQ(m_pList->SelectedClass(), L"");
  }
  m_pList->Touch().SetSelection(0);
  EXPECT_EQ(m_pList->SelectedFlags() & MSGFLAG_READ, MSGFLAG_READ);
  EXPECT_EQ(m_pList->SelectedClass(), L"IPM.SMStext");
  EXPECT_TRUE(m_pList->IsCurrentFolder(PR_STORE_INBOX_ENTRYID));
  EXPECT_FALSE(m_pList->IsCurrentFolder(PR_STORE_OUTBOX_ENTRYID));
}

// The X of a row: Yes moves the message to Deleted Items; anything else changes nothing.
struct AnswerCase {
  // nInboxAfter is out of three messages. A delete here is a move, so Deleted Items must hold the
  // rest: 3 - 2 = 1 after Yes, 3 - 3 = 0 otherwise.
  int nAnswer;
  int nInboxAfter;
};
class MessageListDeleteRowTest : public MessageListActionTest,
                                 public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageListDeleteRowTest, DeleteRowMovesToDeletedItemsOnlyOnYes) {
  s_nAnswer = GetParam().nAnswer;
  // S_OK comes back whatever the answer, so the result does not tell whether the message was
  // deleted; the two folder counts do.
  EXPECT_EQ(m_pList->DeleteRow(1), S_OK);
  ASSERT_EQ(s_questions.size(), 1u);
  EXPECT_EQ(s_questions[0].strText, L"Delete the selected message?");
  EXPECT_EQ(s_questions[0].strCaption, L"Confirmation");
  EXPECT_EQ(s_questions[0].uType, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(InboxCount(), GetParam().nInboxAfter);
  EXPECT_EQ(DeletedItemsCount(), 3 - GetParam().nInboxAfter);
  // The row leaves the list only once the store's event has been handled, so the test pumps for
  // it. The other answers cause no event to wait for.
  if (GetParam().nAnswer == IDYES) {
    ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 2; }));
  }
}

// IDOK and 0 stand for a box that ended without a Yes, 0 being what a message box returns when it
// fails. Testing for "not No" in DeleteRow would delete on both.
INSTANTIATE_TEST_SUITE_P(Answers, MessageListDeleteRowTest,
                         ::testing::Values(AnswerCase{IDYES, 2}, AnswerCase{IDNO, 3},
                                           AnswerCase{IDOK, 3}, AnswerCase{0, 3}));

TEST_F(MessageListActionTest, DeleteRowOutsideTheRowsAsksNothing) {
  EXPECT_EQ(m_pList->DeleteRow(-1), S_OK);
  EXPECT_EQ(m_pList->DeleteRow(3), S_OK);
  EXPECT_TRUE(s_questions.empty());
  EXPECT_EQ(InboxCount(), 3);
}

TEST_F(MessageListActionTest, InDeletedItemsDeleteRowDeletesForGood) {
  m_pList->DeleteRow(0);
  // The list must have taken in the first move before its folder is changed, or the event could
  // arrive while Deleted Items is being loaded.
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 2; }));
  CEntryID deletedID = SpecialFolderID(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
  CInboxContext& context = GetInboxContext();
  // SelectSavedFolder takes the folder from the context, so the entry ID and the name are set
  // before it is called.
  context.SetFolderEntryID(deletedID.Size(), deletedID.Bytes());
  context.strFolderName = L"Deleted Items";
  ASSERT_TRUE(m_pList->SelectSavedFolder());
  FinishLoad();
  ASSERT_EQ(m_pList->RowCount(), 1);
  // Drops the question of the first delete, so that the count and index 0 below refer to the
  // permanent one.
  s_questions.clear();
  EXPECT_EQ(m_pList->DeleteRow(0), S_OK);
  ASSERT_EQ(s_questions.size(), 1u);
  EXPECT_EQ(s_questions[0].strText,
            L"Are you sure you want to permanently delete the selected item?");
  EXPECT_EQ(s_questions[0].strCaption, L"Deleted Items");
  EXPECT_EQ(DeletedItemsCount(), 0);
  EXPECT_EQ(InboxCount(), 2);
}

// In Deleted Items the question of the permanent delete: a reload while it is up (a message
// arriving) replaces the list's folder, and Yes still deletes the message asked about, for
// good. It used to call the folder the reload had freed.
class MessageListReloadUnderQuestionTest : public MessageListActionTest {
 protected:
  // Stands in for the message box, so it runs in the middle of DeleteRow: the question is up, the
  // reload completes, and only then does the Yes come back. DeleteRow must therefore hold on to
  // what it needs of the message and not rely on the list's folder from before the question.
  static int ReloadThenAgree(HWND, LPCWSTR, LPCWSTR, UINT) {
    EXPECT_TRUE(s_pTest->m_pList->Reload(FALSE, FALSE));
    s_pTest->FinishLoad();
    return IDYES;
  }
  // The hook is a plain function pointer with no room for context, so the running test is reached
  // through this pointer. It has to be set before the hook is installed.
  static MessageListReloadUnderQuestionTest* s_pTest;
};
MessageListReloadUnderQuestionTest* MessageListReloadUnderQuestionTest::s_pTest = nullptr;

TEST_F(MessageListReloadUnderQuestionTest, APermanentDeleteGoesToTheRowAskedAbout) {
  m_pList->DeleteRow(0);  // "new, read" to Deleted Items
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 2; }));
  CEntryID deletedID = SpecialFolderID(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
  CInboxContext& context = GetInboxContext();
  context.SetFolderEntryID(deletedID.Size(), deletedID.Bytes());
  context.strFolderName = L"Deleted Items";
  ASSERT_TRUE(m_pList->SelectSavedFolder());
  FinishLoad();
  ASSERT_EQ(m_pList->RowCount(), 1);
  s_pTest = this;
  // Installed only now, since the first delete above has to go through the fixture's own box.
  SetMessageListMessageBox(&MessageListReloadUnderQuestionTest::ReloadThenAgree);
  EXPECT_EQ(m_pList->DeleteRow(0), S_OK);
  EXPECT_EQ(DeletedItemsCount(), 0);
  EXPECT_EQ(InboxCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 0; }));
}

// A question ended by the list's deactivation is nobody's Yes.
TEST_F(MessageListActionTest, ADismissedConfirmationDeletesNothing) {
  SetMessageListMessageBox(nullptr);  // the real box
  bool bDismissed = false;
  // The real box runs its own message loop inside DeleteRow, and this hook is called when that
  // loop has nothing to do. The flag is set before the dismissal, so an idle call made during it
  // does not dismiss again.
  m_pScreen->SetIdleHook([&] {
    if (bDismissed) return false;
    bDismissed = true;
    m_pList->DismissConfirmation();
    return true;
  });
  EXPECT_EQ(m_pList->DeleteRow(1), S_OK);
  // The hook refers to a local of this test, so it is taken out before that local goes away.
  m_pScreen->SetIdleHook(nullptr);
  EXPECT_TRUE(bDismissed);
  EXPECT_EQ(InboxCount(), 3);
  EXPECT_EQ(FindWindowW(nullptr, L"Confirmation"), nullptr);
}

TEST_F(MessageListActionTest, MarkSelectedChangesTheRowAtOnceAndTheStore) {
  m_pList->Touch().SetSelection(1);  // "middle", unread
  EXPECT_EQ(m_pList->UnreadCount(), 1);
  m_pList->MarkSelected(TRUE);
  // No events are pumped between the call and this check: the row's flag and the unread count
  // change at once, and the store is read separately through the message's ID.
  EXPECT_EQ(m_pList->SelectedFlags() & MSGFLAG_READ, MSGFLAG_READ);
  EXPECT_EQ(ReadLong(m_ids[1], PR_MESSAGE_FLAGS, 0) & MSGFLAG_READ, MSGFLAG_READ);
  EXPECT_EQ(m_pList->UnreadCount(), 0);
  m_pList->MarkSelected(FALSE);
  EXPECT_EQ(m_pList->SelectedFlags() & MSGFLAG_READ, 0u);
  EXPECT_EQ(m_pList->UnreadCount(), 1);
  m_pList->Touch().SetSelection(7);
  EXPECT_EQ(m_pList->MarkSelected(TRUE), 0);  // no row: nothing
}

TEST_F(MessageListActionTest, MoveSelectedMovesOnlyToAnotherShownFolder) {
  // MoveSelected takes an index into these entries, so the two folders are looked up by name. A
  // folder not found stays -1 and stops the test, since -1 is also one of the refused targets
  // below.
  const CFolderNode& tree = GetInboxContext().folderTree;
  int nDeletedRow = -1, nInboxRow = -1;
  for (size_t i = 0; i < tree.entries.size(); ++i) {
    if (tree.entries[i].strName == L"Deleted Items") nDeletedRow = static_cast<int>(i);
    if (tree.entries[i].strName == L"Inbox") nInboxRow = static_cast<int>(i);
  }
  ASSERT_GE(nDeletedRow, 0);
  ASSERT_GE(nInboxRow, 0);
  m_pList->Touch().SetSelection(0);
  m_pList->MoveSelected(nInboxRow);  // where it is already
  m_pList->MoveSelected(1000);       // a row no folder is shown at
  m_pList->MoveSelected(-1);
  EXPECT_EQ(InboxCount(), 3);
  m_pList->MoveSelected(nDeletedRow);
  EXPECT_EQ(InboxCount(), 2);
  EXPECT_EQ(DeletedItemsCount(), 1);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 2; }));
}

TEST_F(MessageListActionTest, DeleteAllAsksAndThenEmptiesTheRowsAndDeleteMode) {
  m_pList->SetDeleteMode(TRUE);
  s_nAnswer = IDNO;
  m_pList->DeleteAll();
  EXPECT_EQ(InboxCount(), 3);
  EXPECT_TRUE(m_pList->DeleteMode());
  s_nAnswer = IDYES;
  // Selects the last row so that the return to 0 checked at the end is a real change.
  m_pList->Touch().SetSelection(2);
  m_pList->DeleteAll();
  ASSERT_EQ(s_questions.size(), 2u);
  EXPECT_EQ(s_questions[1].strText,
            L"Are you sure you want to permanently delete all items in the folder?");
  EXPECT_EQ(s_questions[1].strCaption, L"Inbox");
  EXPECT_EQ(InboxCount(), 0);
  EXPECT_EQ(DeletedItemsCount(), 0);  // for good, not to Deleted Items
  EXPECT_EQ(m_pList->RowCount(), 0);
  EXPECT_FALSE(m_pList->DeleteMode());
  EXPECT_EQ(m_pList->SelectionIndex(), 0);
  EXPECT_EQ(m_pList->ItemCount(), 0);
}

TEST_F(MessageListActionTest, DeleteAllReadKeepsTheUnreadOnes) {
  m_pList->DeleteAllRead();
  EXPECT_EQ(s_questions.at(0).strText,
            L"Are you sure you want to permanently delete all read items in the folder?");
  EXPECT_EQ(InboxCount(), 1);
  ASSERT_TRUE(PumpUntil([&] { return m_pList->RowCount() == 1; }));
  EXPECT_EQ(RowSubjects(), std::vector<std::wstring>{L"middle"});
}

// The store takes no change to its messages from here on, as when its disk is full: another
// connection adds triggers that fail every update and delete of a message.
void RefuseMessageChanges(const std::string& path, bool bRefuse) {
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &pDb), SQLITE_OK);
  // The list has the same file open, so a lock may be held for a moment. SQLite then retries for
  // up to 5000 ms instead of failing at once as busy.
  sqlite3_busy_timeout(pDb, 5000);
  // Triggers are kept in the database itself, so they also bind the list's connection and last
  // until dropped. RAISE(ABORT) undoes the failing statement and reports an error; inserts still
  // work. Creating a trigger that exists or dropping one that does not is an error, so calls with
  // true and false must alternate.
  const char* szSql = bRefuse ? "CREATE TRIGGER refuse_update BEFORE UPDATE ON messages BEGIN "
                                "SELECT RAISE(ABORT, 'database or disk is full'); END;"
                                "CREATE TRIGGER refuse_delete BEFORE DELETE ON messages BEGIN "
                                "SELECT RAISE(ABORT, 'database or disk is full'); END;"
                              : "DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete;";
  EXPECT_EQ(sqlite3_exec(pDb, szSql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(pDb);
  sqlite3_close(pDb);
}

// Each action on messages that the store refuses tells the user in a box, after the question
// it asked, and changes nothing: the rows stay. It used to fail without a word.
TEST_F(MessageListActionTest, AChangeTheStoreRefusesIsTold) {
  const CFolderNode& tree = GetInboxContext().folderTree;
  int nDeletedRow = -1;
  for (size_t i = 0; i < tree.entries.size(); ++i)
    if (tree.entries[i].strName == L"Deleted Items") nDeletedRow = static_cast<int>(i);
  ASSERT_GE(nDeletedRow, 0);
  const struct {
    const char* szAction;
    std::function<void()> run;
    // The box that tells of the failure comes on top of these: delete one gives 1 + 1 = 2 boxes,
    // move gives 0 + 1 = 1.
    size_t nQuestions;  // asked before the change
  } cases[] = {
      {"delete one", [&] { m_pList->DeleteRow(1); }, 1},
      {"delete all", [&] { m_pList->DeleteAll(); }, 1},
      {"delete all read", [&] { m_pList->DeleteAllRead(); }, 1},
      {"move", [&] { m_pList->MoveSelected(nDeletedRow); }, 0},
      {"mark read", [&] { m_pList->MarkSelected(TRUE); }, 0},
  };
  RefuseMessageChanges(m_dir + "/store.db", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szAction);
    s_questions.clear();
    // Selected anew for each case, as an action before may have moved the selection. An unread
    // message makes "mark read" a real change that the store has to refuse.
    m_pList->Touch().SetSelection(1);  // "middle", unread
    c.run();
    ASSERT_EQ(s_questions.size(), c.nQuestions + 1);
    const AskedQuestion& told = s_questions.back();
    EXPECT_EQ(told.strText,
              L"The message store did not take the change, so nothing was changed. The disk may "
              L"be full.");
    EXPECT_EQ(told.strCaption, L"Inbox");
    EXPECT_EQ(told.uType, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(InboxCount(), 3);
    EXPECT_EQ(DeletedItemsCount(), 0);
    // Lets late events and any load they start run out before counting, so a row removed too early
    // or a belated reload would show here.
    m_pScreen->PumpUntilIdle();
    FinishLoad();
    EXPECT_EQ(m_pList->RowCount(), 3);
  }
  EXPECT_EQ(ReadLong(m_ids[1], PR_MESSAGE_FLAGS, 0) & MSGFLAG_READ, 0u);
  // Taken again, the store's changes ask nothing more than their questions.
  RefuseMessageChanges(m_dir + "/store.db", false);
  s_questions.clear();
  m_pList->Touch().SetSelection(1);
  m_pList->MarkSelected(TRUE);
  m_pList->DeleteRow(0);
  // The one question is DeleteRow's own; marking asks nothing, and no failure box follows either.
  EXPECT_EQ(s_questions.size(), 1u);
  EXPECT_EQ(InboxCount(), 2);
}

TEST_F(MessageListActionTest, CopyToSimWorksOnASnapshotOfTheSelectedRow) {
  m_pList->Touch().SetSelection(-1);
  // Both copies need a selected row and return E_FAIL without one. With a row, the copy to the
  // phone adds a message to the Inbox and leaves the original, so 3 become 4.
  EXPECT_EQ(m_pList->CopySelectedToSim(), E_FAIL);
  EXPECT_EQ(m_pList->CopySelectedToPhone(), E_FAIL);
  m_pList->Touch().SetSelection(1);
  EXPECT_EQ(m_pList->CopySelectedToPhone(), S_OK);
  EXPECT_EQ(InboxCount(), 4);
}

}  // namespace

namespace {

// What the mail application's form showed when the list handed it a message.
struct FormSeen {
  bool bShown = false;
  std::wstring strField;
  std::wstring strTextArea;
};

class MessageListMailTest : public MessageListActionTest {
 protected:
  // Closes the form titled strTitle with nAnswer once it is up, noting its first field and
  // its text area.
  FormSeen RunWithForm(const std::wstring& strTitle, const std::function<void()>& action) {
    FormSeen seen;
    // The form is modal, so action does not return until this hook closes it from the form's own
    // loop. The hook answers only to the exact title: a form with another title would stay open
    // and hold the test up.
    m_pScreen->SetIdleHook([&] {
      HWND hForm = FindWindowW(nullptr, strTitle.c_str());
      if (hForm == nullptr || seen.bShown) return false;
      seen.bShown = true;
      WCHAR szText[260] = {0};
      GetDlgItemTextW(hForm, 1001, szText, 260);
      seen.strField = szText;
      GetDlgItemTextW(hForm, 1100, szText, 260);
      seen.strTextArea = szText;
      // Ends the form as cancelled, so nothing written in it is sent, and lets action return.
      EndDialog(hForm, IDCANCEL);
      return true;
    });
    action();
    // Removed before returning, because the hook refers to seen and strTitle. If no form came up,
    // seen goes back with bShown false and empty texts, which the tests use to show that nothing
    // opened.
    m_pScreen->SetIdleHook(nullptr);
    return seen;
  }
};

TEST_F(MessageListMailTest, OpeningAMessageShowsItAndItsRowTurnsRead) {
  EXPECT_EQ(m_pList->UnreadCount(), 1);
  FormSeen seen = RunWithForm(L"middle", [&] { m_pList->OpenMessage(1); });
  EXPECT_TRUE(seen.bShown);
  EXPECT_EQ(seen.strField, L"Ann");
  // The unread count falls as soon as OpenMessage returns, while the row itself may turn read only
  // after the store's event, so that check pumps.
  EXPECT_EQ(m_pList->UnreadCount(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    MessageItem row;
    return m_pList->GetRow(1, row) && row.IsRead();
  }));
  FormSeen none = RunWithForm(L"middle", [&] { m_pList->OpenMessage(3); });
  EXPECT_FALSE(none.bShown);  // no such row
}

TEST_F(MessageListMailTest, ComposeReplyAndForwardFillTheComposer) {
  m_pList->Touch().SetSelection(1);
  FormSeen compose;
  // Composing, replying and forwarding open a form of the same title, so only the fields tell them
  // apart: a new message has no recipient, a reply has the sender's number and no text, and a
  // forward has the text and no recipient.
  compose = RunWithForm(L"New Text Message", [&] { EXPECT_EQ(m_pList->ComposeNew(), 1); });
  EXPECT_TRUE(compose.bShown);
  EXPECT_EQ(compose.strField, L"");
  FormSeen reply =
      RunWithForm(L"New Text Message", [&] { EXPECT_EQ(m_pList->ReplyToSelected(), 0); });
  EXPECT_EQ(reply.strField, L"+4912345");
  EXPECT_EQ(reply.strTextArea, L"");
  FormSeen forward =
      RunWithForm(L"New Text Message", [&] { EXPECT_EQ(m_pList->ForwardSelected(), 0); });
  EXPECT_EQ(forward.strField, L"");
  EXPECT_EQ(forward.strTextArea, L"middle");
  // ReplyToSelected returns 0 without a row as well, so only the form's absence shows that nothing
  // was done.
  m_pList->Touch().SetSelection(-1);
  FormSeen nothing =
      RunWithForm(L"New Text Message", [&] { EXPECT_EQ(m_pList->ReplyToSelected(), 0); });
  EXPECT_FALSE(nothing.bShown);
}

}  // namespace
