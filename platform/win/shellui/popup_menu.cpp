// TrackPopupMenuEx: the phone's popup menu, a full-width panel standing on the soft-key
// bar. A nested popup opens as a panel of its own over its parent, headed by the item
// that opened it; tapping the head goes back. Keys: Up, Down, Enter or Action or Right
// (open or choose), Left or Back (back), Escape and the soft keys (cancel).
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/look.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/menu_model.h"

namespace {

const int kItemHeight = 24;
const int kSeparatorHeight = 7;
const int kTightSeparatorHeight = 3;
const int kMinItemHeight = 14;
const int kHeadHeight = 22;
const int kTextLeft = 24;
const wchar_t kPopupClass[] = L"PopupMenu";

// One open panel. It keeps the handle, not a MenuData pointer, and the menu is looked up again at
// each use, so a menu destroyed by its owner meanwhile is noticed.
struct Level {
  HMENU hMenu = nullptr;
  std::wstring strHead;  // the text of the item that opened it; empty for the first level
  int nFocus = -1;
  RECT rcPanel = {0, 0, 0, 0};  // screen coordinates
  std::vector<RECT> itemRects;  // screen coordinates, one per item
};

// The state of one TrackPopupMenuEx call. levels runs from the first menu to the innermost popup.
// The input handlers set bDone to end RunTracker, and uChosen stays 0 unless a command was chosen.
struct Tracker {
  HWND hwndOwner = nullptr;
  HWND hwndPopup = nullptr;
  UINT uFlags = 0;
  std::vector<Level> levels;
  bool bDone = false;
  UINT uChosen = 0;
  int nPressLevel = -1;  // where the pen went down: level, item (-1 the head), or outside
  int nPressItem = -1;
  bool bPressOutside = false;
};

// Points at the tracker on the stack of TrackPopupMenuEx while a menu is open on this thread,
// which is how the window procedure and the Platform functions find it.
thread_local Tracker* gTracker = nullptr;

// Grayed items count as selectable: they can take the focus, though Activate does nothing with
// them.
bool IsSelectable(const MenuItem& item) {
  return !item.IsSeparator();
}

// The item and separator heights that fit the work area: the usual ones when they fit,
// else tighter rows (a long menu on a landscape screen), never below kMinItemHeight.
void FitHeights(int nAvailable, int nItems, int nSeparators, int* pnItem, int* pnSeparator) {
  *pnItem = kItemHeight;
  *pnSeparator = kSeparatorHeight;
  // The test for no items also keeps the division below from dividing by zero.
  if (nItems * kItemHeight + nSeparators * kSeparatorHeight <= nAvailable || nItems == 0) return;
  *pnSeparator = kTightSeparatorHeight;
  // With 200 pixels for 10 items and 2 separators, the usual heights need 254, so separators
  // shrink to 3 and items get (200 - 6) / 10 = 19.
  int nItem = (nAvailable - nSeparators * kTightSeparatorHeight) / nItems;
  *pnItem = nItem < kMinItemHeight ? kMinItemHeight : (nItem > kItemHeight ? kItemHeight : nItem);
}

// Builds the panel upwards from the bottom of the work area. Three items and one separator without
// a head need 2 + 3 * 24 + 7 = 81 pixels, so with the bottom at 300 the panel starts at 219 and
// the first row at 220. It must run again whenever the items or the work area change.
void LayOutLevel(Level& level) {
  MenuData* menu = LookUpMenu(level.hMenu);
  RECT work = PlatformWorkArea();
  size_t nCount = menu != nullptr ? menu->items.size() : 0;
  int nSeparators = 0;
  for (size_t i = 0; i < nCount; ++i)
    if (menu->items[i].IsSeparator()) ++nSeparators;
  int nHead = level.strHead.empty() ? 0 : kHeadHeight;
  int nItemHeight = 0;
  int nSeparatorHeight = 0;
  FitHeights(work.bottom - work.top - nHead - 2, static_cast<int>(nCount) - nSeparators,
             nSeparators, &nItemHeight, &nSeparatorHeight);
  int nHeight = nHead + 2;  // the border lines
  for (size_t i = 0; i < nCount; ++i)
    nHeight += menu->items[i].IsSeparator() ? nSeparatorHeight : nItemHeight;
  int nTop = work.bottom - nHeight;
  if (nTop < work.top) nTop = work.top;
  level.rcPanel = {work.left, nTop, work.right, work.bottom};
  level.itemRects.clear();
  int y = nTop + 1 + nHead;
  for (size_t i = 0; i < nCount; ++i) {
    int h = menu->items[i].IsSeparator() ? nSeparatorHeight : nItemHeight;
    level.itemRects.push_back({work.left, y, work.right, y + h});
    y += h;
  }
}

// One window carries all the panels. They share their left, right and bottom edges, so the highest
// top among them gives the window's rectangle. At least one level must exist.
void PlacePopupWindow(Tracker& tracker) {
  RECT rc = tracker.levels.front().rcPanel;
  for (const Level& level : tracker.levels)
    if (level.rcPanel.top < rc.top) rc.top = level.rcPanel.top;
  SetWindowPos(tracker.hwndPopup, HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOACTIVATE);
  InvalidateRect(tracker.hwndPopup, nullptr, FALSE);
}

// Gives -1 for an empty menu or one of separators only; MoveFocus then starts from whichever end
// its direction suggests.
int FirstSelectable(HMENU hMenu) {
  MenuData* menu = LookUpMenu(hMenu);
  if (menu == nullptr) return -1;
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (IsSelectable(menu->items[i])) return static_cast<int>(i);
  return -1;
}

void OpenLevel(Tracker& tracker, HMENU hMenu, int nPosInParent, const std::wstring& strHead) {
  // Sent, not posted, and before the focus and layout are worked out: the owner may add, gray or
  // remove items in its handler, and the panel must show the result.
  if (!(tracker.uFlags & TPM_NONOTIFY) && tracker.hwndOwner != nullptr)
    SendMessageW(tracker.hwndOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu),
                 MAKELPARAM(nPosInParent, 0));
  Level level;
  level.hMenu = hMenu;
  level.strHead = strHead;
  level.nFocus = FirstSelectable(hMenu);
  LayOutLevel(level);
  tracker.levels.push_back(level);
  // The first level opens before the window exists; TrackPopupMenuEx places the window itself once
  // it has been created.
  if (tracker.hwndPopup != nullptr) PlacePopupWindow(tracker);
}

void CloseLevel(Tracker& tracker) {
  // Going back from the first level closes the whole menu, with uChosen still 0, as a cancel.
  if (tracker.levels.size() <= 1) {
    tracker.bDone = true;
    return;
  }
  tracker.levels.pop_back();
  PlacePopupWindow(tracker);
}

// Opens a popup item or chooses a command; grayed items do nothing.
void Activate(Tracker& tracker, int nItem) {
  Level& level = tracker.levels.back();
  MenuData* menu = LookUpMenu(level.hMenu);
  if (menu == nullptr || nItem < 0 || nItem >= static_cast<int>(menu->items.size())) return;
  // A copy, because opening a popup lets the owner change the menu, which could move or free the
  // item while its text is still needed.
  const MenuItem item = menu->items[static_cast<size_t>(nItem)];
  if (item.IsSeparator() || item.IsGrayed()) return;
  // Set before OpenLevel, whose push_back may move the levels and leave this reference dangling.
  // The parent also keeps the item focused for when the popup closes.
  level.nFocus = nItem;
  if (item.IsPopup()) {
    OpenLevel(tracker, item.hSubMenu, nItem, item.strText);
    return;
  }
  tracker.uChosen = item.wID;
  tracker.bDone = true;
}

void MoveFocus(Tracker& tracker, int nStep) {
  Level& level = tracker.levels.back();
  MenuData* menu = LookUpMenu(level.hMenu);
  if (menu == nullptr || menu->items.empty()) return;
  int nCount = static_cast<int>(menu->items.size());
  int nPos = level.nFocus;
  for (int i = 0; i < nCount; ++i) {
    // Adding nCount before the remainder keeps the result from going negative: from item 0 of 5, a
    // step of -1 gives (0 - 1 + 5) % 5 = 4. The loop is bounded by nCount, so a menu of separators
    // cannot trap it.
    nPos = nPos < 0 ? (nStep > 0 ? 0 : nCount - 1) : (nPos + nStep + nCount) % nCount;
    if (IsSelectable(menu->items[static_cast<size_t>(nPos)])) break;
  }
  level.nFocus = nPos;
  InvalidateRect(tracker.hwndPopup, nullptr, FALSE);
}

void OnKey(Tracker& tracker, WPARAM vk) {
  switch (vk) {
    case VK_UP:
      MoveFocus(tracker, -1);
      break;
    case VK_DOWN:
      MoveFocus(tracker, 1);
      break;
    case VK_RETURN:
    case VK_ACTION:
    case VK_RIGHT:
      Activate(tracker, tracker.levels.back().nFocus);
      break;
    case VK_LEFT:
    case VK_BACK:
      CloseLevel(tracker);
      break;
    // These end the whole menu from any depth, while Left and Back close one level.
    case VK_ESCAPE:
    case VK_TSOFT1:
    case VK_TSOFT2:
      tracker.bDone = true;
      break;
  }
}

// The deepest level whose visible part holds the point: its index and item (-1: the head).
bool HitTest(const Tracker& tracker, POINT pt, int* pnLevel, int* pnItem) {
  // Deeper panels are painted over their parents, so the search runs from the innermost outwards
  // and a parent is hit just where it shows above them.
  for (int l = static_cast<int>(tracker.levels.size()) - 1; l >= 0; --l) {
    const Level& level = tracker.levels[static_cast<size_t>(l)];
    if (!PtInRect(&level.rcPanel, pt)) continue;
    *pnLevel = l;
    *pnItem = -1;
    for (size_t i = 0; i < level.itemRects.size(); ++i)
      if (PtInRect(&level.itemRects[i], pt)) *pnItem = static_cast<int>(i);
    return true;
  }
  return false;
}

void OnPenDown(Tracker& tracker, POINT pt) {
  int nLevel = -1;
  int nItem = -1;
  tracker.bPressOutside = !HitTest(tracker, pt, &nLevel, &nItem);
  tracker.nPressLevel = nLevel;
  tracker.nPressItem = nItem;
  // A press on a parent level leaves the focus alone; OnPenUp decides whether to go back to that
  // level.
  if (!tracker.bPressOutside && nItem >= 0 && nLevel == static_cast<int>(tracker.levels.size()) - 1)
    tracker.levels.back().nFocus = nItem;
  InvalidateRect(tracker.hwndPopup, nullptr, FALSE);
}

// Acts on where the pen lifts, compared with where it went down. Pressing inside and lifting
// outside leaves the menu open, as does pressing outside and lifting inside.
void OnPenUp(Tracker& tracker, POINT pt) {
  int nLevel = -1;
  int nItem = -1;
  bool bInside = HitTest(tracker, pt, &nLevel, &nItem);
  bool bPressedOutside = tracker.bPressOutside;
  int nPressLevel = tracker.nPressLevel;
  int nPressItem = tracker.nPressItem;
  // The press is forgotten before anything is acted on. A lift with no press before it then
  // matches no level, so the lift of the tap that opened the menu chooses nothing.
  tracker.bPressOutside = false;
  tracker.nPressLevel = -1;
  if (!bInside) {
    if (bPressedOutside) tracker.bDone = true;  // a tap outside the menu cancels it
    return;
  }
  // The pen may slide along the items of the level it pressed; it chooses where it lifts.
  if (bPressedOutside || nLevel != nPressLevel || (nItem < 0) != (nPressItem < 0)) return;
  // A tap on a parent level goes back to it first.
  while (static_cast<int>(tracker.levels.size()) - 1 > nLevel) CloseLevel(tracker);
  // By now the tapped level is the innermost, so CloseLevel and Activate, which work on the last
  // level, act on the right one.
  if (nItem < 0) {
    if (nLevel > 0) CloseLevel(tracker);  // the head of a nested popup
    return;
  }
  Activate(tracker, nItem);
}

// While the pen slides over the innermost level the item under it has the focus.
void OnPenMove(Tracker& tracker, POINT pt) {
  int nLevel = -1;
  int nItem = -1;
  int nInnermost = static_cast<int>(tracker.levels.size()) - 1;
  // After a lift nPressLevel is -1 and equals no level, so a move without a press inside the menu
  // changes nothing.
  if (tracker.bPressOutside || tracker.nPressLevel != nInnermost) return;
  if (!HitTest(tracker, pt, &nLevel, &nItem) || nLevel != nInnermost || nItem < 0) return;
  Level& level = tracker.levels.back();
  // Small moves within one row stop here and cause no repaint.
  if (level.nFocus == nItem) return;
  level.nFocus = nItem;
  InvalidateRect(tracker.hwndPopup, nullptr, FALSE);
}

void PaintItem(HDC hdc, const MenuItem& item, RECT rc, bool bFocused) {
  if (item.IsSeparator()) {
    int y = (rc.top + rc.bottom) / 2;
    shellui::DrawLineSolid(hdc, rc.left + 6, y, rc.right - 6, y, shellui::kSeparatorColor);
    return;
  }
  if (bFocused) shellui::FillSolid(hdc, rc, shellui::kHighlightColor);
  // Gray wins over the focus colour, so a focused grayed item has the highlight behind it but
  // still reads as unavailable.
  COLORREF color = item.IsGrayed() ? shellui::kGrayTextColor
                   : bFocused      ? shellui::kHighlightTextColor
                                   : shellui::kTextColor;
  HFONT font = shellui::ShellFont(13, false);
  if (item.IsChecked()) {
    const wchar_t* mark = (item.fType & MFT_RADIOCHECK) ? L"\u25CF" : L"\u2713";
    RECT rcMark = {rc.left, rc.top, rc.left + kTextLeft, rc.bottom};
    shellui::DrawShellText(hdc, mark, rcMark, DT_CENTER | DT_VCENTER | DT_SINGLELINE, color, font);
  }
  // The row is split into a 24 pixel mark column, the text, and 20 pixels on the right kept for
  // the popup arrow, so long text ends in an ellipsis before reaching it.
  RECT rcText = {rc.left + kTextLeft, rc.top, rc.right - 20, rc.bottom};
  shellui::DrawShellText(hdc, item.strText, rcText,
                         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, color, font);
  if (item.IsPopup()) {
    RECT rcArrow = {rc.right - 20, rc.top, rc.right - 4, rc.bottom};
    shellui::DrawShellText(hdc, L"\u25B8", rcArrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE, color,
                           font);
  }
}

void PaintLevel(HDC hdc, const Level& level, POINT origin, bool bInnermost) {
  RECT panel = level.rcPanel;
  // Panels are laid out in screen coordinates; taking away the window's corner gives the
  // coordinates the device context draws in.
  OffsetRect(&panel, -origin.x, -origin.y);
  shellui::FillSolid(hdc, panel, shellui::kMenuBackColor);
  shellui::FrameSolid(hdc, panel, shellui::kBorderColor);
  if (!level.strHead.empty()) {
    RECT head = {panel.left + 1, panel.top + 1, panel.right - 1, panel.top + 1 + kHeadHeight};
    shellui::FillGradient(hdc, head, shellui::kBarTopColor, shellui::kBarBottomColor);
    RECT rcText = head;
    rcText.left += 8;
    shellui::DrawShellText(hdc, L"\u25C2 " + level.strHead, rcText,
                           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                           shellui::kBarTextColor, shellui::ShellFont(13, true));
  }
  MenuData* menu = LookUpMenu(level.hMenu);
  if (menu == nullptr) return;
  // Both counts are checked because the menu may have gained or lost items since the rectangles
  // were made.
  for (size_t i = 0; i < menu->items.size() && i < level.itemRects.size(); ++i) {
    RECT rc = level.itemRects[i];
    OffsetRect(&rc, -origin.x, -origin.y);
    // Leaves the panel's side borders visible beside a highlighted row.
    InflateRect(&rc, -1, 0);
    PaintItem(hdc, menu->items[i], rc, bInnermost && level.nFocus == static_cast<int>(i));
  }
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // While CreateWindowExW is still running, hwndPopup is not set yet, so early messages draw
    // nothing.
    if (gTracker != nullptr && gTracker->hwndPopup == hwnd) {
      RECT rcWindow;
      GetWindowRect(hwnd, &rcWindow);
      POINT origin = {rcWindow.left, rcWindow.top};
      // Outermost first, so each nested panel covers its parent, and just the last one shows a
      // focus.
      for (size_t l = 0; l < gTracker->levels.size(); ++l)
        PaintLevel(hdc, gTracker->levels[l], origin, l + 1 == gTracker->levels.size());
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  // Reports the background as erased, since the panels fill their own area; erasing first would
  // flicker.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_SETTINGCHANGE && gTracker != nullptr && gTracker->hwndPopup == hwnd) {
    // The screen turned: the panels stand on the new soft-key bar.
    for (Level& level : gTracker->levels) LayOutLevel(level);
    PlacePopupWindow(*gTracker);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreatePopupWindow() {
  WNDCLASSW wc = {};
  // The class is registered by the first menu and found again by later ones.
  if (!GetClassInfoW(nullptr, kPopupClass, &wc)) {
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterClassW(&wc);
  }
  // The size is a placeholder; PlacePopupWindow sets the real rectangle before the window is
  // shown.
  return CreateWindowExW(WS_EX_TOPMOST, kPopupClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         nullptr, nullptr);
}

// Pen positions are relative to the window the message was headed for, which need not be the
// popup. The signed macros keep points left of or above that window negative.
POINT ScreenPoint(const MSG& msg) {
  POINT pt = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  ClientToScreen(msg.hwnd, &pt);
  return pt;
}

// The menu takes every pen and key message while it is open, wherever it was headed.
bool TakeInput(Tracker& tracker, const MSG& msg) {
  switch (msg.message) {
    case WM_LBUTTONDOWN:
      OnPenDown(tracker, ScreenPoint(msg));
      return true;
    case WM_LBUTTONUP:
      OnPenUp(tracker, ScreenPoint(msg));
      return true;
    case WM_MOUSEMOVE:
      if (msg.wParam & MK_LBUTTON) OnPenMove(tracker, ScreenPoint(msg));
      return true;
    // Swallowed without effect, so the rest of a tap or key press does not reach the window
    // underneath.
    case WM_LBUTTONDBLCLK:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      OnKey(tracker, msg.wParam);
      return true;
  }
  return false;
}

void RunTracker(Tracker& tracker) {
  MSG msg;
  while (!tracker.bDone) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is put back so that the caller's own message loop sees it and ends too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) return;
    // Input taken by the menu skips TranslateMessage, so its key presses produce no WM_CHAR. Other
    // messages are dispatched as usual, and the windows behind keep painting.
    if (TakeInput(tracker, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    // A handler may have destroyed the popup window; without this test the loop would go on with
    // no menu to close.
    if (!IsWindow(tracker.hwndPopup)) return;
  }
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int, int, HWND hwnd, TPMPARAMS*) {
  // One menu at a time per thread: a call made from a WM_INITMENUPOPUP handler returns FALSE.
  if (gTracker != nullptr || LookUpMenu(hMenu) == nullptr) return FALSE;
  Tracker tracker;
  tracker.hwndOwner = hwnd;
  tracker.uFlags = uFlags;
  gTracker = &tracker;
  OpenLevel(tracker, hMenu, 0, L"");
  tracker.hwndPopup = CreatePopupWindow();
  // Looked up again because the owner may have destroyed the menu while handling WM_INITMENUPOPUP.
  if (tracker.hwndPopup != nullptr && LookUpMenu(hMenu) != nullptr) {
    PlacePopupWindow(tracker);
    ShowWindow(tracker.hwndPopup, SW_SHOWNA);
    // Capture brings in pen messages from outside the panel as well, which the tap that cancels
    // depends on.
    SetCapture(tracker.hwndPopup);
    RunTracker(tracker);
    if (GetCapture() == tracker.hwndPopup) ReleaseCapture();
    DestroyWindow(tracker.hwndPopup);
  }
  // Must be cleared before returning, as the tracker is a local and the pointer would dangle.
  gTracker = nullptr;
  UINT uChosen = tracker.uChosen;
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(uChosen);
  if (uChosen == 0) return FALSE;
  // Posted, so the owner handles the command after this call has returned and the menu is gone.
  if (hwnd != nullptr) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(uChosen, 0), 0);
  return TRUE;
}

HWND PlatformActivePopupMenuWindow() {
  return gTracker != nullptr ? gTracker->hwndPopup : nullptr;
}

BOOL PlatformGetPopupMenuItemRect(int nPos, RECT* prc) {
  if (gTracker == nullptr || prc == nullptr || gTracker->levels.empty()) return FALSE;
  const Level& level = gTracker->levels.back();
  // Rectangles come from the innermost level's last layout and include separators, so nPos counts
  // items as the menu does.
  if (nPos < 0 || nPos >= static_cast<int>(level.itemRects.size())) return FALSE;
  *prc = level.itemRects[static_cast<size_t>(nPos)];
  return TRUE;
}

HMENU PlatformActivePopupMenu() {
  return gTracker != nullptr && !gTracker->levels.empty() ? gTracker->levels.back().hMenu : nullptr;
}
