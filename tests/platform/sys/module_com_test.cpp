/*
 * Checks the Win32-style module calls and a small part of COM against what callers of the Windows
 * API expect. The module tests load a real shared library that lies beside the test program; the
 * COM test registers a factory for CCounted and follows its reference count from creation to
 * release.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/com.h"
#include "platform/sys/error.h"
#include "platform/sys/module.h"

TEST(ModuleTest, ProgramPathNamesThisTest) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring text(path, n);
  EXPECT_EQ(text[0], L'/');
  // The expected ending, slash included, is 16 characters long.
  EXPECT_EQ(text.substr(text.size() - 16), L"/sys_module_test");
  wchar_t small[5];
  // A buffer that is too small is filled, not left alone: four characters and the terminator, with
  // the buffer's size of 5 as the return value.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(small), text.substr(0, 4));
}

TEST(ModuleTest, BareDllNameLoadsTheModuleBesideTheProgram) {
  typedef int (*AnswerFn)();
  // The lower-case .dll name has to lead to the .so file, and the .so name has to work as it
  // stands.
  for (const wchar_t* name :
       {L"sys_test_module.dll", L"SYS_TEST_MODULE.DLL", L"sys_test_module.so"}) {
    HMODULE module = LoadLibraryW(name);
    if (name[0] == L'S') {
      EXPECT_EQ(module, nullptr);  // the file's own name keeps its case
      continue;
    }
    ASSERT_NE(module, nullptr) << name;
    AnswerFn answer = reinterpret_cast<AnswerFn>(GetProcAddressW(module, L"SysTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    wchar_t file[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, file, MAX_PATH);
    EXPECT_EQ(std::wstring(file, n).substr(n - 19), L"/sys_test_module.so");
    EXPECT_EQ(GetProcAddress(module, "DoMMSGeneralSettings"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
    // One LoadLibraryW gives one reference, so the second release has nothing left to free.
    EXPECT_FALSE(FreeLibrary(module));
  }
  EXPECT_EQ(LoadLibraryW(L"absent.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

namespace {

const CLSID kTestClass = {0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0, 0, 0xF8, 0x1E, 0xF3, 0x2E}};

struct CCounted : IUnknown {
  // The count starts at 1 for the creator, so whoever calls `new` owes one Release.
  ULONG m_cRef = 1;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override {
    ULONG left = --m_cRef;
    if (left == 0) delete this;
    return left;
  }
};

HRESULT CreateCounted(REFIID riid, void** ppv) {
  CCounted* object = new CCounted;
  HRESULT hr = object->QueryInterface(riid, ppv);
  // Gives up the creator's reference. On success the count goes 1, 2, 1 and the caller holds the
  // last one; when QueryInterface refuses, it falls to 0 here and the object is deleted.
  object->Release();
  return hr;
}

}  // namespace

TEST(ComTest, CreatesRegisteredClassesOnly) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  PlatformRegisterComClass(kTestClass, CreateCounted);
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
  // S_FALSE means already initialised, yet it counts as a success and needs its own
  // CoUninitialize, hence the two calls.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();

  INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  EXPECT_EQ(sizeof icc, 8u);
  EXPECT_TRUE(InitCommonControlsEx(&icc));
}
