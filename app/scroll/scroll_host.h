// What a list tells the scroll engine about itself. The four scrolling lists (folder dropdown,
// account dropdown, folder dialog, message list) share every rule of the engine and differ only
// in the values of a ScrollHostParams and in their IScrollHost callbacks.
#pragma once

#include "platform/sys/types.h"

// When a drag moves the list and a release glides and settles.
enum ScrollRule {
  SCROLL_ALWAYS,
  SCROLL_WHEN_ROWS_OVERFLOW,  // only when rowCount exceeds the orientation's row limit
  SCROLL_WHEN_ENABLED,        // when the host has switched scrolling on
};

// Which row a press selects. Offsets are truncated to integers first, divisions truncate
// toward zero.
enum PressRowRule {
  PRESS_ROW_FROM_TOP,         // (y - offset) / rowHeight
  PRESS_ROW_CLAMPED_TO_LAST,  // the same, lowered to the last row
  PRESS_ROW_BELOW_LIST_TOP,   // (y - offset - listTop) / rowHeight; -1 above or past the rows
  PRESS_ROW_AT_RELEASE,       // -1 while the pen is down; the row under the pen at release
};

// What a tap does.
enum TapRule {
  TAP_ACTIVATES_ON_RELEASE,
  TAP_FOCUSES_AT_PRESS,  // the press focuses the row; the release activates nothing
};

// How many rows the list area counts as showing.
enum VisibleRowsRule {
  VISIBLE_ROWS_ROW_LIMIT,               // the orientation's row limit
  VISIBLE_ROWS_ROW_LIMIT_AT_MOST_ROWS,  // the same, lowered to rowCount
  VISIBLE_ROWS_VIEW_OVER_ROW_HEIGHT,    // viewHeight / rowHeight
};

// When the rows count as fitting in the list area (Settle and CheckOvershoot then ease back to
// 0 instead of to bottomLimit). A list whose rows' total height is within the list area fits
// under every rule, so short lists never settle away from the top.
enum FitRule {
  FIT_ROWS_AT_MOST_VISIBLE,  // rowCount <= visibleRows
  FIT_ROWS_BELOW_VISIBLE,    // rowCount < visibleRows
  FIT_ONLY_WHEN_ROWS_FIT,    // only by the total height
};

struct ScrollHostParams {
  UINT uTimerPeriodMs;       // period of every animation timer
  BOOL bClampWhileDragging;  // a drag cannot pull the rows below the top
  ScrollRule scrollRule;
  int nTapDistance;  // vertical travel from the press that still counts as a tap
  PressRowRule pressRowRule;
  TapRule tapRule;
  BOOL bEnterActivates;  // Enter released activates the selection
  VisibleRowsRule visibleRowsRule;
  FitRule fitRule;
  int nRowLimitPortrait;  // the row limit of SCROLL_WHEN_ROWS_OVERFLOW and VISIBLE_ROWS_ROW_LIMIT*
  int nRowLimitLandscape;
};

const ScrollHostParams& FolderDropdownScrollParams();
const ScrollHostParams& AccountDropdownScrollParams();
const ScrollHostParams& FolderDialogScrollParams();
const ScrollHostParams& MessageListScrollParams();

// The engine's calls back into its list. All on the UI thread.
class IScrollHost {
 public:
  // A tap or Enter confirmed a row; the engine passes only rows 0..rowCount - 1.
  virtual void ActivateRow(int nRow) = 0;
  // Invalidate the list area without erasing.
  virtual void Repaint() = 0;
  // Tree lists: the press at x on row nRow may hit the row's expander. Answers TRUE when it
  // toggled a node; the host has then given the engine the new row count.
  virtual BOOL PressExpander(int nRow, int x) { return FALSE; }

 protected:
  ~IScrollHost() = default;
};
