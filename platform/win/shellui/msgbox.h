// Message boxes of the phone platform: a full-screen modal window titled by its caption
// (findable with FindWindowW(NULL, caption), endable with EndDialog(hwnd, answer)), showing
// the text, an optional icon and its answer keys in the soft-key bar.
#pragma once

#include "platform/win/shellui/dialog.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L

// Runs until answered; the answer is IDOK, IDCANCEL, IDYES or IDNO (0 when the box could not
// be shown). Yes/No boxes have "Yes" on the left soft key and "No" on the right; OK boxes
// show "OK" on the left. Enter answers the left key, Escape the right one (IDCANCEL for
// an OK box).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
