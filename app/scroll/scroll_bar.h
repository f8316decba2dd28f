// Where a list's scroll-bar thumb lies. The track's height H and travel base B, the thumb's
// left and right edges, the row limit N and the ratio row height h are fixed numbers per list
// and layout, independent of the row height the list actually uses.
#pragma once

#include "platform/sys/types.h"

struct ScrollBarMetrics {
  int nRowLimit;     // N: a list of at most N rows draws no bar
  RECT rcTrack;      // client coordinates of the list's window
  int nTrackHeight;  // H
  int nTravelBase;   // B
  int nThumbLeft;
  int nThumbRight;
  int nRatioRowHeight;  // h
};

// Lists of more rows than this get the shortest thumb.
#define SCROLL_BAR_MANY_ROWS 135
#define SCROLL_BAR_SHORT_THUMB 10

// Dropdowns. nRight is the landscape track's right edge: 166 in the folder dropdown, the right
// edge of the client area in the account dropdown.
// On a 240 x 320 screen (layout 0) the portrait dropdown is cut short by its owner: its track
// is the window's height nViewHeight and its row limit the rows that show whole there.
ScrollBarMetrics DropdownScrollBarMetrics(BOOL bLandscape, int nRight, int nLayout = 1,
                                          int nViewHeight = 0);
// The folder dialog; nRight is the list's right edge (the landscape bar ends there).
ScrollBarMetrics FolderDialogScrollBarMetrics(BOOL bLandscape, int nRight = 400);

// Thumb length: (H / rowCount) * N, or the short thumb for very long lists.
int ScrollThumbLength(const ScrollBarMetrics& metrics, int nRowCount);
// Answers FALSE (no bar) for lists of at most N rows; otherwise the thumb's rectangle. Pulled
// past the top the thumb shortens; past the end it moves on below the track.
BOOL ScrollThumbRect(const ScrollBarMetrics& metrics, int nRowCount, float fOffset, RECT* prcThumb);
