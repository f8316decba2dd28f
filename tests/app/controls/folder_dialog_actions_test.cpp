// The manage mode's commands against a real store: a new folder and a renamed one take the
// typed name when the name question ends with Done and nothing when it is cancelled (Back),
// nothing typed keeps the initial text, a
// folder goes to Deleted Items and only a folder already there is deleted for good, after a
// question.
#include <gtest/gtest.h>

#include "app/controls/folder_name_dialog.h"
#include "app/list/inbox_context.h"
#include "app/resources/dialogs.h"
#include "app/resources/menus.h"
#include "app/resources/ui_messages.h"
#include "app/store/mapiex.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/shellui/softkey.h"
#include "tests/app/controls/folder_dialog_rig.h"

namespace {

// ---- New folder -------------------------------------------------------------------------------

struct NameCase {
  // Becomes the end of the test's name through the generator of INSTANTIATE_TEST_SUITE_P, so it
  // has to be unique within its suite and hold only letters, digits and underscores.
  const char* name;
  const wchar_t* szTyped;   // null: nothing typed
  int vkClose;              // VK_RETURN answers IDOK, VK_ESCAPE IDCANCEL
  const wchar_t* szResult;  // the folder's name afterwards; null: none made
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in its
// messages; without it a failure would show the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test beside the one the fixture already has.
class NewFolderTest : public FolderDialogTest, public ::testing::WithParamInterface<NameCase> {};

// The focused row decides the parent: row 0 is the Inbox, so the result is read back from the
// store as the Inbox's children and from the dialog as its rows.
TEST_P(NewFolderTest, MakesTheTypedNameUnderTheFocusedFolder) {
  const NameCase& c = GetParam();
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  // The steps run one per idle moment, so the text is in place before the key closes the question.
  // A null szTyped turns into an empty text, which lets every case share the same two steps.
  std::vector<std::function<void()>> steps = {TypeText(c.szTyped ? c.szTyped : L""),
                                              PressKey(c.vkClose)};
  // The script has to be handed over with the command, because the question runs its own modal
  // loop and the call comes back only after it has ended.
  CommandAnswering(IDM_FOLDER_NEW, steps);
  EXPECT_EQ(1, m_nQuestions);
  EXPECT_EQ(L"", m_strAskedInitialText);
  std::vector<std::wstring> children = ChildNames(inbox);
  if (c.szResult == nullptr) {
    EXPECT_TRUE(children.empty());
    // Five rows is the closed tree with no folder added, so the Inbox has not opened either.
    EXPECT_EQ(5u, Rows().size());
  } else {
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(c.szResult, children[0]);
    // The parent opens to show it and keeps the focus.
    EXPECT_EQ(std::wstring(L"  ") + c.szResult, Rows()[1]);
    // The new folder stands at row 1, so 0 means that the focus did not move on to it.
    EXPECT_EQ(0, Object().Selection());
  }
  // The Enter or Escape that ended the question must not have closed the folder dialog beneath it
  // as well.
  EXPECT_NE(nullptr, Object().GetHwnd());
}

// Done with nothing typed, or with spaces alone, counts as no name, so these cases expect the same
// as a cancelled question.
INSTANTIATE_TEST_SUITE_P(
    Answers, NewFolderTest,
    ::testing::Values(NameCase{"TypedAndDone", L"Work", VK_RETURN, L"Work"},
                      // Back after typing makes nothing: only Done answers.
                      NameCase{"TypedAndCancelled", L"Work", VK_ESCAPE, nullptr},
                      NameCase{"NothingTyped", nullptr, VK_RETURN, nullptr},
                      NameCase{"NothingTypedCancelled", nullptr, VK_ESCAPE, nullptr},
                      NameCase{"OnlySpaces", L"   ", VK_RETURN, nullptr},
                      NameCase{"Unicode", L"Rés ✓", VK_RETURN, L"Rés ✓"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// What an earlier question answered is no answer to a later, cancelled one.
TEST_F(FolderDialogTest, ACancelledQuestionAfterADoneOneMakesNothingMore) {
  // The first question leaves "Work" behind as its answer. The second is cancelled after typing
  // and the third with nothing typed; if either took up an old or abandoned text, the Inbox would
  // get another child or a second attempt at "Work".
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(L"Work"), PressKey(VK_RETURN)});
  TapRow(0);
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(L"Play"), PressKey(VK_ESCAPE)});
  TapRow(0);
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(L""), PressKey(VK_ESCAPE)});
  // Three questions show that the later commands did ask, so the missing "Play" comes from the
  // cancelling.
  EXPECT_EQ(3, m_nQuestions);
  EXPECT_EQ(std::vector<std::wstring>{L"Work"}, ChildNames(inbox));
}

TEST_F(FolderDialogTest, NewFolderWithATakenNameMakesNoSecondOne) {
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(L"Work"), PressKey(VK_RETURN)});
  // The whole list is compared, which rules out a second "Work" as well as a variant of the name.
  EXPECT_EQ(std::vector<std::wstring>{L"Work"}, ChildNames(inbox));
}

TEST_F(FolderDialogTest, ALongNameIsCutForTheStore) {
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  // The 300 characters meet two limits in turn: the context's text keeps FOLDER_NAME_CHARS of
  // them, and the folder in the store is named by the first FOLDER_NAME_STORE_CHARS.
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(std::wstring(300, L'n')), PressKey(VK_RETURN)});
  EXPECT_EQ(std::wstring(FOLDER_NAME_CHARS, L'n').size(),
            GetInboxContext().strFolderNameText.size());
  std::vector<std::wstring> children = ChildNames(inbox);
  ASSERT_EQ(1u, children.size());
  EXPECT_EQ(std::wstring(FOLDER_NAME_STORE_CHARS, L'n'), children[0]);
}

TEST_F(FolderDialogTest, NewFolderWithNothingFocusedAsksNothing) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  // A client point that leaves no row selected, as the assertion below makes sure before the
  // command is sent. Tap takes screen pixels, hence the conversion.
  POINT pt = {120, 30};
  ClientToScreen(Dialog(), &pt);
  Screen().Tap(pt.x, pt.y);
  ASSERT_EQ(-1, Object().Selection());
  CommandAnswering(IDM_FOLDER_NEW, {});
  EXPECT_EQ(0, m_nQuestions);
}

// ---- Rename -------------------------------------------------------------------------------------

class RenameFolderTest : public FolderDialogTest, public ::testing::WithParamInterface<NameCase> {};

// Here szResult is never null, unlike in the cases for a new folder: a rename always leaves a
// name, and the checks below build strings from it.
TEST_P(RenameFolderTest, RenamesToTheTypedNameAndKeepsTheOldOneWhenNothingIsTyped) {
  const NameCase& c = GetParam();
  const CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  // A tap at x = 20 opens the Inbox, where the default x = 120 only focuses a row. Without it
  // "Work" would not be listed and row 1 would be the Outbox.
  TapRow(0, 20);
  TapRow(1);
  CommandAnswering(IDM_FOLDER_RENAME, {TypeText(c.szTyped ? c.szTyped : L""), PressKey(c.vkClose)});
  // The question starts with the old name, all of it selected, so typing replaces it.
  EXPECT_EQ(L"Work", m_strAskedInitialText);
  EXPECT_EQ(0u, m_dwAskedSelStart);
  // The end of the selection is exclusive: 0 to 4 covers the four letters of "Work".
  EXPECT_EQ(4u, m_dwAskedSelEnd);
  // Read through the identifier taken before the rename, so it must still be the same folder and
  // not a new one put in its place.
  EXPECT_EQ(c.szResult, ReadText(work, PR_DISPLAY_NAME_W));
  // The renamed folder keeps the focus and its place.
  EXPECT_EQ(std::wstring(L"  ") + c.szResult, Rows()[1]);
  EXPECT_EQ(1, Object().Selection());
}

// With nothing typed, Done hands back the initial "Work". In OnlySpaces the blanks replace the
// selected text, and the old name has to survive that too.
INSTANTIATE_TEST_SUITE_P(
    Answers, RenameFolderTest,
    ::testing::Values(NameCase{"TypedAndDone", L"Projects", VK_RETURN, L"Projects"},
                      NameCase{"TypedAndCancelled", L"Projects", VK_ESCAPE, L"Work"},
                      NameCase{"NothingTyped", nullptr, VK_RETURN, L"Work"},
                      NameCase{"NothingTypedCancelled", nullptr, VK_ESCAPE, L"Work"},
                      NameCase{"OnlySpaces", L"  ", VK_RETURN, L"Work"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(FolderDialogTest, ASpecialFolderKeepsItsNameWhateverIsTyped) {
  const CEntryID drafts = SmsFolderID(PR_IPM_DRAFTS_ENTRYID);
  OpenDialog(FOLDER_DIALOG_MANAGE);
  // With every folder closed, Drafts is the fifth row.
  TapRow(4);
  CommandAnswering(IDM_FOLDER_RENAME, {TypeText(L"Mine"), PressKey(VK_RETURN)});
  // Both sides are checked, the store and the row, since either could take the new name without
  // the other.
  EXPECT_EQ(L"Drafts", ReadText(drafts, PR_DISPLAY_NAME_W));
  EXPECT_EQ(L"Drafts", Rows()[4]);
}

// ---- Delete -------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, DeleteMovesTheFolderWithItsMessagesIntoDeletedItems) {
  // The identifiers are taken before the delete and used after it: the moved folder has to stay
  // reachable by the same one.
  const CEntryID deleted = SmsFolderID(PR_IPM_WASTEBASKET_ENTRYID);
  const CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  const CEntryID projects = AddFolderUnder(work, L"Projects");
  IMAPIFolder* pWork = nullptr;
  {
    ULONG ulType = 0;
    IUnknown* pUnknown = nullptr;
    // MAPI_MODIFY is needed to add a message. With no interface named, OpenEntry returns the
    // standard one for the object's type, IMAPIFolder for a folder, which is what the cast below
    // relies on.
    ASSERT_EQ(S_OK, Session()->OpenEntry(
                        work.Size(), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(work.Bytes())),
                        nullptr, MAPI_MODIFY, &ulType, &pUnknown));
    pWork = static_cast<IMAPIFolder*>(pUnknown);
  }
  TestMessage message;
  message.strSubject = L"Keep me";
  AddMessageTo(pWork, message);
  // OpenEntry handed out a reference that this test owns; it is given back before the dialog moves
  // the folder.
  pWork->Release();
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, 20);
  TapRow(1);
  CommandAnswering(IDM_FOLDER_DELETE, {});  // no question
  EXPECT_TRUE(ChildNames(SmsFolderID(PR_STORE_INBOX_ENTRYID)).empty());
  EXPECT_EQ(std::vector<std::wstring>{L"Work"}, ChildNames(deleted));
  // The subfolder and the message count show that the folder moved whole, and was not made anew
  // under Deleted Items with its name alone.
  EXPECT_EQ(std::vector<std::wstring>{L"Projects"}, ChildNames(work));
  EXPECT_TRUE(FolderExists(projects));
  EXPECT_EQ(1u, ReadLong(work, PR_CONTENT_COUNT, 0));
  // Gone from its place; nothing is focused in its stead.
  EXPECT_EQ(L"Outbox", Rows()[1]);
  EXPECT_EQ(-1, Object().Selection());
}

TEST_F(FolderDialogTest, ASpecialFolderThatCannotMoveIsNotDeleted) {
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  // The message makes a partial delete visible: a folder that stayed but lost its contents would
  // count 0 below.
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage());
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  CommandAnswering(IDM_FOLDER_DELETE, {});
  EXPECT_TRUE(FolderExists(inbox));
  EXPECT_EQ(1u, ReadLong(inbox, PR_CONTENT_COUNT, 0));
  EXPECT_EQ(L"Inbox", Rows()[0]);
  // A refused delete keeps the focus, whereas a folder that moved leaves the selection at -1.
  EXPECT_EQ(0, Object().Selection());
}

struct DeleteForGoodCase {
  const char* name;
  int vkAnswer;  // the message box: Enter answers Yes, Escape No
  bool bGone;
};

void PrintTo(const DeleteForGoodCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteForGoodTest : public FolderDialogTest,
                          public ::testing::WithParamInterface<DeleteForGoodCase> {};

// "Older" lies two levels below Deleted Items, so the dialog has to recognise a folder there at
// any depth and not just a direct child.
TEST_P(DeleteForGoodTest, AFolderInDeletedItemsGoesForGoodOnlyOnYes) {
  const DeleteForGoodCase& c = GetParam();
  const CEntryID deleted = SmsFolderID(PR_IPM_WASTEBASKET_ENTRYID);
  const CEntryID old = AddFolder(PR_IPM_WASTEBASKET_ENTRYID, L"Old");
  const CEntryID older = AddFolderUnder(old, L"Older");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  // The spot that opens a row shifts right with its depth: x = 20 at the top level, x = 30 one
  // level down. Each opening adds a row, which puts "Old" at 4 and "Older" at 5.
  TapRow(3, 20);  // open Deleted Items
  TapRow(4, 30);  // and "Old" in it
  // Stops here if the tree did not open as planned, since the delete would then act on some other
  // folder.
  ASSERT_EQ(L"    Older", Rows()[5]);
  TapRow(5);
  std::wstring strAsked;
  // This step runs while the message box is the active window and before the key that closes it.
  // It writes to a local by reference, which is fine because CommandAnswering returns only after
  // the steps are done.
  CommandAnswering(IDM_FOLDER_DELETE, {[&] {
                                         WCHAR szTitle[64] = {0};
                                         GetWindowTextW(GetActiveWindow(), szTitle, 64);
                                         strAsked = szTitle;
                                       },
                                       PressKey(c.vkAnswer)});
  EXPECT_EQ(L"Confirmation", strAsked);
  EXPECT_EQ(!c.bGone, FolderExists(older));
  // On Yes only the focused folder goes; its parent stays where it was.
  EXPECT_TRUE(FolderExists(old));
  // Never moved again within Deleted Items.
  EXPECT_EQ(std::vector<std::wstring>{L"Old"}, ChildNames(deleted));
  EXPECT_EQ(c.bGone ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"Older"},
            ChildNames(old));
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteForGoodTest,
                         ::testing::Values(DeleteForGoodCase{"Yes", VK_RETURN, true},
                                           DeleteForGoodCase{"No", VK_ESCAPE, false}),
                         [](const ::testing::TestParamInfo<DeleteForGoodCase>& info) {
                           return std::string(info.param.name);
                         });

// Two wrong ways are ruled out: going by the row number would delete "Home", which now stands at
// row 1, and going by the remembered identifier would delete "Work", which the user no longer
// sees.
TEST_F(FolderDialogTest, DeleteActsOnNothingWhenTheFocusedFolderLeftTheTree) {
  const CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  const CEntryID home = AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Home");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, 20);
  TapRow(1);  // "Work"
  // The list rebuilds the shared tree before the dialog hears of it: another folder now
  // stands at the focused row, and "Work" is not shown.
  CInboxContext& context = GetInboxContext();
  ClearFolderTree(&context.folderTree);
  // The leading :: in the calls below picks the function that fills the shared tree; the fixture's
  // member of the same name would make a folder in the store.
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  ::AddFolder(&context.folderTree, inbox.Size(), inbox.Bytes(), L"Inbox");
  ::AddFolder(&context.folderTree, home.Size(), home.Bytes(), L"Home");
  CommandAnswering(IDM_FOLDER_DELETE, {});
  EXPECT_TRUE(FolderExists(work));
  EXPECT_TRUE(FolderExists(home));
  EXPECT_TRUE(ChildNames(SmsFolderID(PR_IPM_WASTEBASKET_ENTRYID)).empty());
  // The stale focus is dropped rather than passed on to the folder now at that row.
  EXPECT_EQ(-1, Object().Selection());
}

}  // namespace

namespace {

TEST_F(FolderDialogTest, TheNameQuestionDrawsItsTitleAboveItsControls) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  int nEditTop = -1;
  RECT rcQuestion = {};
  COLORREF crLine = 0, crStrip = 0;
  HWND hBar = nullptr;
  // The question's window exists only while the command runs, so the step copies out positions and
  // colours for the checks that follow.
  CommandAnswering(IDM_FOLDER_NEW, {[&] {
                                      HWND hQuestion = GetActiveWindow();
                                      GetWindowRect(hQuestion, &rcQuestion);
                                      RECT rcEdit = {};
                                      GetWindowRect(GetDlgItem(hQuestion, IDC_FOLDER_NAME_EDIT),
                                                    &rcEdit);
                                      // Both rectangles are in screen pixels; the difference is
                                      // the edit field's distance from the question's top.
                                      nEditTop = rcEdit.top - rcQuestion.top;
                                      hBar = PlatformCurrentSoftKeyBar();
                                      crStrip = Screen().Pixel(200, rcQuestion.top + 5);
                                      // The title takes pixel rows 0 to 23, so 24 is the first row
                                      // under it, where the dividing line is drawn.
                                      crLine = Screen().Pixel(200, rcQuestion.top + 24);
                                    },
                                    PressKey(VK_ESCAPE)});
  RECT rcWork = PlatformWorkArea();
  // The question fills the whole work area and does not float over the folder dialog as a smaller
  // box.
  EXPECT_TRUE(EqualRect(&rcWork, &rcQuestion));
  // 16 dialog units (24 pixels) of the template, below the 24-pixel title.
  EXPECT_EQ(24 + 24, nEditTop);
  EXPECT_EQ(RGB(255, 255, 255), crStrip);
  EXPECT_EQ(RGB(0, 0, 0), crLine);
  // Its soft-key bar is empty.
  WCHAR szKey[16] = {0};
  BOOL bEnabled = FALSE;
  EXPECT_FALSE(PlatformGetSoftKey(hBar, 0, szKey, 16, &bEnabled));
  // The folder dialog's own keys are back once it closed.
  EXPECT_NE(hBar, PlatformCurrentSoftKeyBar());
}

}  // namespace
