/*
 * Keeps a process-wide table that maps class ids to creation functions. PlatformRegisterComClass
 * fills it, and CoCreateInstance looks a class up there and hands the request to the function it
 * finds.
 */
#include "platform/sys/com.h"

#include <mutex>
#include <vector>

const IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

thread_local int t_comInitCount = 0;

struct ComClass {
  CLSID clsid;
  PlatformComCreateFn create;
};

std::mutex g_classLock;
std::vector<ComClass>& Classes() {
  // Allocated once and not freed, so the table stays usable while static objects are destroyed at
  // exit.
  static std::vector<ComClass>* classes = new std::vector<ComClass>;
  return *classes;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  if (coInit != COINIT_MULTITHREADED) return E_INVALIDARG;
  return t_comInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_comInitCount > 0) --t_comInitCount;
}

void PlatformRegisterComClass(REFCLSID rclsid, PlatformComCreateFn create) {
  std::lock_guard<std::mutex> hold(g_classLock);
  for (ComClass& entry : Classes()) {
    if (entry.clsid == rclsid) {
      // Registering a class id again replaces its creator, so an id has at most one entry.
      entry.create = create;
      return;
    }
  }
  Classes().push_back(ComClass{rclsid, create});
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                         LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((clsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  PlatformComCreateFn create = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_classLock);
    for (const ComClass& entry : Classes())
      if (entry.clsid == rclsid) create = entry.create;
  }
  // The creator runs after the lock is released, so it may itself register or create classes
  // without deadlocking.
  if (create == nullptr) return REGDB_E_CLASSNOTREG;
  return create(riid, ppv);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  return icc != nullptr && icc->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
