// The edit control (window class L"EDIT"): single-line, or multi-line with ES_MULTILINE.
// Text comes from WM_CHAR (typed characters, Backspace), keys move the caret (Left, Right,
// Home, End; Up and Down between the wrapped lines of a multi-line control) and Delete
// removes the character after it; typing replaces the selection. The pen places the caret;
// dragging a multi-line control scrolls its text. WM_SETTEXT / WM_GETTEXT /
// WM_GETTEXTLENGTH read and write the text.
#pragma once

#include "platform/win/win.h"

#define EDIT_CLASS_NAME L"EDIT"

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0  // *wParam start, *lParam end (DWORD*); answers MAKELONG
#define EM_SETSEL 0x00B1  // start, end; (0, -1) selects all, (-1, ..) removes it
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2           // lParam the text
#define EM_GETFIRSTVISIBLELINE 0x00CE  // the wrapped line at the top
#define EM_LIMITTEXT 0x00C5            // wParam characters, 0 for no limit
#define EM_SETREADONLY 0x00CF
#define EM_SETLIMITTEXT EM_LIMITTEXT

// Notifications in WM_COMMAND's high word to the parent.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300

// Registers the class; the shell's dialogs call it, other users may.
void PlatformRegisterEditClass();
