// Window classes, the handle table, creating and destroying windows.
#include <algorithm>
#include <atomic>
#include <cwctype>
#include <unordered_map>

#include "platform/sys/ipc.h"
#include "platform/win/lower_layer_links_internal.h"
#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/window_internal.h"

// The layers below reach the window system through links it registers before main.
[[maybe_unused]] static const bool kLowerLayerLinks = RegisterLowerLayerLinks();

namespace win {
namespace {

// Guards gTable alone. Code that needs both locks takes the tree lock first and this one inside
// it, as Unlink and PlaceInZOrder do; the reverse order could deadlock with them.
std::mutex gTableMutex;
std::unordered_map<uintptr_t, Window*> gTable;
// Handles count up by 8 (0x10000, 0x10008, ...) and are not given out again, so a stale handle
// finds nothing instead of a newer window.
std::atomic<uintptr_t> gNextHandle{0x10000};
// Shared pointers, because a window holds its class too: UnregisterClassW can drop the entry here
// while windows of the class live on.
std::vector<std::shared_ptr<WindowClass>> gClasses;
// In z-order from bottom to top, so the last element is the window in front; topmost windows form
// a band at the end.
std::vector<Window*> gTopLevels;

bool SameClassName(const std::wstring& a, LPCWSTR b) {
  size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Turns an integer name into text, 5 into "#5", so both kinds of name live in one list and are
// compared by the same function.
std::wstring ClassKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(uintptr_t(name));
  return name;
}

std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  std::wstring key = ClassKey(name);
  for (auto& c : gClasses)
    if (SameClassName(c->name, key.c_str())) return c;
  return nullptr;
}

// Takes the window out of its sibling list and the handle table. From then on Find fails for its
// handle, which is what Call checks before it deletes a window whose handler was still running.
void Unlink(Window* w) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  std::vector<Window*>& list = w->parent ? w->parent->children : gTopLevels;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  std::lock_guard<std::mutex> lock(gTableMutex);
  gTable.erase(uintptr_t(w->hwnd));
}

// CW_USEDEFAULT in x decides y as well, and in cx it decides cy. A top-level window then takes the
// work area's corner or size, a child takes zeros. Negative sizes become empty: 10, 20, -5, 30
// gives the rectangle (10, 20, 10, 50).
void DefaultPlacement(Window* w, int x, int y, int cx, int cy) {
  RECT work = PlatformWorkArea();
  bool top = !w->IsChild();
  if (x == CW_USEDEFAULT) {
    x = top ? work.left : 0;
    y = top ? work.top : 0;
  }
  if (cx == CW_USEDEFAULT) {
    cx = top ? work.right - work.left : 0;
    cy = top ? work.bottom - work.top : 0;
  }
  SetRect(&w->rect, x, y, x + std::max(cx, 0), y + std::max(cy, 0));
}

void SendDestroy(Window* w) {
  {
    std::lock_guard<std::recursive_mutex> tree(TreeLock());
    w->destroyed = true;  // from here on DestroyWindow on it does nothing
  }
  CallHandle(w->hwnd, WM_DESTROY, 0, 0);
  // Handles are kept rather than pointers, because one child's handler may destroy another; Find
  // then skips the one that is gone. The parent hears WM_DESTROY before its children.
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> tree(TreeLock());
    for (Window* c : w->children) children.push_back(c->hwnd);
  }
  for (HWND c : children)
    if (Window* cw = Find(c)) SendDestroy(cw);
}

void Release(Window* w) {
  std::vector<Window*> children;
  {
    std::lock_guard<std::recursive_mutex> tree(TreeLock());
    // A copy, since releasing each child removes it from w->children while the loop runs.
    children = w->children;
  }
  for (Window* c : children) Release(c);
  KillTimersOf(w->hwnd);
  DropMessagesFor(w->hwnd);
  FreeSurface(w);
  Unlink(w);
  // With a handler of this window still on the stack the object must survive; Call deletes it when
  // the outermost one returns.
  if (w->calls == 0) delete w;
}

}  // namespace

Window* Find(HWND hwnd) {
  std::lock_guard<std::mutex> lock(gTableMutex);
  auto it = gTable.find(uintptr_t(hwnd));
  return it == gTable.end() ? nullptr : it->second;
}

// Reads the thread under the lock: a window is unlinked under the same lock before it is deleted,
// so it can't vanish in between. Gives 0 for an unknown handle.
DWORD OwnerThread(HWND hwnd) {
  std::lock_guard<std::mutex> lock(gTableMutex);
  auto it = gTable.find(uintptr_t(hwnd));
  return it == gTable.end() ? 0 : it->second->threadId;
}

std::vector<Window*>& TopLevels() {
  return gTopLevels;
}

// A local static, so it exists by the first use even before main. It is recursive so that code
// holding it may still call SetStyle or PlaceInZOrder.
std::recursive_mutex& TreeLock() {
  static std::recursive_mutex lock;
  return lock;
}

void SetStyle(Window* w, DWORD style) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  w->style = style;
}

std::vector<HWND> TopLevelHandles() {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  std::vector<HWND> out;
  for (Window* w : gTopLevels) out.push_back(w->hwnd);
  return out;
}

// Counts nested handler calls so that a window can be destroyed from inside its own handler: calls
// is 1, Release unlinks but keeps the object, and the count reaching 0 here deletes it. After Call
// returns, w may be gone, so look it up again by handle.
LRESULT Call(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w->proc) return 0;
  HWND hwnd = w->hwnd;
  ++w->calls;
  LRESULT result = w->proc(hwnd, msg, wParam, lParam);
  if (--w->calls == 0 && w->destroyed && !Find(hwnd)) delete w;
  return result;
}

LRESULT CallHandle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  return w ? Call(w, msg, wParam, lParam) : 0;
}

bool IsReallyVisible(const Window* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// Adds up the offsets along the parent chain: a child at (5, 5) in a top-level window at (0, 26)
// starts at (5, 31).
POINT ScreenOrigin(const Window* w) {
  POINT p{0, 0};
  for (; w; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

void PlaceInZOrder(Window* w, HWND insertAfter) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  std::vector<Window*>& list = w->parent ? w->parent->children : gTopLevels;
  // Taken out before a position is looked for, as erasing later would invalidate the iterator.
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  if (!w->parent) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
  }
  auto pos = list.end();  // top of its band
  if (insertAfter == HWND_BOTTOM) {
    pos = list.begin();
    if (w->IsTopmost())
      pos = std::find_if(list.begin(), list.end(), [](Window* o) { return o->IsTopmost(); });
  } else if (Window* after = (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
                              insertAfter == HWND_NOTOPMOST)
                                 ? nullptr
                                 : Find(insertAfter)) {
    // If that window is not a sibling, w goes to the top instead.
    auto it = std::find(list.begin(), list.end(), after);
    pos = it == list.end() ? list.end() : it;  // just below `after`
  }
  // Keeps ordinary windows below the topmost band. With A, B, C where B and C are topmost, an
  // ordinary D sent to the top has its position pulled back from the end to B, giving A, D, B, C.
  if (!w->parent && !w->IsTopmost()) {
    auto firstTopmost =
        std::find_if(list.begin(), list.end(), [](Window* o) { return o->IsTopmost(); });
    if (pos > firstTopmost) pos = firstTopmost;
  }
  if (!w->parent && w->IsTopmost()) {
    auto firstTopmost =
        std::find_if(list.begin(), list.end(), [](Window* o) { return o->IsTopmost(); });
    if (pos < firstTopmost) pos = firstTopmost;
  }
  list.insert(pos, w);
  MarkScreenDirty();
}

// Searches afresh in each round, front window first, because destroying one may take others with
// it. The lock is released before DestroyWindow runs any handlers.
void DestroyAllWindowsOfThread(DWORD threadId) {
  for (;;) {
    Window* w;
    {
      std::lock_guard<std::recursive_mutex> tree(TreeLock());
      auto it = std::find_if(gTopLevels.rbegin(), gTopLevels.rend(),
                             [&](Window* t) { return t->threadId == threadId; });
      if (it == gTopLevels.rend()) return;
      w = *it;
    }
    // DestroyWindow refuses such a window and would leave it in the list, so the loop would never
    // end without this branch.
    if (w->destroyed) {  // destroyed inside its own handler: just let it go
      Release(w);
      continue;
    }
    DestroyWindow(w->hwnd);
  }
}

}  // namespace win

using namespace win;

WORD RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || FindClass(wc->lpszClassName)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = ClassKey(wc->lpszClassName);
  c->wc = *wc;
  c->wc.lpszClassName = nullptr;  // the caller's text may go away
  c->instance = wc->hInstance;
  gClasses.push_back(c);
  return WORD(0xC000 + gClasses.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  auto c = FindClass(className);
  if (!c) return FALSE;
  gClasses.erase(std::remove(gClasses.begin(), gClasses.end(), c), gClasses.end());
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
  auto c = FindClass(className);
  if (!c || !wc) return FALSE;
  *wc = c->wc;
  wc->lpszClassName = className;
  return TRUE;
}

// Cuts the name to fit and returns the length without the terminator: "Owner" with maxCount 4
// gives "Own" and 3.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  Window* w = Find(hwnd);
  if (!w || !buffer || maxCount <= 0) return 0;
  int n = std::min<int>(int(w->cls->name.size()), maxCount - 1);
  wmemcpy(buffer, w->cls->name.c_str(), n);
  buffer[n] = 0;
  return n;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE hInstance,
                     LPVOID param) {
  auto cls = FindClass(className);
  if (!cls) return nullptr;
  Window* parentWindow = Find(parent);
  if ((style & WS_CHILD) && !parentWindow) return nullptr;
  // A top-level window needs the screen: when it cannot be opened, no window is made.
  if (!(style & WS_CHILD) && !GetBackend()->Ready()) return nullptr;
  EnsureQueue();
  auto* w = new Window;
  w->hwnd = HWND(gNextHandle.fetch_add(8));
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  w->text = windowName ? windowName : L"";
  w->style = style;
  w->exStyle = exStyle;
  if (style & WS_CHILD) {
    w->parent = parentWindow;
    w->id = LONG_PTR(menuOrId);
  } else {
    w->owner = parentWindow ? TopLevelOf(parentWindow)->hwnd : nullptr;
  }
  w->extra.assign(size_t(std::max(cls->wc.cbWndExtra, 0)) + 16, 0);
  w->threadId = GetCurrentThreadId();
  DefaultPlacement(w, x, y, width, height);
  {
    std::lock_guard<std::mutex> lock(gTableMutex);
    gTable[uintptr_t(w->hwnd)] = w;
  }
  PlaceInZOrder(w, HWND_TOP);
  ResizeSurface(w);
  HWND hwnd = w->hwnd;
  CREATESTRUCTW cs{
      param,           hInstance,        menuOrId,          parent,      int(w->Height()),
      int(w->Width()), int(w->rect.top), int(w->rect.left), LONG(style), windowName,
      className,       exStyle};
  if (CallHandle(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!(w = Find(hwnd))) return nullptr;
  Call(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->Width(), w->Height()));
  if (!(w = Find(hwnd))) return nullptr;
  Call(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (!(w = Find(hwnd))) return nullptr;
  if (style & WS_VISIBLE) {
    SetStyle(w, w->style & ~DWORD(WS_VISIBLE));
    ShowWindow(hwnd, SW_SHOW);
  }
  return Find(hwnd) ? hwnd : nullptr;
}

// Hides the window and drops it from input and focus before WM_DESTROY goes out, then frees the
// whole subtree. Returns FALSE for an unknown handle or a window already being destroyed.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroyed) return FALSE;
  // Owned popups go first, as they would be useless without their owner.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> tree(TreeLock());
    for (Window* t : TopLevels())
      if (t->owner == hwnd) owned.push_back(t->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  // The popups' handlers may have destroyed this window in the meantime.
  if (!(w = Find(hwnd)) || w->destroyed) return FALSE;
  if (w->style & WS_VISIBLE) MarkScreenDirty();
  SetStyle(w, w->style & ~DWORD(WS_VISIBLE));
  ForgetWindowInInput(w);
  ForgetWindowInFocus(w);
  if (!(w = Find(hwnd))) return TRUE;
  SendDestroy(w);
  if ((w = Find(hwnd))) Release(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr;
}

// Searches from the front window back. A null argument matches anything; class names ignore case,
// titles do not.
static HWND FindLocalWindow(LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard<std::recursive_mutex> tree(TreeLock());
  for (auto it = TopLevels().rbegin(); it != TopLevels().rend(); ++it) {
    Window* w = *it;
    if (w->destroyed) continue;
    if (className && !SameClassName(w->cls->name, ClassKey(className).c_str())) continue;
    if (windowName && w->text != windowName) continue;
    return w->hwnd;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (HWND found = FindLocalWindow(className, windowName)) return found;
  // Other processes are asked only for a class given as text, and only after the local search has
  // failed.
  if (className && !IS_INTRESOURCE(className)) return RemoteFindWindow(className);
  return nullptr;
}
