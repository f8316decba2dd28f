// A plain list window of N rows scrolled by the kinetic engine with one host's parameters, so
// the engine can be seen and driven before the real lists exist. Rows are drawn as bands:
// white and light grey, the selection blue, darker while pressed.
#pragma once

#include <vector>

#include "app/scroll/kinetic_scroller.h"
#include "platform/win/window_impl.h"

// Posted to the notify window when a row is activated: wParam = row, lParam 0.
#define UM_DEMO_ROW_ACTIVATED (WM_APP + 1)

struct ScrollDemoLayout {
  int nRowCount;
  int nRowHeight;
  int nListTop;  // the rows start this far below the client area's top
  BOOL bLandscape;
};

class CScrollDemoList : public CWindowImpl<CScrollDemoList>, public IScrollHost {
 public:
  CScrollDemoList(const ScrollHostParams& params, const ScrollDemoLayout& layout);
  ~CScrollDemoList();

  static LPCWSTR ClassName() { return L"MorvaneScrollDemoList"; }
  // A top-level window (no parent) or a child window at rcWindow.
  HWND Create(HWND hWndParent, const RECT& rcWindow, HINSTANCE hInstance);
  void SetNotifyWindow(HWND hWndNotify) { m_hWndNotify = hWndNotify; }
  // Told of every activation, repaint and press after the list itself; its expander test
  // decides for the list (a plain list has no expanders).
  void SetObserver(IScrollHost* pObserver) { m_pObserver = pObserver; }
  // The program ends when the window is destroyed.
  void SetQuitOnDestroy(BOOL bQuit) { m_bQuitOnDestroy = bQuit; }

  CKineticScroller& Scroller() { return m_scroller; }
  const std::vector<int>& Activated() const { return m_activated; }

  // IScrollHost
  void ActivateRow(int nRow) override;
  void Repaint() override;
  BOOL PressExpander(int nRow, int x) override;

  BEGIN_MESSAGE_MAP(CScrollDemoList)
  MESSAGE_HANDLER(WM_CREATE, CScrollDemoList::OnCreate)
  MESSAGE_HANDLER(WM_SIZE, CScrollDemoList::OnSize)
  MESSAGE_HANDLER(WM_PAINT, CScrollDemoList::OnPaint)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, CScrollDemoList::OnPen)
  MESSAGE_HANDLER(WM_MOUSEMOVE, CScrollDemoList::OnPen)
  MESSAGE_HANDLER(WM_LBUTTONUP, CScrollDemoList::OnPen)
  MESSAGE_HANDLER(WM_KEYDOWN, CScrollDemoList::OnKeyDown)
  MESSAGE_HANDLER(WM_KEYUP, CScrollDemoList::OnKeyUp)
  MESSAGE_HANDLER(WM_TIMER, CScrollDemoList::OnTimer)
  MESSAGE_HANDLER(WM_ACTIVATE, CScrollDemoList::OnActivate)
  MESSAGE_HANDLER(WM_DESTROY, CScrollDemoList::OnDestroy)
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
  void LayOut();

  CKineticScroller m_scroller;
  ScrollDemoLayout m_layout;
  HWND m_hWndNotify = nullptr;
  IScrollHost* m_pObserver = nullptr;
  BOOL m_bQuitOnDestroy = FALSE;
  std::vector<int> m_activated;
};
