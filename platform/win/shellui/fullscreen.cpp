// SHInitDialog: full-screen dialogs with the taskbar's OK button.
#include "platform/win/screen.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/dialog_internal.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/taskbar.h"

namespace {

// Reads the present owner before replacing it. If the dialog already has the button, the earlier
// record stays; otherwise a second call would store the dialog as its own predecessor.
void TakeDoneButton(HWND hDlg) {
  HWND hwndOwner = nullptr;
  int nKind = PlatformGetTaskbarDoneButton(&hwndOwner);
  DialogState* state = FindDialogState(hDlg);
  if (state != nullptr && hwndOwner != hDlg) {
    state->hwndPreviousDoneOwner = hwndOwner;
    state->nPreviousDoneKind = nKind;
  }
  PlatformSetTaskbarDoneButton(hDlg, TASKBAR_BUTTON_OK);
}

}  // namespace

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (info == nullptr || info->hDlg == nullptr || !IsWindow(info->hDlg)) return FALSE;
  // Without SHIDIM_FLAGS the flags are not read and the call succeeds with nothing done.
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  DWORD dwFlags = info->dwFlags;
  if (dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
    RECT rc = PlatformWorkArea();
    // Stretches the work area down to the bottom edge of the screen; the other two sizing flags
    // keep to the work area.
    if (dwFlags & SHIDIF_FULLSCREENNOMENUBAR) rc.bottom = PlatformScreenRect().bottom;
    MoveWindow(info->hDlg, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  }
  if (dwFlags & SHIDIF_DONEBUTTON) TakeDoneButton(info->hDlg);
  if (dwFlags & SHIDIF_EMPTYMENU) {
    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = info->hDlg;
    bar.dwFlags = SHCMBF_EMPTYBAR;
    SHCreateMenuBar(&bar);
  }
  return TRUE;
}
