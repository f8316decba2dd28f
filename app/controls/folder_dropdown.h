// The list that drops down under the folder button: the current account's folder tree as
// indented rows with expanders. A tap on a row (or Enter) makes that folder current in the
// inbox context, hides the dropdown and tells the owner with UM_FOLDER_PICKED; a tap on an
// expander opens or closes the folder's subfolders instead.
#pragma once

#include <string>

#include "app/controls/dropdown_window.h"
#include "app/store/entry_id.h"
#include "app/store/folder_tree.h"

class CFolderDropDown : public CDropDownWindow<CFolderDropDown> {
 public:
  // Shows the folder tree of the inbox context (not owned); the selection starts at the
  // context's current folder index.
  CFolderDropDown();
  ~CFolderDropDown();

  static LPCWSTR ClassName() { return L"MorvaneFolderDropDown"; }

  // Where the window goes in its owner's client area for a tree of nRowCount visible rows:
  // the fixed place of the orientation, 3 pixels shorter at the top and at the bottom in
  // portrait when the rows overflow. Every placement follows this one rule, so opening and
  // closing folders never drifts. A 320 x 240 screen (layout 0) has its own landscape place.
  static RECT WindowRectFor(BOOL bLandscape, int nRowCount, int nLayout = 1);
  // The same for the rows the tree shows now.
  static RECT WindowRectNow(BOOL bLandscape, int nLayout = 1);
  // Rows the tree shows now (the engine's row count is this after every layout).
  static int CountRows();

  // The selection goes on the current folder.
  void LayOut() override;

  const std::wstring& ChosenName() const { return m_strChosenName; }
  const CEntryID& ChosenEntry() const { return m_chosenEntry; }

  // IScrollHost. ActivateRow is also the owner's answer to UM_PICK_FOLDER_ROW; before the
  // window has been created it does nothing (there is no owner to tell yet).
  void ActivateRow(int nRow) override;
  BOOL PressExpander(int nRow, int x) override;

 private:
  int RowsNow() const override;
  RECT PlaceNow() const override;
  void PaintRows(HDC hdc, const RECT& rcArea) override;
  // Row of the current folder among the rows shown, or -1.
  int CurrentFolderRow() const;

  CFolderNode* m_pTree;
  std::wstring m_strChosenName;
  CEntryID m_chosenEntry;
};
