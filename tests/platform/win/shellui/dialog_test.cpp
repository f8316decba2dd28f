/*
 * Opens modal dialogs from in-memory templates on a headless screen and checks focus movement,
 * field texts, return values and background painting. DialogBoxIndirectParamW returns only when
 * the dialog has ended, so a test that needs input queues it in a CUserScript first and then opens
 * the dialog. ComposeProc copies the field texts into a Texts structure owned by the test, whose
 * address travels in the dialog's lParam, and the expectations read it after the call.
 */
#include "platform/win/shellui/dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/testing.h"
#include "tests/support/shellui_test_util.h"

namespace {

const int kTo = 10;
const int kSubject = 11;
const int kBody = 12;

// A compose form: two single-line fields and a multi-line body.
const DialogControlTemplate kComposeControls[] = {
    {L"STATIC", L"To:", SS_LEFT, 2, 2, 30, 10, IDC_STATIC},
    {L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 34, 2, 120, 12, kTo},
    {L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 34, 16, 120, 12, kSubject},
    {L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_MULTILINE, 2, 30, 152, 60, kBody},
};
// The trailing 4 is the number of entries in kComposeControls and must change with it. The steps
// in the scripts find the window by the caption given here.
const DialogTemplate kCompose = {WS_POPUP, 0, 0, 156, 100, L"Compose", kComposeControls, 4};

// Has to outlive the dialog call. ComposeProc fills the three strings when the dialog closes,
// while the script sets nFocusAtStart.
struct Texts {
  std::wstring to, subject, body;
  int nFocusAtStart = 0;
};

// Belongs to no control of the form, so typing or pressing Enter cannot trigger it; a test posts
// it to open a message box from inside the dialog.
const int kAskCommand = 1234;

INT_PTR ComposeProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kAskCommand) {
    MessageBoxW(hDlg, L"Send now?", L"Question", MB_YESNO);
    return TRUE;
  }
  if (msg == WM_INITDIALOG) {
    // Only WM_INITDIALOG carries the Texts address in lParam, so it is stored with the window for
    // the closing branch below.
    SetWindowLongPtrW(hDlg, DWL_USER, lParam);
    return TRUE;  // the first field takes the focus
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // Both IDOK and IDCANCEL collect the texts, so only the dialog's return value tells them
    // apart. The fields are read before EndDialog, while the controls still exist; each text is
    // cut at 63 characters plus the terminator.
    auto* texts = reinterpret_cast<Texts*>(GetWindowLongPtrW(hDlg, DWL_USER));
    WCHAR buffer[64];
    GetDlgItemTextW(hDlg, kTo, buffer, 64);
    texts->to = buffer;
    GetDlgItemTextW(hDlg, kSubject, buffer, 64);
    texts->subject = buffer;
    GetDlgItemTextW(hDlg, kBody, buffer, 64);
    texts->body = buffer;
    EndDialog(hDlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWakingIdleHook(screen);
    owner = std::make_unique<CRecordingWindow>(nullptr, L"Inbox");
    screen.PumpUntilIdle();
  }
  // Declared before owner: members are destroyed in reverse order, so the owner window goes while
  // the screen still exists.
  HeadlessScreen screen;
  std::unique_ptr<CRecordingWindow> owner;
};

// Traced: "a" goes into To, Tab leads to Subject for "b", Down to the body for "c", a new line and
// "d". Up moves from behind "d" to behind "c", so the next key makes "cx\r\nd". The pen returns to
// To, where "e" makes "ae", and Enter in that single-line field ends the dialog with IDOK.
TEST_F(DialogTest, TabAndArrowsMoveBetweenFieldsAndThePenFocusesOne) {
  Texts texts;
  CUserScript script(screen);
  script.Then([&] { texts.nFocusAtStart = GetDlgCtrlID(GetFocus()); });
  script.Press('A');
  script.Press(VK_TAB);
  script.Press('B');
  script.Press(VK_DOWN);  // into the body
  script.Press('C');
  script.Press(VK_RETURN);  // a new line there, not the end of the dialog
  script.Press('D');
  script.Press(VK_UP);  // stays in the body: the caret goes up a line, after "c"
  script.Press('X');
  // The rectangle is looked up inside the step because the dialog does not exist until the call
  // below. A tap 4 pixels inside the right edge lands behind the short text, so the caret goes to
  // its end.
  script.Then([&] {
    RECT rc;
    GetWindowRect(GetDlgItem(FindWindowW(nullptr, L"Compose"), kTo), &rc);
    screen.InjectPen(InputEvent::PenDown, rc.right - 4, (rc.top + rc.bottom) / 2);
    screen.InjectPen(InputEvent::PenUp, rc.right - 4, (rc.top + rc.bottom) / 2);
  });
  script.Press('E');
  script.Press(VK_RETURN);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kCompose, owner->hwnd(), ComposeProc,
                                    reinterpret_cast<LPARAM>(&texts)),
            IDOK);
  EXPECT_EQ(script.EscapesPressed(), 0);
  EXPECT_EQ(texts.nFocusAtStart, kTo);
  EXPECT_EQ(texts.to, L"ae");
  EXPECT_EQ(texts.subject, L"b");
  EXPECT_EQ(texts.body, L"cx\r\nd");
}

TEST_F(DialogTest, TheFieldKeepsTheFocusAcrossAMessageBox) {
  Texts texts;
  CUserScript script(screen);
  script.Press('A');
  script.Then([&] {
    // Posted rather than sent: a sent message would open the box inside this step, which could not
    // return until the box was answered, and the answer comes from the next step.
    PostMessageW(FindWindowW(nullptr, L"Compose"), WM_COMMAND, MAKEWPARAM(kAskCommand, 0), 0);
  });
  bool bAsked = false;
  script.Then([&] {
    bAsked = FindWindowW(nullptr, L"Question") != nullptr;
    screen.InjectKey(VK_RETURN);
  });
  // Gives "ab" only if To has the focus again with the caret behind "a"; a field that selected its
  // text on return would end up with "b" alone.
  script.Press('B');
  script.Press(VK_RETURN);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kCompose, owner->hwnd(), ComposeProc,
                                    reinterpret_cast<LPARAM>(&texts)),
            IDOK);
  EXPECT_TRUE(bAsked);
  EXPECT_EQ(texts.to, L"ab");
}

TEST_F(DialogTest, EndedDuringInitialisationAndMissingTemplates) {
  // Captures nothing, so it converts to a plain dialog procedure. It ends the dialog while it is
  // still being set up, so no script is needed to close it.
  auto endAtOnce = [](HWND hDlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) EndDialog(hDlg, 42);
    return msg == WM_INITDIALOG;
  };
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kCompose, owner->hwnd(), endAtOnce, 0), 42);
  EXPECT_EQ(FindWindowW(nullptr, L"Compose"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner->hwnd()));
  // This test registers no template 77 under that handle, so creation fails with -1, which cannot
  // be mistaken for the 42 of endAtOnce.
  EXPECT_EQ(DialogBoxParamW(reinterpret_cast<HINSTANCE>(0x5400), MAKEINTRESOURCEW(77),
                            owner->hwnd(), endAtOnce, 0),
            -1);
  EXPECT_FALSE(EndDialog(owner->hwnd(), 1)) << "not a dialog";
}

TEST_F(DialogTest, WhatADialogDoesNotPaintIsWhite) {
  // Without controls no child can take the focus, so Escape has to reach the dialog itself and
  // still arrive as IDCANCEL.
  static const DialogTemplate kPlain = {WS_POPUP, 0, 0, 150, 150, L"Plain", nullptr, 0};
  auto paintCorner = [](HWND hDlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(hDlg, IDCANCEL);
    // Messages other than these are declined, background erasing included, so the white outside
    // the painted square comes from the default handling.
    if (msg != WM_PAINT) return msg == WM_INITDIALOG || msg == WM_COMMAND;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hDlg, &ps);
    RECT rc = {0, 0, 10, 10};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
    EndPaint(hDlg, &ps);
    return TRUE;
  };
  COLORREF corner = 0;
  COLORREF middle = 0;
  CUserScript script(screen);
  // (5, 5) lies inside the 10 by 10 red square and (100, 100) outside it. Both are sampled before
  // the queued Escape, since the window is gone afterwards.
  script.Then([&] {
    RECT rc;
    GetWindowRect(FindWindowW(nullptr, L"Plain"), &rc);
    corner = screen.Pixel(rc.left + 5, rc.top + 5);
    middle = screen.Pixel(rc.left + 100, rc.top + 100);
  });
  script.Press(VK_ESCAPE);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kPlain, owner->hwnd(), paintCorner, 0), IDCANCEL)
      << "Escape on a dialog without controls";
  EXPECT_EQ(corner, RGB(255, 0, 0));
  EXPECT_EQ(middle, RGB(255, 255, 255));
}

}  // namespace
