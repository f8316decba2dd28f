// The registered resources of each instance, strings and accelerator tables.
#include "platform/win/resource.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<uintptr_t, int, UINT>;

// Guards both the resource map and the accelerator tables. It is not recursive, so no function
// here may call another that locks it, or send a message, while holding it.
std::mutex gMutex;
std::map<Key, const void*>& Resources() {
  static std::map<Key, const void*> resources;
  return resources;
}

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};
// Tables live until destroyed; those never destroyed go with the program.
std::map<AcceleratorTable*, std::unique_ptr<AcceleratorTable>>& Tables() {
  static std::map<AcceleratorTable*, std::unique_ptr<AcceleratorTable>> tables;
  return tables;
}

// GetKeyState sets the high bit of its short while the key is down, which makes the value
// negative; the toggle bit does not affect the sign.
bool Down(int vk) {
  return GetKeyState(vk) < 0;
}

}  // namespace

// Only the pointer is stored, so the data must outlive every lookup. Registering the same
// instance, type and number again replaces the earlier pointer.
void RegisterResource(HINSTANCE hInstance, ResourceType type, UINT id, const void* data) {
  std::lock_guard<std::mutex> lock(gMutex);
  Resources()[Key{uintptr_t(hInstance), int(type), id}] = data;
}

const void* FindResourceData(HINSTANCE hInstance, ResourceType type, UINT id) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = Resources().find(Key{uintptr_t(hInstance), int(type), id});
  return it == Resources().end() ? nullptr : it->second;
}

int LoadStringW(HINSTANCE hInstance, UINT id, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  auto text = static_cast<const wchar_t*>(FindResourceData(hInstance, ResourceType::String, id));
  if (!text) return 0;
  // Longer text is cut: "Hello" with maxCount 4 gives min(5, 3) = 3, so the buffer holds "Hel" and
  // the answer is 3.
  int n = std::min<int>(int(wcslen(text)), maxCount - 1);
  wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

// Each call builds a new table with its own handle, even for the same resource.
HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  auto res = static_cast<const AcceleratorResource*>(
      FindResourceData(hInstance, ResourceType::Accelerator, LOWORD(uintptr_t(name))));
  if (!res) return nullptr;
  return CreateAcceleratorTableW(res->entries, res->count);
}

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto table = std::make_unique<AcceleratorTable>();
  table->entries.assign(entries, entries + count);
  AcceleratorTable* handle = table.get();
  std::lock_guard<std::mutex> lock(gMutex);
  Tables()[handle] = std::move(table);
  return HACCEL(handle);
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
  auto* table = reinterpret_cast<AcceleratorTable*>(accel);
  std::lock_guard<std::mutex> lock(gMutex);
  return Tables().erase(table) ? TRUE : FALSE;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL accel, const MSG* msg) {
  if (!hwnd || !msg) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  std::vector<ACCEL> entries;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto* table = reinterpret_cast<AcceleratorTable*>(accel);
    // The handle is looked up by value before it is dereferenced, so a null or destroyed one just
    // answers 0.
    if (!Tables().count(table)) return 0;
    // The entries are copied so that the lock is free during SendMessageW, whose handler may load
    // or destroy tables.
    entries = table->entries;
  }
  bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT), alt = Down(VK_MENU);
  for (const ACCEL& a : entries) {
    if (!(a.fVirt & FVIRTKEY) || a.key != WORD(msg->wParam)) continue;
    // Modifiers must match exactly: an entry with only FCONTROL does not fire on Ctrl+Shift plus
    // its key.
    if (bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FSHIFT) != shift ||
        bool(a.fVirt & FALT) != alt)
      continue;
    // The high word 1 marks the command as coming from an accelerator.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
