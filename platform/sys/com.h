// The COM runtime the inbox needs: IUnknown, apartment set-up, in-process class creation
// from classes the platform's services register, and common-controls initialisation.
#pragma once

#include "platform/sys/types.h"

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// {00000000-0000-0000-C000-000000000046}
extern const IID IID_IUnknown;

#define COINIT_MULTITHREADED 0x0
#define CLSCTX_INPROC_SERVER 0x1

#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)

// Counted per thread: every successful call (S_OK or S_FALSE) is matched by CoUninitialize.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                         LPVOID* ppv);

// A service makes its class creatable; `create` answers the new object's interface riid.
typedef HRESULT (*PlatformComCreateFn)(REFIID riid, void** ppv);
void PlatformRegisterComClass(REFCLSID rclsid, PlatformComCreateFn create);

#define ICC_DATE_CLASSES 0x00000100

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
