// The list that drops down under the account button: one flat row per account of the inbox
// context, by its shown title and its unread count. A tap on another account's row (or
// Enter) makes it the current account index, hides the dropdown and tells the owner with
// UM_ACCOUNT_PICKED, wParam = the row.
#pragma once

#include <vector>

#include "app/controls/dropdown_look.h"
#include "app/list/message_item.h"
#include "app/scroll/kinetic_scroller.h"
#include "platform/win/window_impl.h"

class CAccountDropDown : public CWindowImpl<CAccountDropDown>, public IScrollHost {
 public:
  // Lists the account rows of the inbox context (not owned) but their closing new-account
  // row.
  CAccountDropDown();
  ~CAccountDropDown();
  CAccountDropDown(const CAccountDropDown&) = delete;
  CAccountDropDown& operator=(const CAccountDropDown&) = delete;

  static LPCWSTR ClassName() { return L"MorvaneAccountDropDown"; }

  // Where the window goes in its owner's client area for nAccountRows account rows (the
  // closing row included): below the anchor, as tall as the listed rows plus their shadow,
  // at most 5 rows (4 in landscape), without shadow when they overflow.
  static RECT WindowRectFor(BOOL bLandscape, int nAccountRows);
  // The same for the account rows of the inbox context now.
  static RECT WindowRectNow(BOOL bLandscape);

  // The window, a hidden child of hWndParent at rcWindow (owner's client coordinates), put
  // above its siblings.
  HWND Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance);
  // The owner's opening: creates the window at its place or moves it there, lays the rows
  // out, shows it and gives it the focus.
  BOOL Open(HWND hWndParent, HINSTANCE hInstance);
  void Hide();
  BOOL IsOpen() const;

  // The refresh before every show and at a relayout: orientation, rows, selection on the
  // current account, every animation stopped, back at the top.
  void LayOut();
  int RowCount() const { return m_scroller.RowCount(); }

  CKineticScroller& Scroller() { return m_scroller; }
  const CKineticScroller& Scroller() const { return m_scroller; }
  const SkinImageList& Images() const { return m_images; }

  // IScrollHost
  void ActivateRow(int nRow) override;
  void Repaint() override;

  BEGIN_MESSAGE_MAP(CAccountDropDown)
  MESSAGE_HANDLER(WM_CREATE, CAccountDropDown::OnCreate)
  MESSAGE_HANDLER(WM_SIZE, CAccountDropDown::OnSize)
  MESSAGE_HANDLER(WM_PAINT, CAccountDropDown::OnPaint)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CAccountDropDown::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CAccountDropDown::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CAccountDropDown::OnPen)
  MESSAGE_HANDLER(WM_KEYDOWN, CAccountDropDown::OnKeyDown)
  MESSAGE_HANDLER(WM_KEYUP, CAccountDropDown::OnKeyUp)
  MESSAGE_HANDLER(WM_TIMER, CAccountDropDown::OnTimer)
  MESSAGE_HANDLER(WM_ACTIVATE, CAccountDropDown::OnActivate)
  MESSAGE_HANDLER(WM_DESTROY, CAccountDropDown::OnDestroy)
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

  int ListedRows() const;
  void ApplyLayout();
  void PaintRows(HDC hdc, const RECT& rcArea);

  std::vector<MessageItem>* m_pRows;
  CKineticScroller m_scroller;
  BOOL m_bLandscape = FALSE;
  HFONT m_hFont = nullptr;
  SkinImageList m_images;
  CDropdownCanvas m_canvas;
};
