// The list that drops down under the folder button: the current account's folder tree as
// indented rows with expanders. A tap on a row (or Enter) makes that folder current in the
// inbox context, hides the dropdown and tells the owner with UM_FOLDER_PICKED; a tap on an
// expander opens or closes the folder's subfolders instead.
#pragma once

#include <string>

#include "app/controls/dropdown_look.h"
#include "app/scroll/kinetic_scroller.h"
#include "app/store/entry_id.h"
#include "app/store/folder_tree.h"
#include "platform/win/window_impl.h"

class CFolderDropDown : public CWindowImpl<CFolderDropDown>, public IScrollHost {
 public:
  // Shows the folder tree of the inbox context (not owned); the selection starts at the
  // context's current folder index.
  CFolderDropDown();
  ~CFolderDropDown();
  CFolderDropDown(const CFolderDropDown&) = delete;
  CFolderDropDown& operator=(const CFolderDropDown&) = delete;

  static LPCWSTR ClassName() { return L"MorvaneFolderDropDown"; }

  // Where the window goes in its owner's client area for a tree of nRowCount visible rows:
  // the fixed place of the orientation, 3 pixels shorter at the top and at the bottom in
  // portrait when the rows overflow. Every placement follows this one rule, so opening and
  // closing folders never drifts.
  static RECT WindowRectFor(BOOL bLandscape, int nRowCount);
  // The same for the rows the tree shows now.
  static RECT WindowRectNow(BOOL bLandscape);
  // Rows the tree shows now (the engine's row count is this after every layout).
  static int CountRows();

  // The window, a hidden child of hWndParent at rcWindow (owner's client coordinates), put
  // above its siblings.
  HWND Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance);
  // The owner's opening: creates the window at its place or moves it there, lays the rows
  // out, shows it and gives it the focus.
  BOOL Open(HWND hWndParent, HINSTANCE hInstance);
  void Hide();
  BOOL IsOpen() const;

  // The refresh before every show and at a relayout: orientation, row count, selection on
  // the current folder, every animation stopped, back at the top.
  void LayOut();
  int RowCount() const { return m_scroller.RowCount(); }

  CKineticScroller& Scroller() { return m_scroller; }
  const CKineticScroller& Scroller() const { return m_scroller; }
  const std::wstring& ChosenName() const { return m_strChosenName; }
  const CEntryID& ChosenEntry() const { return m_chosenEntry; }
  const SkinImageList& Images() const { return m_images; }

  // IScrollHost. ActivateRow is also the owner's answer to UM_PICK_FOLDER_ROW; before the
  // window has been created it does nothing (there is no owner to tell yet).
  void ActivateRow(int nRow) override;
  void Repaint() override;
  BOOL PressExpander(int nRow, int x) override;

  BEGIN_MESSAGE_MAP(CFolderDropDown)
  MESSAGE_HANDLER(WM_CREATE, CFolderDropDown::OnCreate)
  MESSAGE_HANDLER(WM_SIZE, CFolderDropDown::OnSize)
  MESSAGE_HANDLER(WM_PAINT, CFolderDropDown::OnPaint)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CFolderDropDown::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CFolderDropDown::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CFolderDropDown::OnPen)
  MESSAGE_HANDLER(WM_KEYDOWN, CFolderDropDown::OnKeyDown)
  MESSAGE_HANDLER(WM_KEYUP, CFolderDropDown::OnKeyUp)
  MESSAGE_HANDLER(WM_TIMER, CFolderDropDown::OnTimer)
  MESSAGE_HANDLER(WM_ACTIVATE, CFolderDropDown::OnActivate)
  MESSAGE_HANDLER(WM_DESTROY, CFolderDropDown::OnDestroy)
  END_MESSAGE_MAP()

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPen(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnActivate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

  void ApplyLayout();
  // Row of the current folder among the rows shown, or -1.
  int CurrentFolderRow() const;
  void PaintRows(HDC hdc, const RECT& rcArea);

  CFolderNode* m_pTree;
  CKineticScroller m_scroller;
  BOOL m_bLandscape = FALSE;
  HFONT m_hFont = nullptr;
  SkinImageList m_images;
  CDropdownCanvas m_canvas;
  std::wstring m_strChosenName;
  CEntryID m_chosenEntry;
};
