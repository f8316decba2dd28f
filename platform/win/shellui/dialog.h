// Dialogs of the phone platform: dialog templates (a resource layout), modal and modeless
// dialogs with a dialog procedure, the controls named in templates ("STATIC", "EDIT",
// "BUTTON"), and the shell's full-screen initialisation with the taskbar's Done/OK button.
#pragma once

#include "platform/win/win.h"

typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog results and the standard command identifiers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDC_STATIC (-1)

// Dialog styles.
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L

// Static control styles.
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_LEFTNOWORDWRAP 0x000CL  // one line, not wrapped
#define SS_TYPEMASK 0x001FL
#define SS_NOPREFIX 0x0080L
#define SS_ENDELLIPSIS 0x4000L  // a text too wide ends in an ellipsis

// Button styles and notifications.
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BN_CLICKED 0

// The dialog class; FindWindowW(DIALOG_CLASS_NAME, title) finds a dialog by its title.
#define DIALOG_CLASS_NAME L"Dialog"

// ---- Dialog templates ------------------------------------------------------------------
// The layout that RegisterResource(hInstance, ResourceType::Dialog, id, &dialog) takes.
// Positions and sizes are in dialog units: one horizontal unit is DIALOG_BASE_UNIT_X / 4
// pixels, one vertical unit DIALOG_BASE_UNIT_Y / 8 pixels (Tahoma 8 points at 96 dpi).
#define DIALOG_BASE_UNIT_X 6
#define DIALOG_BASE_UNIT_Y 12

struct DialogControlTemplate {
  LPCWSTR pszClass;  // L"STATIC", L"EDIT", L"BUTTON" or a registered window class
  LPCWSTR pszText;
  DWORD dwStyle;  // WS_CHILD and WS_VISIBLE are implied
  short x, y, cx, cy;
  int nId;
};

struct DialogTemplate {
  DWORD dwStyle;
  short x, y, cx, cy;
  LPCWSTR pszTitle;
  const DialogControlTemplate* pControls;
  int cControls;
};

// ---- Dialogs ---------------------------------------------------------------------------
// Runs the dialog modally: the owner is disabled, WM_INITDIALOG (wParam the control to
// focus, lParam `param`) is sent, and the call returns EndDialog's result; -1 when the
// template does not exist. The dialog procedure answers TRUE for a message it handled
// (results of WM_INITDIALOG: TRUE to let the system focus the first control that takes
// focus) and may set DWL_MSGRESULT for the message's result.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, const DialogTemplate* dialog, HWND owner,
                                DLGPROC proc, LPARAM param);
inline INT_PTR DialogBoxW(HINSTANCE hInstance, LPCWSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParamW(hInstance, templateName, owner, proc, 0);
}
// A modeless dialog: created hidden unless its template has WS_VISIBLE; EndDialog destroys
// it.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const DialogTemplate* dialog, HWND owner,
                                DLGPROC proc, LPARAM param);
inline HWND CreateDialogW(HINSTANCE hInstance, LPCWSTR templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParamW(hInstance, templateName, owner, proc, 0);
}
// Ends a modal dialog with `result` once its handler returns, or destroys a modeless one.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// Handles a message of a modeless dialog in a message loop; TRUE when it did (the loop then
// skips TranslateMessage and DispatchMessage).
BOOL IsDialogMessageW(HWND dialog, MSG* msg);

// ---- Full-screen dialogs -----------------------------------------------------------------
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

// SHIDIF_SIZEDLG / SHIDIF_SIZEDLGFULLSCREEN size the dialog to the work area (the whole
// screen below the taskbar with SHIDIF_FULLSCREENNOMENUBAR); SHIDIF_DONEBUTTON shows the
// taskbar's Done button for it, which sends WM_COMMAND IDOK to the dialog.
BOOL SHInitDialog(SHINITDLGINFO* info);

// ---- Windows of a dialog ---------------------------------------------------------------
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
// Calls proc for every descendant of parent (children before their own children) until it
// answers FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// The instance a window was made for: a dialog's template instance, else its class's; the
// instance of its nearest ancestor that has one.
HINSTANCE PlatformWindowInstance(HWND hwnd);
