// The folder dialog on the headless screen: its layout on each screen and across a rotation,
// the soft keys of its two modes, focusing rows and opening folders with the pen, scrolling,
// "Select", the menu's grayed items, the tree following the store, and a store that fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/controls/folder_dialog_rows.h"
#include "app/list/inbox_context.h"
#include "app/resources/menus.h"
#include "app/resources/ui_messages.h"
#include "app/store/mapiex.h"
#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/softkey.h"
#include "tests/app/controls/folder_dialog_rig.h"
#include "tests/support/folder_loop_damage.h"
#include "tests/support/shellui_test_util.h"

namespace {

// The rows a store with no added folders shows while the tree is closed, from top to bottom. The
// order matters beyond comparing: one test below pairs these names by index with a list of folder
// identifiers, so both must change together.
const std::vector<std::wstring> kStandardRows = {L"Inbox", L"Outbox", L"Sent Items",
                                                 L"Deleted Items", L"Drafts"};

std::wstring SoftKeyText(int nIndex, BOOL* pbEnabled = nullptr) {
  WCHAR szText[64] = {0};
  BOOL bEnabled = FALSE;
  if (!PlatformGetSoftKey(PlatformCurrentSoftKeyBar(), nIndex, szText, 64, &bEnabled))
    return L"<none>";
  if (pbEnabled != nullptr) *pbEnabled = bEnabled;
  return szText;
}

// In screen coordinates, so the result compares directly with the work area. If the window is gone
// the rectangle stays all zero.
RECT WindowRectOf(HWND hWnd) {
  RECT rc = {};
  GetWindowRect(hWnd, &rc);
  return rc;
}

// ---- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  int nWidth, nHeight;
  // Height of one row in pixels, which differs between screens of the same orientation: 59 on the
  // tall portrait screen, 54 on the short one.
  int nRowHeight;
  // In the dialog's client coordinates, with the right and bottom edges exclusive.
  RECT rcList;
  BOOL bLandscape;
};

// googletest finds this overload through the argument's namespace and prints the case's name in
// failures instead of the struct's raw bytes. It has to stay in the same namespace as the type.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderDialogLayoutTest : public FolderDialogTest,
                               public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FolderDialogLayoutTest, FillsTheWorkAreaWithItsRowsAndListArea) {
  const LayoutCase& c = GetParam();
  // The size is set before the dialog opens, so the checks see the first layout. A layout redone
  // on an open dialog is the rotation test's matter.
  UseScreen(c.nWidth, c.nHeight);
  OpenDialog(FOLDER_DIALOG_MANAGE);
  RECT rcWork = PlatformWorkArea();
  RECT rcDialog = WindowRectOf(Dialog());
  EXPECT_TRUE(EqualRect(&rcWork, &rcDialog));
  EXPECT_EQ(c.nRowHeight, Object().RowHeight());
  EXPECT_EQ(c.bLandscape, Object().IsLandscape());
  const RECT& rcList = Object().ListRect();
  // EqualRect gives only yes or no, so the four edges are printed to make a failure readable.
  EXPECT_TRUE(EqualRect(&c.rcList, &rcList))
      << rcList.left << "," << rcList.top << "," << rcList.right << "," << rcList.bottom;
  EXPECT_EQ(kStandardRows, Rows());
  EXPECT_EQ(0, Object().Selection());
}

// On the tall portrait screen the five rows fill the list exactly: 348 - 53 = 295 = 5 * 59. On the
// others they overflow it, for example 5 * 54 = 270 over a list of 268 - 53 = 215 pixels.
INSTANTIATE_TEST_SUITE_P(
    Screens, FolderDialogLayoutTest,
    ::testing::Values(LayoutCase{"Wqvga", 240, 400, 59, {0, 53, 240, 348}, FALSE},
                      // The dialog ends at 268 on the short screen: the list ends there too.
                      LayoutCase{"Qvga", 240, 320, 54, {0, 53, 240, 268}, FALSE},
                      LayoutCase{"WqvgaLandscape", 400, 240, 47, {0, 47, 400, 186}, TRUE},
                      // The rows end at the 320-pixel screen's right edge.
                      LayoutCase{"QvgaLandscape", 320, 240, 47, {0, 47, 320, 186}, TRUE}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

struct ModeCase {
  const char* name;
  int nMode;
  // The caption the dialog reports, which is not the window's title: that one is the same in both
  // modes.
  const wchar_t* szCaption;
  const wchar_t* szLeftKey;
  const wchar_t* szRightKey;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderDialogModeTest : public FolderDialogTest,
                             public ::testing::WithParamInterface<ModeCase> {};

// Checks the caption and both keys per mode, then looks the window up by its title. In move mode
// the caption is "Move Message" while FindWindowW still needs "Manage Folders", so the two texts
// must stay separate.
TEST_P(FolderDialogModeTest, CaptionAndSoftKeysFollowTheMode) {
  const ModeCase& c = GetParam();
  OpenDialog(c.nMode);
  EXPECT_EQ(c.szCaption, Object().Caption());
  EXPECT_EQ(c.szLeftKey, SoftKeyText(0));
  EXPECT_EQ(c.szRightKey, SoftKeyText(1));
  // Found by the list under one title in both modes.
  EXPECT_EQ(Dialog(), FindWindowW(DIALOG_CLASS_NAME, L"Manage Folders"));
}

// "Cancel" changes sides: it is the right key when moving and the left key when managing. Tests
// that leave by a soft key therefore press index 1 in move mode and index 0 in manage mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, FolderDialogModeTest,
    ::testing::Values(ModeCase{"Move", FOLDER_DIALOG_MOVE, L"Move Message", L"Select", L"Cancel"},
                      ModeCase{"Manage", FOLDER_DIALOG_MANAGE, L"Manage Folders", L"Cancel",
                               L"Menu"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(FolderDialogTest, RotationLaysTheOpenDialogOutAgain) {
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  // Focuses a row other than the first, so that the selection surviving the rotation can be told
  // from one reset to row 0.
  TapRow(2);
  EXPECT_EQ(59, Object().RowHeight());
  Screen().Rotate();
  RECT rcWork = PlatformWorkArea();
  RECT rcDialog = WindowRectOf(Dialog());
  EXPECT_TRUE(EqualRect(&rcWork, &rcDialog));
  EXPECT_TRUE(Object().IsLandscape());
  EXPECT_EQ(47, Object().RowHeight());
  EXPECT_EQ(0.0f, Object().Scroller().offset);
  EXPECT_EQ(2, Object().Selection());
  // The rows follow the new layout: a tap lands on the row drawn there.
  TapRow(1, 200);
  EXPECT_EQ(1, Object().Selection());
  // Turning back must restore the portrait metrics as well, and taps must again be resolved with
  // rows 59 pixels high.
  Screen().Rotate();
  EXPECT_FALSE(Object().IsLandscape());
  EXPECT_EQ(59, Object().RowHeight());
  TapRow(1);
  EXPECT_EQ(1, Object().Selection());
}

// ---- Opening and closing ----------------------------------------------------------------------

TEST_F(FolderDialogTest, OpeningCollapsesEveryFolderOfTheSharedTree) {
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, 20);  // the Inbox's expander
  // Rows() puts two spaces before a name for each level of depth, so a child of the Inbox reads "
  // Work" and a grandchild would have four.
  EXPECT_EQ(L"  Work", Rows()[1]);
  Command(IDM_FOLDER_CANCEL);
  EXPECT_EQ(nullptr, Object().GetHwnd());
  // The dropdown shows the same tree: open again, it is closed for both.
  OpenDialog(FOLDER_DIALOG_MOVE);
  EXPECT_EQ(kStandardRows, Rows());
  // Looks at the shared tree itself as well as the rows, since the dropdown reads the flag from
  // there.
  EXPECT_EQ(0, GetInboxContext().folderTree.entries[0].bExpanded);
}

TEST_F(FolderDialogTest, OpeningAgainWhileOpenOnlyShowsItInItsMode) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  HWND hWnd = Dialog();
  // The second call gives back the same window, and its mode argument is ignored: the dialog keeps
  // managing folders although a move was asked for.
  EXPECT_EQ(hWnd, Object().Open(FOLDER_DIALOG_MOVE, nullptr, m_owner->hwnd()));
  EXPECT_EQ(FOLDER_DIALOG_MANAGE, Object().Mode());
  EXPECT_EQ(L"Manage Folders", Object().Caption());
}

struct CloseCase {
  const char* name;
  // Sent to the dialog as a command, bypassing the soft keys.
  UINT nCommand;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderDialogCloseTest : public FolderDialogTest,
                              public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FolderDialogCloseTest, EndsAndLogsItsSessionOff) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  EXPECT_TRUE(Object().HasSession());
  // Emptied after opening, so that a logout line found below can only have been written by the
  // closing.
  m_debugLines.clear();
  Command(GetParam().nCommand);
  EXPECT_EQ(nullptr, Object().GetHwnd());
  EXPECT_FALSE(Object().HasSession());
  EXPECT_NE(m_debugLines.end(),
            std::find(m_debugLines.begin(), m_debugLines.end(), L"CMAPIEX Logout"));
  // Leaving by any of these commands must not reach the owner as a choice, or the list would act
  // on a folder nobody picked.
  EXPECT_TRUE(m_owner->Received(UM_FOLDER_CHOSEN).empty());
}

// IDOK and IDCANCEL are the standard dialog commands and arrive without the dialog's own menu.
// They have to end the session just as its cancel command does.
INSTANTIATE_TEST_SUITE_P(Commands, FolderDialogCloseTest,
                         ::testing::Values(CloseCase{"Cancel", IDM_FOLDER_CANCEL},
                                           CloseCase{"Done", IDOK}, CloseCase{"Escape", IDCANCEL}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FolderDialogTest, TheCancelSoftKeyClosesIt) {
  OpenDialog(FOLDER_DIALOG_MOVE);
  // Index 1 is "Cancel" in move mode. In manage mode the same key would open the menu.
  ASSERT_TRUE(PlatformPressSoftKey(1));
  Screen().PumpUntilIdle();
  EXPECT_EQ(nullptr, Object().GetHwnd());
  // The object forgetting its handle is not enough: no window with the title may be left, because
  // that title is how the dialog is found.
  EXPECT_FALSE(IsWindow(FindWindowW(DIALOG_CLASS_NAME, L"Manage Folders")));
}

TEST_F(FolderDialogTest, AStoreThatFailsStillGivesTheKeysToLeave) {
  // The tree the list built before the store went away stays shown.
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  ::AddFolder(&GetInboxContext().folderTree, inbox.Size(), inbox.Bytes(), L"Inbox");
  // /dev/null is not a directory, so no file can be opened or created beneath it, whatever rights
  // the test runs with.
  PlatformSetStorePath("/dev/null/store.db");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  EXPECT_FALSE(Object().HasSession());
  EXPECT_EQ(L"Manage Folders", Object().Caption());
  EXPECT_EQ(L"Cancel", SoftKeyText(0));
  RECT rcWork = PlatformWorkArea();
  RECT rcDialog = WindowRectOf(Dialog());
  EXPECT_TRUE(EqualRect(&rcWork, &rcDialog));
  // The one row comes from the entry put into the shared tree above, not from the store, so a
  // failed logon must not clear the tree.
  EXPECT_EQ(std::vector<std::wstring>{L"Inbox"}, Rows());
  EXPECT_EQ(0, Object().Selection());
  // Nothing can be changed: the menu grays what it can, and New asks for nothing.
  HMENU hBar = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_FOLDER_MANAGE_BAR));
  // The popup is taken by position: 1 is the right key's place in the bar, where manage mode has
  // "Menu".
  HMENU hPopup = GetSubMenu(hBar, 1);
  // The message is sent by hand, so the dialog sets the items of this popup without a menu being
  // shown and waiting for input.
  SendMessageW(Dialog(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), 0);
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED),
            GetMenuState(hPopup, IDM_FOLDER_RENAME, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED),
            GetMenuState(hPopup, IDM_FOLDER_DELETE, MF_BYCOMMAND) & MF_GRAYED);
  // Destroying the bar destroys its popup too, so this comes after the last look at the items.
  DestroyMenu(hBar);
  CommandAnswering(IDM_FOLDER_NEW, {});
  // An empty script would leave a name question unanswered. The count shows that none was asked.
  EXPECT_EQ(0, m_nQuestions);
  ASSERT_TRUE(PlatformPressSoftKey(0));
  Screen().PumpUntilIdle();
  EXPECT_EQ(nullptr, Object().GetHwnd());
}

// Folders that loop back to the top through a subfolder falsely marked as a top folder: the
// dialog shows each folder once and says once an opening that the store is damaged.
TEST_F(FolderDialogTest, FoldersThatLoopShowWhatCanBeShownAndTellTheDamage) {
  const CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  AddFolderUnder(work, L"Inner");
  LoopFoldersThroughFalseTop(m_dir + "/store.db", "SMS", "Inner");
  int nBoxes = 0;
  // The damage box holds up OpenDialog until it is answered, so the answer has to come from inside
  // the pump. The hook looks for a window titled "Inbox", counts it and presses Enter, and it
  // returns true only when it has injected that key.
  Screen().SetIdleHook([&] {
    if (FindWindowW(nullptr, L"Inbox") == nullptr) return false;
    ++nBoxes;
    Screen().InjectKey(VK_RETURN);
    return true;
  });
  OpenDialog(FOLDER_DIALOG_MANAGE);
  EXPECT_EQ(1, nBoxes);
  EXPECT_EQ(kStandardRows, Rows());
  TapRow(0, 20);  // the Inbox's expander
  EXPECT_EQ(L"  Work", Rows()[1]);
  // A reload after a change of the store's folders tells nothing again.
  SendMessageW(Dialog(), UM_FOLDERS_CHANGED, 0, 0);
  Screen().PumpUntilIdle();
  EXPECT_EQ(1, nBoxes);
  Command(IDM_FOLDER_CANCEL);
  OpenDialog(FOLDER_DIALOG_MOVE);
  // The count goes from 1 to 2 because telling is tied to an opening: the reload above added
  // nothing, the second opening adds one.
  EXPECT_EQ(2, nBoxes);
  // The hook holds a reference to the local nBoxes, so it must be gone before the test returns.
  Screen().SetIdleHook(nullptr);
}

TEST_F(FolderDialogTest, AnAccountWithoutStoreLeavesTheTreeAsItWas) {
  // The first opening fills the shared tree from the real store. The second one, for an account
  // that has no store, then has something to leave alone.
  OpenDialog(FOLDER_DIALOG_MANAGE);
  Command(IDM_FOLDER_CANCEL);
  GetInboxContext().strAccountName = L"No such account";
  OpenDialog(FOLDER_DIALOG_MOVE);
  EXPECT_EQ(kStandardRows, Rows());
  EXPECT_EQ(5, Object().Scroller().RowCount());
}

// ---- Pen --------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, APressFocusesItsRowAtOnceWithThePressedLook) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  POINT pt = RowPoint(3);
  Screen().PenDown(pt.x, pt.y);
  EXPECT_EQ(3, Object().Selection());
  // While the pen is down the press is still pending, which is what gives the row its pressed
  // look. Focus does not wait for the pen to lift.
  EXPECT_TRUE(Object().Scroller().tapPending);
  Screen().PenUp(pt.x, pt.y);
  EXPECT_EQ(3, Object().Selection());
  EXPECT_FALSE(Object().Scroller().tapPending);
  EXPECT_TRUE(m_owner->Received(UM_FOLDER_CHOSEN).empty());  // nothing is chosen by a tap
}

TEST_F(FolderDialogTest, PressesAboveTheListOrBelowTheLastRowFocusNothing) {
  OpenDialog(FOLDER_DIALOG_MOVE);
  // In client coordinates: y 30 lies above the list, which starts at 53 on this screen. The press
  // also takes the focus away from row 0, focused since the opening.
  POINT ptHeader = {120, 30};
  ClientToScreen(Dialog(), &ptHeader);
  Screen().Tap(ptHeader.x, ptHeader.y);
  EXPECT_EQ(-1, Object().Selection());
  TapRow(1);
  EXPECT_EQ(1, Object().Selection());
  // The rows fill the list exactly: pulled up, the list shows space below "Drafts", and a
  // press there (which catches the list where it is) focuses nothing.
  POINT ptFrom = RowPoint(4), ptTo = RowPoint(1);
  Screen().Drag(ptFrom.x, ptFrom.y, ptTo.x, ptTo.y, 20);
  // Ten pixels above the list's bottom is y 338, which belongs to "Drafts" (289 to 348) while the
  // list is at rest. Dragging from row 4 to row 1, three rows or 177 pixels, is what clears that
  // place.
  POINT ptBelow = {120, Object().ListRect().bottom - 10};
  ClientToScreen(Dialog(), &ptBelow);
  Screen().Tap(ptBelow.x, ptBelow.y);
  EXPECT_EQ(-1, Object().Selection());
  // "Select" with nothing focused ends the dialog and posts nothing.
  Command(IDM_FOLDER_SELECT);
  EXPECT_EQ(nullptr, Object().GetHwnd());
  EXPECT_TRUE(m_owner->Received(UM_FOLDER_CHOSEN).empty());
}

struct ExpanderCase {
  const char* name;
  int x;        // on the Inbox's row, which is closed
  bool bOpens;  // the first press
  // Left at 0 in cases whose first press does not open the folder, since the second press is then
  // never made.
  int xSecond;  // then on the opened Inbox
  bool bCloses;
};

void PrintTo(const ExpanderCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderDialogExpanderTest : public FolderDialogTest,
                                 public ::testing::WithParamInterface<ExpanderCase> {};

TEST_P(FolderDialogExpanderTest, ThePressOpensOrClosesOnlyInsideTheBand) {
  const ExpanderCase& c = GetParam();
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Home");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, c.x);
  // Opening the Inbox adds its two subfolders to the five standard rows, so 7 means open and 5
  // means closed.
  EXPECT_EQ(c.bOpens ? 7 : 5, Object().Scroller().RowCount());
  EXPECT_EQ(0, Object().Selection());  // the press focuses the row either way
  if (!c.bOpens) return;
  TapRow(0, c.xSecond);
  EXPECT_EQ(c.bCloses ? 5 : 7, Object().Scroller().RowCount());
}

// On a closed top folder x 16 to 25 opens, while 15 and 26 do not. Once open, the band reaches
// five pixels further right: 30 still closes and 31 does not. So x 28 does nothing on the closed
// row but closes the open one.
INSTANTIATE_TEST_SUITE_P(Bands, FolderDialogExpanderTest,
                         ::testing::Values(ExpanderCase{"OpenAt20CloseAt28", 20, true, 28, true},
                                           ExpanderCase{"OpenAt16CloseAt30", 16, true, 30, true},
                                           ExpanderCase{"OpenAt25StaysAt31", 25, true, 31, false},
                                           ExpanderCase{"StaysClosedAt26", 26, false, 0, false},
                                           ExpanderCase{"StaysClosedAt15", 15, false, 0, false},
                                           ExpanderCase{"StaysClosedAt28", 28, false, 0, false}),
                         [](const ::testing::TestParamInfo<ExpanderCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FolderDialogTest, ExpandersOfDeeperFoldersMoveRightTenPixelsALevel) {
  CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  AddFolderUnder(work, L"Projects");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, 20);
  ASSERT_EQ(L"  Work", Rows()[1]);
  TapRow(1, 20);  // depth 1: the band starts at 25
  EXPECT_EQ(6, Object().Scroller().RowCount());
  // One level down the closed band is 26 to 35, ten pixels right of the Inbox's. The press at 20
  // left the count at 6, and this one at 30 shows the seventh row.
  TapRow(1, 30);
  EXPECT_EQ(7, Object().Scroller().RowCount());
  EXPECT_EQ(L"    Projects", Rows()[2]);
}

TEST_F(FolderDialogTest, ManyFoldersScrollAndEaseBackToTheEnd) {
  // Added at the top level, so they count as rows without opening anything: 12 + 5 = 17.
  for (int i = 0; i < 12; ++i) AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Folder " + std::to_wstring(i));
  OpenDialog(FOLDER_DIALOG_MOVE);
  ASSERT_EQ(17, Object().Scroller().RowCount());
  POINT pt = RowPoint(1);
  // Dragged down past the top: the dialog does not clamp, and eases back afterwards.
  Screen().PenDown(pt.x, pt.y);
  Screen().PenMove(pt.x, pt.y + 60);
  EXPECT_EQ(60.0f, Object().Scroller().offset);
  Screen().PenUp(pt.x, pt.y + 60);
  // Simulated time for easing back. Until it passes, the offset would still be on its way from 60
  // to 0.
  Screen().Advance(500);
  EXPECT_EQ(0.0f, Object().Scroller().offset);
  // Dragged past the end: it settles with the last row at the list's bottom.
  DragListBy(-250);
  DragListBy(-250);
  // Seventeen rows of 59 pixels are 1003 high over a list of 295, so the end lies 708 pixels up.
  // Three drags of 250 pull 750 and so pass it.
  DragListBy(-250);
  EXPECT_LT(Object().Scroller().BottomLimit(), 0);
  EXPECT_EQ(static_cast<float>(Object().Scroller().BottomLimit()), Object().Scroller().offset);
}

// ---- Select -------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, SelectPostsTheRowOfTheFocusedFolderInTheSharedTree) {
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  CEntryID home = AddFolder(PR_STORE_INBOX_ENTRYID, L"Home");
  OpenDialog(FOLDER_DIALOG_MOVE);
  TapRow(0, 20);
  // Subfolders stand in the order they were added, not by name, so "Home" comes after "Work", at
  // row 2.
  const int nHome = RowOf(L"Home");
  ASSERT_EQ(2, nHome);
  TapRow(nHome);
  Command(IDM_FOLDER_SELECT);
  EXPECT_EQ(nullptr, Object().GetHwnd());
  std::vector<PostedMessage> chosen = m_owner->Received(UM_FOLDER_CHOSEN);
  ASSERT_EQ(1u, chosen.size());
  // wParam carries a row counted over visible folders. It means something only as long as the tree
  // keeps the expansion it had when the dialog closed.
  EXPECT_EQ(0, chosen[0].lParam);
  // The list finds the folder by that row in the tree the dialog left behind.
  FOLDERENTRY* pChosen =
      FindVisibleFolder(&GetInboxContext().folderTree, static_cast<int>(chosen[0].wParam));
  ASSERT_NE(nullptr, pChosen);
  // Compares identifiers, because a matching name alone would not prove that the row leads to the
  // same folder.
  EXPECT_TRUE(pChosen->entryID.Equals(home));
}

TEST_F(FolderDialogTest, SelectAfterTheTreeChangedUnderItFindsTheFolderAgain) {
  CEntryID sent = SmsFolderID(PR_IPM_SENTMAIL_ENTRYID);
  OpenDialog(FOLDER_DIALOG_MOVE);
  TapRow(2);  // "Sent Items"
  // The list rebuilds the shared tree with a new folder in front, before telling the dialog.
  AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Aaa");
  CInboxContext& context = GetInboxContext();
  ClearFolderTree(&context.folderTree);
  ::AddFolder(&context.folderTree, 1, reinterpret_cast<const BYTE*>("x"), L"Aaa");
  // Same order as kStandardRows, which supplies the names below. The real identifiers are needed
  // because the dialog must recognise "Sent Items" by its own. "Aaa" can do with a made-up one.
  CEntryID ids[5] = {SmsFolderID(PR_STORE_INBOX_ENTRYID), SmsFolderID(PR_IPM_OUTBOX_ENTRYID), sent,
                     SmsFolderID(PR_IPM_WASTEBASKET_ENTRYID), SmsFolderID(PR_IPM_DRAFTS_ENTRYID)};
  for (int i = 0; i < 5; ++i)
    ::AddFolder(&context.folderTree, ids[i].Size(), ids[i].Bytes(), kStandardRows[i]);
  // The dialog has not been sent UM_FOLDERS_CHANGED, so the row it remembers is out of date when
  // the command arrives.
  Command(IDM_FOLDER_SELECT);
  std::vector<PostedMessage> chosen = m_owner->Received(UM_FOLDER_CHOSEN);
  ASSERT_EQ(1u, chosen.size());
  // "Sent Items" was row 2 and is now row 3 behind "Aaa". Posting the remembered 2 would have
  // moved the message to "Outbox".
  EXPECT_EQ(3u, chosen[0].wParam);
}

// ---- Menu ---------------------------------------------------------------------------------------

struct MenuCase {
  const char* name;
  const wchar_t* szFocused;  // null: nothing focused
  // Whether the focused folder may be renamed and deleted. Both items are expected in the same
  // state.
  bool bChangeable;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderDialogMenuTest : public FolderDialogTest,
                             public ::testing::WithParamInterface<MenuCase> {};

TEST_P(FolderDialogMenuTest, RenameAndDeleteAreGrayedForSpecialFoldersAndNoFocus) {
  const MenuCase& c = GetParam();
  AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  // With "Work" there are six rows, 0 to 5, so row 9 stands for a press that meets no folder.
  TapRow(c.szFocused != nullptr ? RowOf(c.szFocused) : 9);
  HMENU hBar = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_FOLDER_MANAGE_BAR));
  HMENU hPopup = GetSubMenu(hBar, 1);
  ASSERT_NE(nullptr, hPopup);
  // "New" is grayed beforehand, so finding it enabled afterwards proves that the dialog set it and
  // did not merely leave it alone.
  EnableMenuItem(hPopup, IDM_FOLDER_NEW, MF_BYCOMMAND | MF_GRAYED);
  SendMessageW(Dialog(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), 0);
  // Other state bits may be set as well, so the checks mask with MF_GRAYED and compare against 0
  // or that one bit.
  const UINT uExpected = c.bChangeable ? 0u : static_cast<UINT>(MF_GRAYED);
  EXPECT_EQ(uExpected, GetMenuState(hPopup, IDM_FOLDER_RENAME, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(uExpected, GetMenuState(hPopup, IDM_FOLDER_DELETE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(0u, GetMenuState(hPopup, IDM_FOLDER_NEW, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(hBar);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderDialogMenuTest,
    ::testing::Values(MenuCase{"Inbox", L"Inbox", false}, MenuCase{"Outbox", L"Outbox", false},
                      MenuCase{"SentItems", L"Sent Items", false},
                      MenuCase{"DeletedItems", L"Deleted Items", false},
                      MenuCase{"Drafts", L"Drafts", false}, MenuCase{"UserFolder", L"Work", true},
                      MenuCase{"NothingFocused", nullptr, false}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST_F(FolderDialogTest, TheMenuSoftKeyOpensThePopupWithItsItemsSet) {
  AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(RowOf(L"Outbox"));
  UINT uRename = 0, uDelete = 0, uNew = 0;
  {
    CUserScript script(Screen());
    // The press below opens a menu that waits for input, so its items are read from a step run
    // while it is open. Escape then closes it without choosing a command.
    script.Then([&] {
      HMENU hMenu = PlatformActivePopupMenu();
      uRename = GetMenuState(hMenu, IDM_FOLDER_RENAME, MF_BYCOMMAND);
      uDelete = GetMenuState(hMenu, IDM_FOLDER_DELETE, MF_BYCOMMAND);
      uNew = GetMenuState(hMenu, IDM_FOLDER_NEW, MF_BYCOMMAND);
      Screen().InjectKey(VK_ESCAPE);
    });
    ASSERT_TRUE(PlatformPressSoftKey(1));
    Screen().PumpUntilIdle();
    // Had the step never run, the three states would still be 0 and the check on "New" would pass
    // for nothing.
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), uRename & MF_GRAYED);
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), uDelete & MF_GRAYED);
  EXPECT_EQ(0u, uNew & MF_GRAYED);
  EXPECT_NE(nullptr, Object().GetHwnd());
}

// ---- The tree following the store ------------------------------------------------------------

TEST_F(FolderDialogTest, FoldersChangedReloadsAndKeepsTheFocusedFolder) {
  CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, 20);
  TapRow(RowOf(L"Drafts"));
  const int nBefore = Object().Selection();
  // Another folder appears in front of the focused one.
  AddFolder(PR_STORE_INBOX_ENTRYID, L"Aaa");
  // Posted, not sent, so the reload happens while the queue is pumped, just after.
  PostMessageW(Dialog(), UM_FOLDERS_CHANGED, 0, 0);
  Screen().PumpUntilIdle();
  EXPECT_EQ(L"  Aaa", Rows()[2]);  // the Inbox stays open
  // "Aaa" goes in at row 2, behind "Work", and pushes "Drafts" from row 5 to 6. The focus has to
  // follow the folder and not stay on the row number.
  EXPECT_EQ(nBefore + 1, Object().Selection());
  EXPECT_EQ(RowOf(L"Drafts"), Object().Selection());
}

TEST_F(FolderDialogTest, AFocusedFolderThatWentFocusesNothingAndCommandsActOnNothing) {
  CEntryID work = AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Work");
  OpenDialog(FOLDER_DIALOG_MOVE);
  TapRow(RowOf(L"Work"));
  // Deleted by someone else.
  IMAPIFolder* pRoot = nullptr;
  {
    IMsgStore* pStore = OpenStoreNamed(L"SMS");
    ULONG ulType = 0;
    IUnknown* pUnknown = nullptr;
    // An empty identifier opens the store's root folder, and MAPI_MODIFY asks for the write access
    // that deleting needs.
    ASSERT_EQ(S_OK, pStore->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &ulType, &pUnknown));
    pRoot = static_cast<IMAPIFolder*>(pUnknown);
    pStore->Release();
  }
  ASSERT_EQ(S_OK, pRoot->DeleteFolder(work.Size(),
                                      reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(work.Bytes())),
                                      0, nullptr, DEL_FOLDERS | DEL_MESSAGES));
  pRoot->Release();
  PostMessageW(Dialog(), UM_FOLDERS_CHANGED, 0, 0);
  Screen().PumpUntilIdle();
  EXPECT_EQ(kStandardRows, Rows());
  EXPECT_EQ(-1, Object().Selection());
  // With the focus at -1 the command must not fall back to some row: nothing is posted.
  Command(IDM_FOLDER_SELECT);
  EXPECT_TRUE(m_owner->Received(UM_FOLDER_CHOSEN).empty());
}

TEST_F(FolderDialogTest, TheDropdownsCurrentRowFollowsTheCurrentFolder) {
  CEntryID work = AddFolder(PR_IPM_SUBTREE_ENTRYID, L"Work");
  CInboxContext& context = GetInboxContext();
  context.SetFolderEntryID(work.Size(), work.Bytes());
  // Deliberately a wrong row. Opening the dialog reloads the tree and must set the index again
  // from the folder's identifier.
  context.nFolderIndex = 0;
  OpenDialog(FOLDER_DIALOG_MANAGE);
  EXPECT_EQ(RowOf(L"Work"), context.nFolderIndex);
}

}  // namespace

namespace {

TEST_F(FolderDialogTest, UpAndDownMoveTheFocusAndEnterOnlyShowsThePress) {
  OpenDialog(FOLDER_DIALOG_MOVE);
  ASSERT_EQ(0, Object().Selection());
  Screen().Key(VK_DOWN);
  Screen().Key(VK_DOWN);
  EXPECT_EQ(2, Object().Selection());
  Screen().Key(VK_UP);
  Screen().Key(VK_UP);
  // The three steps up go from 2 to 1, to 0 and then round to 4, "Drafts".
  Screen().Key(VK_UP);  // wraps to the last row
  Screen().Advance(300);
  EXPECT_EQ(4, Object().Selection());
  // Enter gives the focused row its pressed look while held, but neither closes the dialog nor
  // posts a choice.
  Screen().KeyDown(VK_RETURN);
  EXPECT_TRUE(Object().Scroller().keyHeld);
  Screen().KeyUp(VK_RETURN);
  EXPECT_FALSE(Object().Scroller().keyHeld);
  EXPECT_NE(nullptr, Object().GetHwnd());
  EXPECT_TRUE(m_owner->Received(UM_FOLDER_CHOSEN).empty());
  // The soft key chooses the row the keys focused.
  ASSERT_TRUE(PlatformPressSoftKey(0));
  Screen().PumpUntilIdle();
  std::vector<PostedMessage> chosen = m_owner->Received(UM_FOLDER_CHOSEN);
  ASSERT_EQ(1u, chosen.size());
  EXPECT_EQ(4u, chosen[0].wParam);
}

TEST_F(FolderDialogTest, RotationWhileTheNameQuestionIsOpen) {
  const CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  RECT rcQuestion = {};
  RECT rcWork = {};
  // The steps run while the name question waits: type the name, rotate, measure, confirm. The
  // rectangles are taken inside a step because the question's window is gone once Enter is
  // handled.
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(L"Trip"),
                                    [this] {
                                      InputEvent e;
                                      e.kind = InputEvent::Rotate;
                                      Screen().Backend()->Inject(e);
                                    },
                                    [&] {
                                      GetWindowRect(GetActiveWindow(), &rcQuestion);
                                      rcWork = PlatformWorkArea();
                                    },
                                    PressKey(VK_RETURN)});
  EXPECT_TRUE(EqualRect(&rcWork, &rcQuestion));
  // Guards the comparison above: two equal portrait rectangles would match too, and a right edge
  // of 400 shows that the screen had turned before they were measured.
  EXPECT_EQ(400, rcWork.right);
  EXPECT_EQ(std::vector<std::wstring>{L"Trip"}, ChildNames(inbox));
  EXPECT_TRUE(Object().IsLandscape());
  EXPECT_EQ(47, Object().RowHeight());
  RECT rcDialog = WindowRectOf(Dialog());
  EXPECT_TRUE(EqualRect(&rcWork, &rcDialog));
  // The new folder is made in the focused Inbox, which is opened to show it.
  EXPECT_EQ(L"  Trip", Rows()[1]);
}

}  // namespace

namespace {

// ---- Painting -----------------------------------------------------------------------------------

TEST_F(FolderDialogTest, TheFocusedRowShowsThePressedLookOnlyWhileHeld) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  POINT pt = RowPoint(2);
  // x 5 is left of the expander and the text, so the pixel is the row's background. Row 2 is used
  // because row 0 has the focus from the start and would not look plain.
  const COLORREF crPlain = Screen().Pixel(5, pt.y);
  Screen().PenDown(pt.x, pt.y);
  const COLORREF crPressed = Screen().Pixel(5, pt.y);
  Screen().PenUp(pt.x, pt.y);
  const COLORREF crFocused = Screen().Pixel(5, pt.y);
  EXPECT_EQ(RGB(255, 255, 255), crPlain);
  EXPECT_NE(crPlain, crPressed);
  EXPECT_NE(crPlain, crFocused);
  // Together with the two checks above, this makes plain, pressed and focused three different
  // colours.
  EXPECT_NE(crPressed, crFocused);
}

struct ScrollBarCase {
  const char* name;
  int nWidth, nHeight;
  int nFolders;  // added to the five standard ones
  // Four pixels from the right edge in each case, 236 of 240 and 396 of 400.
  int xTrack;    // client x inside the track
  bool bBar;
};

void PrintTo(const ScrollBarCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderDialogScrollBarTest : public FolderDialogTest,
                                  public ::testing::WithParamInterface<ScrollBarCase> {};

TEST_P(FolderDialogScrollBarTest, DrawnOnlyAboveTheRowLimit) {
  const ScrollBarCase& c = GetParam();
  UseScreen(c.nWidth, c.nHeight);
  for (int i = 0; i < c.nFolders; ++i)
    AddFolder(PR_STORE_INBOX_ENTRYID, L"Folder " + std::to_wstring(i));
  OpenDialog(FOLDER_DIALOG_MOVE);
  TapRow(0, 20);  // the folders show under the Inbox
  Screen().PumpUntilIdle();
  // Below the header, in a row's white part away from its text.
  const RECT& rcList = Object().ListRect();
  // On the tall portrait screen the middle is y 200, and the strip of 20 pixels either way (180 to
  // 220) stays inside row 2, which spans 171 to 230. In landscape 96 to 136 stays inside row 1, 94
  // to 141. So no row border or focused row is taken for the bar.
  POINT pt = {c.xTrack, (rcList.top + rcList.bottom) / 2};
  ClientToScreen(Dialog(), &pt);
  bool bDrawn = false;
  for (int dy = -20; dy <= 20; ++dy)
    bDrawn = bDrawn || Screen().Pixel(pt.x, pt.y + dy) != RGB(255, 255, 255);
  EXPECT_EQ(c.bBar, bDrawn);
}

// The limit is a number of rows, not a matter of fitting: six portrait rows take 354 pixels of a
// 295-pixel list and still show no bar, seven do. In landscape six rows are already enough.
INSTANTIATE_TEST_SUITE_P(
    Limits, FolderDialogScrollBarTest,
    ::testing::Values(ScrollBarCase{"PortraitSixRows", 240, 400, 1, 236, false},
                      ScrollBarCase{"PortraitSevenRows", 240, 400, 2, 236, true},
                      ScrollBarCase{"LandscapeSixRows", 400, 240, 1, 396, true}),
    [](const ::testing::TestParamInfo<ScrollBarCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
