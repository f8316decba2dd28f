#include "platform/sys/kernel_object.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<CKernelObject>> objects;
  uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // lives until the very end of the process
  return *table;
}

struct NameTable {
  std::mutex lock;
  std::map<std::wstring, std::weak_ptr<CKernelObject>> objects;
};

NameTable& Names() {
  static NameTable* table = new NameTable;
  return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<CKernelObject> object) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  uintptr_t value = table.next;
  table.next += 4;  // never reused, never odd
  table.objects[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it != table.objects.end() ? it->second : nullptr;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<CKernelObject> last;  // destroyed outside the lock
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return false;
  last = std::move(it->second);
  table.objects.erase(it);
  return true;
}

std::shared_ptr<CKernelObject> FindOrCreateNamed(
    const std::wstring& name, CKernelObject::Kind kind,
    std::shared_ptr<CKernelObject> (*create)(const std::wstring& name, void* ctx), void* ctx,
    bool* existed, bool* kindClash) {
  NameTable& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  *existed = false;
  *kindClash = false;
  auto it = table.objects.find(name);
  if (it != table.objects.end()) {
    if (std::shared_ptr<CKernelObject> object = it->second.lock()) {
      if (object->GetKind() != kind) {
        *kindClash = true;
        return nullptr;
      }
      *existed = true;
      return object;
    }
  }
  std::shared_ptr<CKernelObject> object = create(name, ctx);
  if (object) table.objects[name] = object;
  return object;
}
