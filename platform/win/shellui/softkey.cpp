// Soft-key bars. Each bar is a hidden window that holds its menu; one host window in the
// soft-key area of the screen draws the current bar and takes the taps and soft keys.
// A bar becomes current when it is shown: the window system activates a window it shows,
// and a bar hands the activation straight back.
#include "platform/win/shellui/softkey.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/look.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/softkey_internal.h"

namespace {

// Keeps a table of bars and the order in which they were shown, and has one host window paint the
// newest visible bar and turn taps and key presses into popup menus or WM_COMMAND messages.
// CreateBar makes sure the host exists, makes the bar window, records its menu and then shows it;
// BarProc moves a shown bar to the back of the order, where CurrentBar finds it first. Both window
// procedures and the exported functions share the state behind Keys(). Destroying a bar frees its
// menu, and the last bar takes the host with it.
const wchar_t kBarClass[] = L"SoftKeyBar";
const wchar_t kHostClass[] = L"SoftKeyHost";

struct BarState {
  HWND hwndParent = nullptr;
  HMENU hMenu = nullptr;  // owned: its first two items are the keys
};

// A bar created hidden is in bars but not in order until it is first shown or activated.
struct SoftKeys {
  std::map<HWND, BarState> bars;
  std::vector<HWND> order;  // shown last at the back
  HWND hwndHost = nullptr;
  int nPressed = -1;  // the key the pen holds, or whose menu is open
};

// Allocated once and not deleted, so window procedures can still use the state while static
// objects are being destroyed at exit.
SoftKeys& Keys() {
  static SoftKeys* keys = new SoftKeys;
  return *keys;
}

// The pointer leads into the map: adding or removing other bars leaves it valid, but it dies with
// its own bar, so do not use it after a call that may destroy that bar. An unknown or null handle
// gives null.
BarState* FindBar(HWND hwnd) {
  auto found = Keys().bars.find(hwnd);
  return found != Keys().bars.end() ? &found->second : nullptr;
}

// Hidden bars are skipped, not removed. With the order A, B, C and C hidden, B is current; C takes
// over again once it is visible.
HWND CurrentBar() {
  const std::vector<HWND>& order = Keys().order;
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (IsWindow(*it) && IsWindowVisible(*it)) return *it;
  return nullptr;
}

void RepaintHost() {
  if (Keys().hwndHost != nullptr) InvalidateRect(Keys().hwndHost, nullptr, FALSE);
}

void MakeCurrent(HWND hwndBar) {
  std::vector<HWND>& order = Keys().order;
  // Removing the old entry first keeps each bar in the order at most once.
  order.erase(std::remove(order.begin(), order.end(), hwndBar), order.end());
  order.push_back(hwndBar);
  // The pressed index belonged to whichever bar was current before, so a tap begun on that bar
  // must not fire on this one.
  Keys().nPressed = -1;
  RepaintHost();
}

HWND TopLevelOf(HWND hwnd) {
  while (hwnd != nullptr && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  return hwnd;
}

// Bars and the host never keep the activation: it goes back to the window that had it.
void GiveActivationBack(HWND hwndSelf, HWND hwndPrevious, HWND hwndFallback) {
  HWND target = hwndPrevious;
  // Another bar or the host is refused as a target, because it would hand the activation on in
  // turn and the windows could pass it around without end.
  if (target == nullptr || !IsWindow(target) || FindBar(target) != nullptr ||
      target == Keys().hwndHost)
    target = hwndFallback;
  if (target != nullptr && target != hwndSelf && IsWindow(target)) SetActiveWindow(target);
}

bool KeyExists(const BarState& bar, int nKey) {
  // The item count limits the keys too: a menu with one item has only key 0, and an empty menu has
  // none.
  return nKey >= 0 && nKey < 2 && nKey < GetMenuItemCount(bar.hMenu);
}

bool KeyEnabled(const BarState& bar, int nKey) {
  return KeyExists(bar, nKey) &&
         !(GetMenuState(bar.hMenu, static_cast<UINT>(nKey), MF_BYPOSITION) & MF_GRAYED);
}

// A key whose window is behind a modal window (disabled) does not answer.
bool BarAnswers(const BarState& bar) {
  // The parent may be a child window, while a modal window disables the top-level one, so the
  // enabled test is made on the top-level window.
  HWND top = TopLevelOf(bar.hwndParent);
  return top != nullptr && IsWindow(bar.hwndParent) && IsWindowEnabled(top);
}

// Taps, hardware keys and PlatformPressSoftKey all end here, so the checks are made again even
// after a pen-down has passed them. A press that fails them is dropped silently.
void PressKey(HWND hwndBar, int nKey) {
  BarState* bar = FindBar(hwndBar);
  if (bar == nullptr || !KeyEnabled(*bar, nKey) || !BarAnswers(*bar)) return;
  // Copied out because the menu loop below dispatches messages that may destroy the bar; the
  // record is not touched after it.
  HWND hwndParent = bar->hwndParent;
  HMENU hPopup = GetSubMenu(bar->hMenu, nKey);
  if (hPopup == nullptr) {
    // Posted, not sent, so the parent handles the command after the current input message has been
    // dealt with.
    PostMessageW(hwndParent, WM_COMMAND, MAKEWPARAM(GetMenuItemID(bar->hMenu, nKey), 0), 0);
    return;
  }
  Keys().nPressed = nKey;
  RepaintHost();
  // Returns only when the menu has closed, so nPressed keeps the key drawn as pressed until then.
  TrackPopupMenuEx(hPopup, TPM_BOTTOMALIGN, 0, 0, hwndParent, nullptr);
  Keys().nPressed = -1;
  RepaintHost();
}

int KeyAt(int x) {
  RECT rc = PlatformSoftKeyBarRect();
  // With a bar 240 wide, x = 119 is key 0 and x = 120 is key 1.
  return x < (rc.right - rc.left) / 2 ? 0 : 1;
}

std::wstring KeyText(const BarState& bar, int nKey) {
  WCHAR text[64] = {0};
  // Holds 63 characters and the terminator; a longer text is cut.
  GetMenuStringW(bar.hMenu, static_cast<UINT>(nKey), text, 64, MF_BYPOSITION);
  return text;
}

void PaintHost(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  shellui::FillGradient(hdc, rc, shellui::kBarTopColor, shellui::kBarBottomColor);
  HWND hwndBar = CurrentBar();
  BarState* bar = FindBar(hwndBar);
  int nHalf = (rc.right - rc.left) / 2;
  for (int nKey = 0; bar != nullptr && nKey < 2; ++nKey) {
    if (!KeyExists(*bar, nKey)) continue;
    // For a width of 240 the keys cover 0 to 120 and 120 to 240. The pressed colour fills that
    // whole half; only the text is then inset by 8 on each side.
    RECT rcKey = {nKey == 0 ? 0 : nHalf, 0, nKey == 0 ? nHalf : rc.right, rc.bottom};
    if (Keys().nPressed == nKey) shellui::FillSolid(hdc, rcKey, shellui::kBarPressedColor);
    InflateRect(&rcKey, -8, 0);
    bool bEnabled = KeyEnabled(*bar, nKey);
    shellui::DrawShellText(
        hdc, KeyText(*bar, nKey), rcKey,
        (nKey == 0 ? DT_LEFT : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
        bEnabled ? shellui::kBarTextColor : shellui::kBarGrayTextColor,
        shellui::ShellFont(14, true));
  }
  if (bar != nullptr && KeyExists(*bar, 0) && KeyExists(*bar, 1))
    shellui::DrawLineSolid(hdc, nHalf, 5, nHalf, rc.bottom - 5, shellui::kBarGrayTextColor);
  EndPaint(hwnd, &ps);
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintHost(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since PaintHost covers the whole client area with its
      // gradient.
      return 1;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        BarState* bar = FindBar(CurrentBar());
        // For an activation, lParam is the window that is losing it. The top-level window of the
        // current bar's parent stands in when that one cannot take it back.
        GiveActivationBack(hwnd, reinterpret_cast<HWND>(lParam),
                           bar != nullptr ? TopLevelOf(bar->hwndParent) : nullptr);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      BarState* bar = FindBar(CurrentBar());
      int nKey = KeyAt(GET_X_LPARAM(lParam));
      if (bar == nullptr || !KeyEnabled(*bar, nKey) || !BarAnswers(*bar)) return 0;
      Keys().nPressed = nKey;
      // With the capture held, the release arrives here even if the pen has left the bar, so the
      // pressed state gets cleared.
      SetCapture(hwnd);
      RepaintHost();
      return 0;
    }
    case WM_LBUTTONUP: {
      // Is -1 when no enabled key was hit, or when another bar became current while the pen was
      // down; the release then does nothing.
      int nKey = Keys().nPressed;
      Keys().nPressed = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      RepaintHost();
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Fires only if the pen is lifted over the key it went down on. It comes last because a
      // popup key runs a menu loop inside this call.
      if (nKey >= 0 && PtInRect(&rc, pt) && KeyAt(pt.x) == nKey) PressKey(CurrentBar(), nKey);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_TSOFT1 || wParam == VK_TSOFT2) {
        // Bit 30 is set when the key was already down, so auto-repeat does not press the key
        // again.
        if (!(lParam & 0x40000000)) PressKey(CurrentBar(), wParam == VK_TSOFT1 ? 0 : 1);
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The key (0 or 1) whose command is uId, or -1.
int KeyOfCommand(const BarState& bar, UINT uId) {
  for (int nKey = 0; nKey < 2; ++nKey)
    if (KeyExists(bar, nKey) && GetMenuItemID(bar.hMenu, nKey) == uId) return nKey;
  return -1;
}

HMENU PopupOfCommand(const BarState& bar, UINT uId) {
  for (int nKey = 0; nKey < 2 && KeyExists(bar, nKey); ++nKey) {
    // Read through the item info because GetMenuItemID gives no identifier for an item that opens
    // a popup.
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (GetMenuItemInfoW(bar.hMenu, static_cast<UINT>(nKey), TRUE, &info) &&
        info.hSubMenu != nullptr && info.wID == uId)
      return info.hSubMenu;
  }
  return nullptr;
}

// The messages a program sends to its bar.
LRESULT OnBarRequest(BarState& bar, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Used by the two button messages only; SHCMBM_GETSUBMENU carries its command in lParam.
  int nKey = KeyOfCommand(bar, static_cast<UINT>(wParam));
  switch (msg) {
    case TB_ENABLEBUTTON:
      if (nKey < 0) return FALSE;
      EnableMenuItem(bar.hMenu, static_cast<UINT>(nKey),
                     MF_BYPOSITION | (LOWORD(lParam) ? MF_ENABLED : MF_GRAYED));
      RepaintHost();
      return TRUE;
    case TB_ISBUTTONENABLED:
      return nKey >= 0 && KeyEnabled(bar, nKey);
    case SHCMBM_GETMENU:
      return reinterpret_cast<LRESULT>(bar.hMenu);
    case SHCMBM_GETSUBMENU:
      return reinterpret_cast<LRESULT>(PopupOfCommand(bar, static_cast<UINT>(lParam)));
  }
  return 0;
}

void ForgetBar(HWND hwnd) {
  BarState* bar = FindBar(hwnd);
  // The menu goes before the record, which holds the only handle to it here. DestroyMenu takes its
  // popups along.
  if (bar != nullptr) DestroyMenu(bar->hMenu);
  Keys().bars.erase(hwnd);
  std::vector<HWND>& order = Keys().order;
  order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
  // The host lives as long as there are bars: a program that ends without closing every
  // window (Ctrl+Q) must not leave it behind.
  if (Keys().bars.empty() && Keys().hwndHost != nullptr) {
    HWND host = Keys().hwndHost;
    // Cleared before the window is destroyed, so code that runs during the destruction finds no
    // host to repaint.
    Keys().hwndHost = nullptr;
    PlatformSetSoftKeyBarWindow(nullptr);
    DestroyWindow(host);
    return;
  }
  RepaintHost();
}

LRESULT BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive while CreateWindowExW is still running, because CreateBar
  // records the bar only afterwards.
  BarState* bar = FindBar(hwnd);
  switch (msg) {
    case WM_SHOWWINDOW:
      // Hiding leaves the bar's place in the order alone; CurrentBar judges by visibility when the
      // host next paints.
      if (wParam)
        MakeCurrent(hwnd);
      else
        RepaintHost();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        MakeCurrent(hwnd);
        GiveActivationBack(hwnd, reinterpret_cast<HWND>(lParam),
                           bar != nullptr ? TopLevelOf(bar->hwndParent) : nullptr);
      }
      return 0;
    case TB_ENABLEBUTTON:
    case TB_ISBUTTONENABLED:
    case SHCMBM_GETMENU:
    case SHCMBM_GETSUBMENU:
      return bar != nullptr ? OnBarRequest(*bar, msg, wParam, lParam) : 0;
    case WM_DESTROY:
      ForgetBar(hwnd);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterClassOnce(LPCWSTR name, WNDPROC proc) {
  WNDCLASSW wc = {};
  if (GetClassInfoW(nullptr, name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

void EnsureHost() {
  // A reference, so the assignment below stores the new host in the shared state.
  HWND& host = Keys().hwndHost;
  if (host != nullptr && IsWindow(host)) {
    PlatformSetSoftKeyBarWindow(host);
    return;
  }
  RegisterClassOnce(kHostClass, HostProc);
  RECT rc = PlatformSoftKeyBarRect();
  // Remembered because making and showing the host may move the activation, which is put back
  // below.
  HWND previous = GetActiveWindow();
  host =
      CreateWindowExW(WS_EX_TOPMOST, kHostClass, L"", WS_POPUP, rc.left, rc.top, rc.right - rc.left,
                      rc.bottom - rc.top, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(host, SW_SHOWNA);
  if (previous != nullptr && GetActiveWindow() != previous) SetActiveWindow(previous);
  PlatformSetSoftKeyBarWindow(host);
}

// Takes the menu over from the start: each failure path destroys it, and after success ForgetBar
// does.
HWND CreateBar(HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, bool bHidden) {
  if (hwndParent == nullptr || !IsWindow(hwndParent) || !IsMenu(hMenu)) {
    DestroyMenu(hMenu);
    return nullptr;
  }
  EnsureHost();
  RegisterClassOnce(kBarClass, BarProc);
  RECT rc = PlatformSoftKeyBarRect();
  // The bar draws nothing itself, so it takes no room on the screen.
  HWND hwndBar = CreateWindowExW(0, kBarClass, L"", WS_POPUP, rc.left, rc.top, 0, 0, hwndParent,
                                 nullptr, hInstance, nullptr);
  if (hwndBar == nullptr) {
    DestroyMenu(hMenu);
    return nullptr;
  }
  // Recorded before the window is shown, because BarProc looks up the parent here when showing
  // activates the bar.
  Keys().bars[hwndBar] = BarState{hwndParent, hMenu};
  if (!bHidden) ShowWindow(hwndBar, SW_SHOWNA);
  return hwndBar;
}

}  // namespace

HWND CreateSoftKeyBarFromMenu(HWND hwndParent, HMENU hMenu) {
  return CreateBar(hwndParent, hMenu, nullptr, false);
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  // Checked before a menu is made or loaded, so nothing has to be freed on this path.
  if (info == nullptr || info->hwndParent == nullptr || !IsWindow(info->hwndParent)) return FALSE;
  HMENU hMenu = nullptr;
  if (info->dwFlags & SHCMBF_EMPTYBAR) {
    hMenu = CreateMenu();
  } else {
    hMenu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId));
    if (hMenu == nullptr) return FALSE;
  }
  info->hwndMB =
      CreateBar(info->hwndParent, hMenu, info->hInstRes, (info->dwFlags & SHCMBF_HIDDEN) != 0);
  return info->hwndMB != nullptr;
}

HWND SHFindMenuBar(HWND hwnd) {
  const std::vector<HWND>& order = Keys().order;
  // Looks at shown bars first, newest first and hidden or not; bars that were never shown are
  // tried only after that.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    BarState* bar = FindBar(*it);
    if (bar != nullptr && bar->hwndParent == hwnd) return *it;
  }
  for (const auto& entry : Keys().bars)
    if (entry.second.hwndParent == hwnd) return entry.first;
  return nullptr;
}

BOOL SHEnableSoftkey(HWND hwndMenuBar, UINT uid, BOOL byIndex, BOOL enable) {
  BarState* bar = FindBar(hwndMenuBar);
  if (bar == nullptr) return FALSE;
  // Positions past the two keys are refused, even if the menu has more items.
  if (byIndex && uid > 1) return FALSE;
  UINT result =
      EnableMenuItem(bar->hMenu, uid,
                     (byIndex ? MF_BYPOSITION : MF_BYCOMMAND) | (enable ? MF_ENABLED : MF_GRAYED));
  RepaintHost();
  // EnableMenuItem answers the previous state, or -1 when there is no such item.
  return result != static_cast<UINT>(-1);
}

HWND PlatformCurrentSoftKeyBar() {
  return CurrentBar();
}

// A grayed key also answers TRUE; its state is told only through enabled. Both text and enabled
// may be null.
BOOL PlatformGetSoftKey(HWND hwndMenuBar, int index, LPWSTR text, int maxCount, BOOL* enabled) {
  BarState* bar = FindBar(hwndMenuBar);
  if (bar == nullptr || !KeyExists(*bar, index)) return FALSE;
  if (text != nullptr && maxCount > 0)
    GetMenuStringW(bar->hMenu, static_cast<UINT>(index), text, maxCount, MF_BYPOSITION);
  if (enabled != nullptr) *enabled = KeyEnabled(*bar, index);
  return TRUE;
}

// TRUE means there was a current bar and a valid index, not that the key did anything. For a popup
// key the call returns once the menu has closed.
BOOL PlatformPressSoftKey(int index) {
  HWND hwndBar = CurrentBar();
  if (hwndBar == nullptr || index < 0 || index > 1) return FALSE;
  PressKey(hwndBar, index);
  return TRUE;
}
