/*
 * Supplies one constant parameter set per scrolling list, so that the lists differ in data rather
 * than in engine code. Each function builds its set on the first call and hands out the same
 * object by reference from then on.
 */
#include "app/scroll/scroll_host.h"

// Timer period, clamp, scroll rule, tap distance, press row, tap, Enter, visible rows, fit,
// row limits.
const ScrollHostParams& FolderDropdownScrollParams() {
  // The initialisers are positional and must keep the field order of ScrollHostParams; swapping
  // the two row limits, for one, would still compile. Fit goes by count here: five portrait rows
  // count as fitting even if they are taller than the list area.
  static const ScrollHostParams params = {10,
                                          TRUE,
                                          SCROLL_ALWAYS,
                                          15,
                                          PRESS_ROW_FROM_TOP,
                                          TAP_ACTIVATES_ON_RELEASE,
                                          TRUE,
                                          VISIBLE_ROWS_ROW_LIMIT,
                                          FIT_ROWS_AT_MOST_VISIBLE,
                                          5,
                                          4};
  return params;
}

const ScrollHostParams& AccountDropdownScrollParams() {
  // The limits 5 and 4 serve two rules: in portrait six rows scroll and five do not, and a list of
  // three rows counts three as visible. Fit ignores those counts and goes by total height.
  static const ScrollHostParams params = {10,
                                          TRUE,
                                          SCROLL_WHEN_ROWS_OVERFLOW,
                                          15,
                                          PRESS_ROW_CLAMPED_TO_LAST,
                                          TAP_ACTIVATES_ON_RELEASE,
                                          TRUE,
                                          VISIBLE_ROWS_ROW_LIMIT_AT_MOST_ROWS,
                                          FIT_ONLY_WHEN_ROWS_FIT,
                                          5,
                                          4};
  return params;
}

const ScrollHostParams& FolderDialogScrollParams() {
  // The row limits are 0 because neither the scroll rule nor the visible-rows rule chosen here
  // uses them.
  static const ScrollHostParams params = {10,
                                          FALSE,
                                          SCROLL_ALWAYS,
                                          15,
                                          PRESS_ROW_BELOW_LIST_TOP,
                                          TAP_FOCUSES_AT_PRESS,
                                          FALSE,
                                          VISIBLE_ROWS_VIEW_OVER_ROW_HEIGHT,
                                          FIT_ROWS_BELOW_VISIBLE,
                                          0,
                                          0};
  return params;
}

const ScrollHostParams& MessageListScrollParams() {
  // The tap distance is tighter than the 15 of the other lists: a vertical travel of 12 is still a
  // tap there but not here. The row limits are again unused.
  static const ScrollHostParams params = {1,
                                          FALSE,
                                          SCROLL_WHEN_ENABLED,
                                          10,
                                          PRESS_ROW_AT_RELEASE,
                                          TAP_ACTIVATES_ON_RELEASE,
                                          TRUE,
                                          VISIBLE_ROWS_VIEW_OVER_ROW_HEIGHT,
                                          FIT_ROWS_BELOW_VISIBLE,
                                          0,
                                          0};
  return params;
}
