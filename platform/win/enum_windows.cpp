/*
 * Calls back for a window's descendants at every depth, a parent before its children, from handles
 * gathered beforehand.
 */
#include <vector>

#include "platform/win/shellui/dialog.h"
#include "platform/win/window_internal.h"

namespace {

void CollectDescendants(win::Window* parent, std::vector<HWND>* out) {
  for (win::Window* child : parent->children) {
    if (child->destroyed) continue;
    out->push_back(child->hwnd);
    CollectDescendants(child, out);
  }
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  win::Window* w = win::Find(parent);
  if (w == nullptr || proc == nullptr) return FALSE;
  // A snapshot, so the callback may move or destroy windows.
  std::vector<HWND> children;
  CollectDescendants(w, &children);
  // Windows destroyed by an earlier callback are skipped. A false answer ends the walk, but the
  // result stays TRUE.
  for (HWND child : children)
    if (IsWindow(child) && !proc(child, lParam)) break;
  return TRUE;
}
