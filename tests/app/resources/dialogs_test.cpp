/*
 * Runs the program's dialog templates on a headless screen, with small dialog procedures standing
 * in for the inbox's own. DialogBoxParamW does not return until the dialog ends, so a test first
 * queues its key presses and taps in a CUserScript and then opens the dialog. NameDialogProc finds
 * its NameDialogRun through the creation parameter and fills it with the typed text and the
 * rectangles. The test reads that record once the call has returned.
 */
#include "app/resources/dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "app/skin/shell/shell_helpers.h"
#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/taskbar.h"
#include "platform/win/testing.h"
#include "tests/support/shellui_test_util.h"

namespace {

// A fixed handle value under which the resources are registered and later looked up. Both sides
// must use the same one.
HINSTANCE TestInstance() {
  return reinterpret_cast<HINSTANCE>(0x5200);
}

const int kTitleHeight = 24;

// What the folder-name dialog does with dialog 100, recorded for the test.
struct NameDialogRun {
  std::wstring strInitial;
  // Filled on OK and on Cancel alike, so a test can see what the edit held in either case.
  std::wstring strResult;
  RECT rcDialog = {0, 0, 0, 0};
  RECT rcEditBefore = {0, 0, 0, 0};
  RECT rcEditAfter = {0, 0, 0, 0};
};

INT_PTR NameDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* run = reinterpret_cast<NameDialogRun*>(lParam);
      // The record arrives with WM_INITDIALOG alone. Keeping its address in the dialog's user slot
      // lets the later WM_COMMAND branch find it.
      SetWindowLongPtrW(hDlg, DWL_USER, lParam);
      SHMENUBARINFO bar = {};
      bar.cbSize = sizeof(bar);
      bar.hwndParent = hDlg;
      bar.dwFlags = SHCMBF_EMPTYBAR;
      SHCreateMenuBar(&bar);
      InitFullScreenDialog(hDlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN);
      HWND hEdit = GetDlgItem(hDlg, IDC_FOLDER_NAME_EDIT);
      SetWindowTextW(hEdit, run->strInitial.c_str());
      // Selects the whole text, so the first key typed replaces it.
      SendMessageW(hEdit, EM_SETSEL, 0, -1);
      SetFocus(hEdit);
      // Measured after the dialog went full screen and before the shift, so the difference to
      // rcEditAfter is the work of ShiftChildWindows alone.
      GetWindowRect(hEdit, &run->rcEditBefore);
      ShiftChildWindows(hDlg, kTitleHeight);
      GetWindowRect(hEdit, &run->rcEditAfter);
      GetWindowRect(hDlg, &run->rcDialog);
      // FALSE tells the dialog manager that the focus is already set; with TRUE it would choose a
      // control itself.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        auto* run = reinterpret_cast<NameDialogRun*>(GetWindowLongPtrW(hDlg, DWL_USER));
        WCHAR text[260] = {0};
        // The text must be read before EndDialog, while the edit still exists.
        GetDlgItemTextW(hDlg, IDC_FOLDER_NAME_EDIT, text, 260);
        run->strResult = text;
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

class DialogResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWakingIdleHook(screen);
    RegisterDialogResources(TestInstance());
    owner = std::make_unique<CRecordingWindow>(TestInstance(), L"Inbox");
    screen.PumpUntilIdle();
  }
  INT_PTR RunNameDialog(NameDialogRun* run) {
    return DialogBoxParamW(TestInstance(), MAKEINTRESOURCEW(IDD_FOLDER_NAME), owner->hwnd(),
                           NameDialogProc, reinterpret_cast<LPARAM>(run));
  }
  void TapDone(CUserScript& script) {
    script.Then([this] {
      // The rectangle is asked for when the step runs. At the time the step is queued the dialog
      // is not open yet.
      RECT rc = PlatformTaskbarButtonRect();
      int x = (rc.left + rc.right) / 2;
      int y = (rc.top + rc.bottom) / 2;
      screen.InjectPen(InputEvent::PenDown, x, y);
      screen.InjectPen(InputEvent::PenUp, x, y);
    });
  }
  HeadlessScreen screen;
  std::unique_ptr<CRecordingWindow> owner;
};

TEST_F(DialogResourcesTest, FolderNameEditTakesTypingSelectAllAndBackspace) {
  NameDialogRun run;
  run.strInitial = L"Old name";
  CUserScript script(screen);
  script.Press('W');  // replaces the whole selected text
  script.Press('O');
  script.Press('R');
  script.Press('K');
  script.Press('S');
  script.Press(VK_BACK);
  TapDone(script);
  EXPECT_EQ(RunNameDialog(&run), IDOK);
  EXPECT_EQ(script.EscapesPressed(), 0);
  EXPECT_EQ(run.strResult.size(), 4u);
  // W replaces "Old name", the next keys make it "works" and Backspace removes the s. Without
  // Shift the letters come out in lower case.
  EXPECT_EQ(run.strResult, L"work");

  RECT work = PlatformWorkArea();
  EXPECT_TRUE(EqualRect(&run.rcDialog, &work)) << "full screen";
  // The edit moves down by the 24 pixels of kTitleHeight, and the next check shows that its width
  // stays the same.
  EXPECT_EQ(run.rcEditAfter.top - run.rcEditBefore.top, kTitleHeight);
  EXPECT_EQ(run.rcEditAfter.right - run.rcEditAfter.left,
            run.rcEditBefore.right - run.rcEditBefore.left);
}

TEST_F(DialogResourcesTest, CancelKeepsTheTextAndBackspaceOnSelectionClearsIt) {
  NameDialogRun run;
  run.strInitial = L"Inbox";
  CUserScript script(screen);
  script.Press(VK_BACK);  // all of it is selected
  // Escape reaches the dialog procedure as IDCANCEL.
  script.Press(VK_ESCAPE);
  EXPECT_EQ(RunNameDialog(&run), IDCANCEL);
  EXPECT_EQ(run.strResult, L"");
}

TEST_F(DialogResourcesTest, FolderDialogIsModelessAndFoundByItsTitle) {
  HWND hDlg = CreateDialogParamW(
      TestInstance(), MAKEINTRESOURCEW(IDD_FOLDERS), owner->hwnd(),
      [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; }, 0);
  ASSERT_NE(hDlg, nullptr);
  ShowWindow(hDlg, SW_SHOW);
  screen.PumpUntilIdle();
  EXPECT_EQ(FindWindowW(nullptr, L"Manage Folders"), hDlg);
  // No message is pumped between this call and the IsWindow check, so the dialog has to be gone by
  // the time EndDialog returns.
  EXPECT_TRUE(EndDialog(hDlg, IDOK));
  EXPECT_FALSE(IsWindow(hDlg)) << "a modeless dialog goes when it ends";
  EXPECT_EQ(FindWindowW(nullptr, L"Manage Folders"), nullptr);
}

INT_PTR FoldersDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    InitFullScreenDialog(hDlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(hDlg, IDOK);
    return TRUE;
  }
  return FALSE;
}

// Stacks the modal name dialog on the modeless folder dialog. The first tap on Done must end the
// upper one alone. The button then belongs to hFolders, and a second tap on the same spot ends
// that dialog through FoldersDialogProc.
TEST_F(DialogResourcesTest, DoneButtonReturnsToTheDialogUnderneath) {
  HWND hFolders = CreateDialogParamW(TestInstance(), MAKEINTRESOURCEW(IDD_FOLDERS), owner->hwnd(),
                                     FoldersDialogProc, 0);
  ASSERT_NE(hFolders, nullptr);
  ShowWindow(hFolders, SW_SHOW);
  screen.PumpUntilIdle();
  NameDialogRun run;
  CUserScript script(screen);
  script.Press('A');
  TapDone(script);
  EXPECT_EQ(DialogBoxParamW(TestInstance(), MAKEINTRESOURCEW(IDD_FOLDER_NAME), hFolders,
                            NameDialogProc, reinterpret_cast<LPARAM>(&run)),
            IDOK);
  EXPECT_EQ(run.strResult, L"a");
  HWND hwndButtonOwner = nullptr;
  EXPECT_EQ(PlatformGetTaskbarDoneButton(&hwndButtonOwner), TASKBAR_BUTTON_OK);
  EXPECT_EQ(hwndButtonOwner, hFolders);
  RECT rc = PlatformTaskbarButtonRect();
  screen.Tap((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  EXPECT_FALSE(IsWindow(hFolders)) << "its own Done ended it";
}

}  // namespace
