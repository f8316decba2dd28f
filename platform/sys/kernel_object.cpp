/*
 * Keeps two process-wide tables of shared objects: one goes from handle to object, the other from
 * name to object. Names hold only weak references, so a name comes free once the last shared owner
 * lets go.
 */
#include "platform/sys/kernel_object.h"

#include <map>
#include <mutex>

#include "platform/sys/handle_registry.h"

namespace {

typedef CHandleRegistry<CKernelObject, std::shared_ptr<CKernelObject>> HandleTable;

HandleTable& Handles() {
  static HandleTable* table = new HandleTable(HandleValues::Numbers, 0x1000);  // lives to the end
  return *table;
}

struct NameTable {
  std::mutex lock;
  std::map<std::wstring, std::weak_ptr<CKernelObject>> objects;
};

NameTable& Names() {
  // Never deleted, so code that runs during process exit can still use it.
  static NameTable* table = new NameTable;
  return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<CKernelObject> object) {
  // Read before the call below, because the order in which arguments are evaluated is not fixed
  // and the move may empty the pointer first.
  int nKind = object != nullptr ? object->GetKind() : 0;
  return Handles().Add(std::move(object), nKind);
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle) {
  return Handles().Share(handle);
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle, CKernelObject::Kind kind) {
  return Handles().Share(handle, kind);
}

bool RemoveHandle(HANDLE handle) {
  return Handles().Remove(handle) != nullptr;  // the last reference goes outside the lock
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
    // An expired entry locks to null and falls through to creation, which overwrites it.
    if (std::shared_ptr<CKernelObject> object = it->second.lock()) {
      if (object->GetKind() != kind) {
        *kindClash = true;
        return nullptr;
      }
      *existed = true;
      return object;
    }
  }
  // The lock is still held, so two callers cannot both create the name; `create` must not call
  // back into this function, or it deadlocks.
  std::shared_ptr<CKernelObject> object = create(name, ctx);
  if (object) table.objects[name] = object;
  return object;
}
