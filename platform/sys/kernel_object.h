// The objects behind the platform's HANDLEs and the process-wide table that names them.
#pragma once

#include <memory>
#include <string>

#include "platform/sys/types.h"

class CKernelObject {
 public:
  enum Kind { KIND_EVENT, KIND_MUTEX, KIND_THREAD };
  explicit CKernelObject(Kind kind) : m_kind(kind) {}
  virtual ~CKernelObject() = default;
  Kind GetKind() const { return m_kind; }
  // WAIT_OBJECT_0 or WAIT_TIMEOUT.
  virtual DWORD Wait(DWORD milliseconds) = 0;

 private:
  Kind m_kind;
};

// A new handle for the object.
HANDLE InsertHandle(std::shared_ptr<CKernelObject> object);
// The object of a live handle, or null; with a kind, null also for an object of another.
std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle);
std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle, CKernelObject::Kind kind);
bool RemoveHandle(HANDLE handle);

// Named objects of the process. `create` runs under the table's lock when the name is
// free and answers the new object (or null on failure); `existed` tells which happened.
// An object of another kind under the name answers null with `kindClash` set.
std::shared_ptr<CKernelObject> FindOrCreateNamed(
    const std::wstring& name, CKernelObject::Kind kind,
    std::shared_ptr<CKernelObject> (*create)(const std::wstring& name, void* ctx), void* ctx,
    bool* existed, bool* kindClash);
