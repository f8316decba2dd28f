// The title line that a full-screen dialog draws at the top of its client area.
#pragma once

#include "platform/gdi/gdi.h"

// (screen dots per inch x 24 + 48) / 96; the screen value is read once per process.
int TitleHeight();
// The same for a given dots per inch.
int TitleHeightAt(int nDpi);
// White strip of height nHeight across the DC with the title in bold highlight colour and a
// black line under it (two pixels thick from 144 dots per inch on).
void DrawDialogTitle(HDC hdc, LPCWSTR szTitle, int nHeight);
// Reads the screen's dots per inch again on next use (after the screen changed; tests).
void ForgetScreenDpi();
