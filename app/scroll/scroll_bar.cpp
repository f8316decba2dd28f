#include "app/scroll/scroll_bar.h"

ScrollBarMetrics DropdownScrollBarMetrics(BOOL bLandscape, int nRight, int nLayout,
                                          int nViewHeight) {
  if (bLandscape) return {4, {nRight - 7, 0, nRight, 144}, 144, 144, nRight - 5, nRight - 1, 36};
  ScrollBarMetrics metrics = {5, {162, 0, 169, 245}, 245, 245, 164, 168, 49};
  if (nLayout == 0 && nViewHeight > 0 && nViewHeight < metrics.nTrackHeight) {
    metrics.rcTrack.bottom = nViewHeight;
    metrics.nTrackHeight = nViewHeight;
    metrics.nTravelBase = nViewHeight;
    metrics.nRowLimit = nViewHeight / metrics.nRatioRowHeight;
  }
  return metrics;
}

ScrollBarMetrics FolderDialogScrollBarMetrics(BOOL bLandscape, int nRight) {
  if (bLandscape)
    return {3, {nRight - 7, 0, nRight - 1, 186}, 186, 162, nRight - 5, nRight - 1, 54};
  return {6, {233, 0, 240, 348}, 348, 324, 235, 239, 54};
}

int ScrollThumbLength(const ScrollBarMetrics& metrics, int nRowCount) {
  if (nRowCount > SCROLL_BAR_MANY_ROWS) return SCROLL_BAR_SHORT_THUMB;
  // The division comes first and truncates: 8 rows in the portrait dropdown give 245 / 8 = 30,
  // times 5 = 150. nRowCount must not be 0.
  return (metrics.nTrackHeight / nRowCount) * metrics.nRowLimit;
}

BOOL ScrollThumbRect(const ScrollBarMetrics& metrics, int nRowCount, float fOffset,
                     RECT* prcThumb) {
  if (nRowCount <= metrics.nRowLimit) return FALSE;
  const int nLength = ScrollThumbLength(metrics, nRowCount);
  // 0 at the top, -1 when scrolled by the rows beyond the limit.
  const float fRatio =
      fOffset / static_cast<float>((nRowCount - metrics.nRowLimit) * metrics.nRatioRowHeight);
  // Seven portrait dropdown rows at offset -98: length 175, ratio -98 / (2 * 49) = -1, shift -70,
  // so the thumb spans 70 to 245.
  const float fShift = fRatio * static_cast<float>(metrics.nTravelBase - nLength);
  prcThumb->left = metrics.nThumbLeft;
  prcThumb->right = metrics.nThumbRight;
  prcThumb->top = fOffset > 0.0f ? 0 : static_cast<int>(-fShift);
  prcThumb->bottom = static_cast<int>(static_cast<float>(nLength) - fShift);
  return TRUE;
}
