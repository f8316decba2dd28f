// The MMS settings module. It is loaded into the program and uses the program's own window
// system and registry, so it links against nothing: the program exports those functions.
#include "platform/mail/mms.h"

#include <string>

#include "platform/mail/mail_forms.h"
#include "platform/sys/registry.h"

namespace {
// Gives an empty string for a null key, a failed query or a value that is not REG_SZ, so the form
// opens with a blank field.
std::wstring ReadValue(HKEY key, LPCWSTR name) {
  WCHAR buffer[512] = {0};
  // One character of the zeroed buffer is withheld from the query, so the text ends in a
  // terminator even if it was stored without one.
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  if (!key ||
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::wstring();
  return buffer;
}

bool WriteValue(HKEY key, LPCWSTR name, const std::wstring& value) {
  // The size is in bytes and includes the terminator: a text of 3 characters is written as 4 *
  // sizeof(WCHAR).
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int DoMMSGeneralSettings(DWORD dwReserved1,
                                                                           DWORD dwReserved2,
                                                                           HWND hwndOwner,
                                                                           DWORD dwReserved3) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, MMS_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return 0;
  FormSpec spec;
  spec.strTitle = L"MMS Settings";
  spec.fields = {{L"MMSC address:", ReadValue(key, L"MMSC"), true},
                 {L"Proxy:", ReadValue(key, L"Proxy"), true}};
  spec.uMenuId = kSettingsMenuId;
  INT_PTR answer = RunForm(hwndOwner ? hwndOwner : GetActiveWindow(), &spec);
  // RunForm fills the fields on Cancel too, so the answer is tested first and nothing is written
  // unless it is IDOK. The indexes follow the order of spec.fields above.
  bool saved = answer == IDOK && WriteValue(key, L"MMSC", spec.fields[0].strText) &&
               WriteValue(key, L"Proxy", spec.fields[1].strText) &&
               RegFlushKey(key) == ERROR_SUCCESS;
  RegCloseKey(key);
  return saved ? 1 : 0;
}
