#include "app/skin/shell/shell_helpers.h"

#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/softkey.h"

namespace {

// Menus have at most this many items for the purpose of finding one by command.
const int kMaxMenuPositions = 256;

bool ReadItemId(HMENU hMenu, int nPos, UINT* pId) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID;
  if (!GetMenuItemInfoW(hMenu, static_cast<UINT>(nPos), TRUE, &info)) return false;
  *pId = info.wID;
  return true;
}

// The position of the first item whose command is uId; the item count when there is none.
UINT FindItemPosition(HMENU hMenu, UINT uId) {
  UINT id = 0;
  int nCount = 0;
  while (nCount < kMaxMenuPositions && ReadItemId(hMenu, nCount, &id)) ++nCount;
  for (int nPos = 0; nPos < nCount; ++nPos)
    if (ReadItemId(hMenu, nPos, &id) && id == uId) return static_cast<UINT>(nPos);
  return static_cast<UINT>(nCount);
}

}  // namespace

BOOL InitFullScreenDialog(HWND hDlg, DWORD dwFlags) {
  SHINITDLGINFO info = {};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = hDlg;
  info.dwFlags = dwFlags;
  return SHInitDialog(&info);
}

BOOL CreateSoftKeyBar(HWND hWnd, UINT nMenuId) {
  SHMENUBARINFO info = {};
  info.cbSize = sizeof(info);
  info.hwndParent = hWnd;
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = nMenuId;
  info.hInstRes = PlatformWindowInstance(hWnd);
  info.nBmpId = 0;
  info.cBmpImages = 0;
  return SHCreateMenuBar(&info);
}

namespace {

struct ShiftRequest {
  HWND hWndParent;
  int nDistance;
};

BOOL ShiftOneChild(HWND hWndChild, LPARAM lParam) {
  const ShiftRequest* request = reinterpret_cast<const ShiftRequest*>(lParam);
  if (GetParent(hWndChild) != request->hWndParent) return TRUE;  // moves with its parent
  RECT rc;
  GetWindowRect(hWndChild, &rc);
  POINT ptTopLeft = {rc.left, rc.top};
  ScreenToClient(request->hWndParent, &ptTopLeft);
  MoveWindow(hWndChild, ptTopLeft.x, ptTopLeft.y + request->nDistance, rc.right - rc.left,
             rc.bottom - rc.top, FALSE);
  return TRUE;
}

}  // namespace

void ShiftChildWindows(HWND hWnd, int nDistance) {
  ShiftRequest request = {hWnd, nDistance};
  EnumChildWindows(hWnd, ShiftOneChild, reinterpret_cast<LPARAM>(&request));
}

BOOL ReplaceMenuItem(HMENU hMenu, UINT uItem, UINT uFlags, UINT nNewId, LPCWSTR pszText) {
  UINT uPos = uItem;
  if (!(uFlags & MF_BYPOSITION)) {
    uPos = FindItemPosition(hMenu, uItem);
    uFlags |= MF_BYPOSITION;
  }
  // The new item is a command, so a popup it replaces would otherwise be lost.
  HMENU hOldPopup = GetSubMenu(hMenu, static_cast<int>(uPos));
  if (!RemoveMenu(hMenu, uPos, MF_BYPOSITION)) return FALSE;
  if (hOldPopup != nullptr) DestroyMenu(hOldPopup);
  return InsertMenuW(hMenu, uPos, uFlags & ~static_cast<UINT>(MF_POPUP), nNewId, pszText);
}
