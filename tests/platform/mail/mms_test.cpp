// The MMS settings module loaded at run time as the inbox loads it: its settings screen
// saves to the registry and answers more than 0 only when saved.
#include "platform/mail/mms.h"

#include <deque>
#include <functional>

#include "platform/mail/mail.h"
#include "platform/mail/mail_forms.h"
#include "platform/sys/module.h"
#include "platform/sys/registry.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"
#include "tests/support/mapi_test_util.h"

namespace {
// The module takes these from the program; referring to them keeps them in this one.
volatile auto g_keepMail = &MailComposeMessage;
volatile auto g_keepRegFlush = &RegFlushKey;

// Loads the settings module afresh for each test, with the registry kept in the test's own
// directory.
class MmsTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    // Must be set before the registry reloads, so that it is read from and saved to the temporary
    // directory instead of the user's own settings.
    setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    PlatformRegistryReload();
    m_screen.reset(new HeadlessScreen(240, 400));
    const char* bin = std::getenv("MORVANE_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::wstring folder(bin, bin + strlen(bin));
    // LoadLibraryW looks for the module in this folder, so it has to be set first.
    PlatformSetModuleFolder(folder.c_str());
    m_module = LoadLibraryW(L"mms.dll");
    ASSERT_NE(m_module, nullptr);
    m_settings =
        reinterpret_cast<DoMMSGeneralSettingsFn>(GetProcAddress(m_module, "DoMMSGeneralSettings"));
    ASSERT_NE(m_settings, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion stopped SetUp halfway, so the module may be null here.
    if (m_module) FreeLibrary(m_module);
    PlatformSetModuleFolder(L"");
    m_screen.reset();
    unsetenv("XDG_CONFIG_HOME");
    // Reloading after the variable is removed drops the test's values from the registry in memory.
    PlatformRegistryReload();
    TempStoreTest::TearDown();
  }
  // Runs the settings with steps played on the open screen; none left cancels it.
  int RunSettings(std::deque<std::function<void(HWND)>> steps) {
    // The hook refers to steps, a parameter of this call, so it is replaced below before the
    // function returns.
    m_screen->SetIdleHook([&] {
      HWND form = FindWindowW(nullptr, L"MMS Settings");
      if (!form) {
        m_screen->Backend()->Wake();
        return false;
      }
      if (steps.empty()) {
        PlatformPressSoftKey(1);
      } else {
        steps.front()(form);
        // The step runs in place and is removed afterwards, as it must stay in the deque until it
        // returns.
        steps.pop_front();
      }
      return true;
    });
    // Blocks until the settings form closes; the hook plays the steps meanwhile.
    int answer = m_settings(0, 0, nullptr, 0);
    HeadlessBackend* backend = m_screen->Backend();
    m_screen->SetIdleHook([backend] {
      backend->Wake();
      return false;
    });
    return answer;
  }
  // Reads the value back through the registry, not the form. A key that cannot be opened gives an
  // empty string.
  std::wstring Saved(LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, MMS_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return L"";
    WCHAR buffer[256] = {0};
    // One character of the zeroed buffer is held back, so the text ends in a NUL even if the
    // stored value has none.
    DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return buffer;
  }
  std::unique_ptr<HeadlessScreen> m_screen;
  HMODULE m_module = nullptr;
  DoMMSGeneralSettingsFn m_settings = nullptr;
};

TEST_F(MmsTest, SavedSettingsPersistAndCancelKeepsThem) {
  int answer = RunSettings(
      {[](HWND form) { SetDlgItemTextW(form, kFirstFieldId, L"http://mms.example.com"); },
       [](HWND) { PlatformPressSoftKey(0); }});
  EXPECT_GT(answer, 0);
  EXPECT_EQ(Saved(L"MMSC"), L"http://mms.example.com");
  std::wstring shown;
  // The only step notes the saved address and overwrites it. No step is left after that, so the
  // hook presses soft key 1 and the edit must be lost.
  answer = RunSettings({[&](HWND form) {
    WCHAR text[128] = {0};
    GetDlgItemTextW(form, kFirstFieldId, text, 128);
    shown = text;
    SetDlgItemTextW(form, kFirstFieldId, L"changed but cancelled");
  }});
  // A cancelled form answers 0, and the value saved by the first run must still be there.
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(shown, L"http://mms.example.com");
  EXPECT_EQ(Saved(L"MMSC"), L"http://mms.example.com");
}
}  // namespace
