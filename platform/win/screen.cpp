// Screen metrics, the work area and rotation.
#include "platform/win/screen.h"

#include "platform/win/window_internal.h"

using namespace win;

namespace {

// Only windows whose rectangle equals the area exactly count. Handles are returned, not Window
// pointers, because the tree lock is released before the caller uses them.
std::vector<HWND> Covering(const RECT& area) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  std::vector<HWND> out;
  for (Window* w : TopLevels())
    if (!w->destroyed && EqualRect(&w->rect, &area)) out.push_back(w->hwnd);
  return out;
}

}  // namespace

RECT PlatformScreenRect() {
  Backend* b = GetBackend();
  return RECT{0, 0, b->ScreenWidth(), b->ScreenHeight()};
}

RECT PlatformTaskbarRect() {
  RECT s = PlatformScreenRect();
  return RECT{0, 0, s.right, PLATFORM_TASKBAR_HEIGHT};
}

// On a 240x320 screen this is {0, 26, 240, 294}; after rotation to 320x240 it is {0, 26, 320,
// 214}.
RECT PlatformWorkArea() {
  RECT s = PlatformScreenRect();
  return RECT{0, PLATFORM_TASKBAR_HEIGHT, s.right, s.bottom - PLATFORM_SOFTKEY_BAR_HEIGHT};
}

RECT PlatformSoftKeyBarRect() {
  RECT s = PlatformScreenRect();
  return RECT{0, s.bottom - PLATFORM_SOFTKEY_BAR_HEIGHT, s.right, s.bottom};
}

void PlatformSetScreenSize(int width, int height) {
  // The areas are computed from the current screen size, so they and the windows covering them
  // must be collected before the backend changes it.
  RECT oldAreas[3] = {PlatformWorkArea(), PlatformScreenRect(), PlatformSoftKeyBarRect()};
  std::vector<HWND> covering[3];
  for (int i = 0; i < 3; ++i) covering[i] = Covering(oldAreas[i]);
  GetBackend()->SetScreenSize(width, height);
  MarkScreenDirty();
  RECT newAreas[3] = {PlatformWorkArea(), PlatformScreenRect(), PlatformSoftKeyBarRect()};
  // The new size is already in force when handlers run. The lists were taken earlier, so a window
  // that moves itself here is still resized below.
  for (HWND hwnd : TopLevelHandles()) SendMessageW(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
  for (int i = 0; i < 3; ++i)
    for (HWND hwnd : covering[i]) {
      const RECT& r = newAreas[i];
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void PlatformRotateScreen() {
  // The rectangle starts at 0,0, so right and bottom are the width and height.
  RECT s = PlatformScreenRect();
  PlatformSetScreenSize(s.bottom, s.right);
}

int GetSystemMetrics(int index) {
  RECT s = PlatformScreenRect();
  switch (index) {
    case SM_CXSCREEN:
      return s.right;
    case SM_CYSCREEN:
      return s.bottom;
    default:
      return 0;
  }
}

// Only the work area query is supported; other actions answer FALSE and leave data untouched.
BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni) {
  if (action != SPI_GETWORKAREA || !data) return FALSE;
  *static_cast<RECT*>(data) = PlatformWorkArea();
  return TRUE;
}
