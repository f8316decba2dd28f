/*
 * Reads and flips a registry setting and words the menu item and the restart notice to match. The
 * stored value is inverted: nonzero means the mode is off. Read caches it in m_nModeOff, and
 * ItemTextId and Toggle go by that cache, so call Read first.
 */
#include "app/shell/conversation_mode.h"

#include "app/resources/resource_ids.h"
#include "platform/sys/registry.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/msgbox.h"

namespace {

#define SETTING_TEXT_CHARS 260

// Opens the key or creates it when missing. The caller owns the handle and must close it.
HKEY OpenSettingsKey() {
  HKEY hKey = nullptr;
  DWORD dwDisposition = 0;
  WCHAR szClass[1] = {0};
  if (RegCreateKeyExW(HKEY_CURRENT_USER, INBOX_SETTINGS_KEY, 0, szClass, 0, KEY_ALL_ACCESS, nullptr,
                      &hKey, &dwDisposition) != ERROR_SUCCESS)
    return nullptr;
  return hKey;
}

}  // namespace

BOOL ReadSetting(LPCWSTR szName, DWORD* pdwValue) {
  HKEY hKey = OpenSettingsKey();
  if (hKey == nullptr) return FALSE;
  DWORD dwType = REG_NONE;
  DWORD dwValue = 0;
  DWORD cbValue = sizeof(dwValue);
  // A value of another type (a text, say) says nothing about the mode.
  if (RegQueryValueExW(hKey, szName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue),
                       &cbValue) == ERROR_SUCCESS &&
      dwType == REG_DWORD && cbValue == sizeof(dwValue))
    *pdwValue = dwValue;
  RegCloseKey(hKey);
  // TRUE only says that the key was opened; the value itself may have been absent or of another
  // type.
  return TRUE;
}

void WriteSetting(LPCWSTR szName, DWORD dwValue) {
  HKEY hKey = OpenSettingsKey();
  if (hKey == nullptr) return;
  RegSetValueExW(hKey, szName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                 sizeof(dwValue));
  // Registry writes reach storage lazily; flushing keeps the new value from being lost if the
  // device restarts abruptly.
  RegFlushKey(hKey);
  RegCloseKey(hKey);
}

int CConversationMode::Read() {
  // Seeding with the cached state makes an absent value harmless: ReadSetting answers TRUE but
  // leaves the seed, so the state stays as it was.
  DWORD dwValue = static_cast<DWORD>(m_nModeOff);
  if (ReadSetting(CONVERSATION_MODE_VALUE, &dwValue)) m_nModeOff = dwValue != 0 ? 1 : 0;
  return m_nModeOff;
}

UINT CConversationMode::ItemTextId() const {
  return m_nModeOff != 0 ? IDS_ENABLE_CONVERSATION_MODE : IDS_DISABLE_CONVERSATION_MODE;
}

// m_nModeOff is left alone, so two calls without a Read between them write the same value twice.
int CConversationMode::Toggle(HWND hWndOwner, HINSTANCE hInstance) {
  UINT uNoticeId;
  if (m_nModeOff != 0) {
    WriteSetting(CONVERSATION_MODE_VALUE, 0);
    uNoticeId = IDS_REBOOT_TO_ENABLE;
  } else {
    WriteSetting(CONVERSATION_MODE_VALUE, 1);
    uNoticeId = IDS_REBOOT_TO_DISABLE;
  }
  // Zeroed buffers leave an empty text if a string cannot be loaded.
  WCHAR szText[SETTING_TEXT_CHARS] = {0};
  WCHAR szCaption[SETTING_TEXT_CHARS] = {0};
  LoadStringW(hInstance, uNoticeId, szText, SETTING_TEXT_CHARS);
  LoadStringW(hInstance, IDS_CONVERSATION_MODE, szCaption, SETTING_TEXT_CHARS);
  MessageBoxProc pfnBox = m_pfnMessageBox != nullptr ? m_pfnMessageBox : MessageBoxW;
  return pfnBox(hWndOwner, szText, szCaption, MB_OK | MB_ICONEXCLAMATION);
}
