// The list that drops down under the account button: one flat row per account of the inbox
// context, by its shown title. A tap on another account's row (or
// Enter) makes it the current account index, hides the dropdown and tells the owner with
// UM_ACCOUNT_PICKED, wParam = the row.
#pragma once

#include <vector>

#include "app/controls/dropdown_window.h"
#include "app/list/message_item.h"

class CAccountDropDown : public CDropDownWindow<CAccountDropDown> {
 public:
  // Lists the account rows of the inbox context (not owned) but their closing new-account
  // row.
  CAccountDropDown();
  ~CAccountDropDown();

  static LPCWSTR ClassName() { return L"MorvaneAccountDropDown"; }

  // Where the window goes in its owner's client area for nAccountRows account rows (the
  // closing row included): below the anchor, as tall as the listed rows plus their shadow,
  // at most 5 rows (4 in landscape), without shadow when they overflow.
  static RECT WindowRectFor(BOOL bLandscape, int nAccountRows);
  // The same for the account rows of the inbox context now.
  static RECT WindowRectNow(BOOL bLandscape);

  // The selection goes on the current account.
  void LayOut() override;

  // IScrollHost
  void ActivateRow(int nRow) override;

 private:
  int RowsNow() const override;
  RECT PlaceNow() const override;
  void PaintRows(HDC hdc, const RECT& rcArea) override;

  std::vector<MessageItem>* m_pRows;
};
