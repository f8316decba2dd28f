// The platform's conversation mode for text messages: a registry value that the inbox only
// shows in its Tools menu and toggles. A change takes effect after the device restarts,
// which the toggle tells the user.
#pragma once

#include "platform/win/win.h"

#define INBOX_SETTINGS_KEY L"Software\\Microsoft\\Inbox\\Settings\\OEM"
#define CONVERSATION_MODE_VALUE L"SMSInboxThreadingDisabled"

// Reads a 32-bit value of the inbox's settings key, creating the key when it is missing.
// The output keeps its value when the value is absent or not a 32-bit number. FALSE when
// the key can be neither opened nor created.
BOOL ReadSetting(LPCWSTR szName, DWORD* pdwValue);
// Writes a 32-bit value and flushes it to storage. Failures are not reported: the user
// cannot do anything about them.
void WriteSetting(LPCWSTR szName, DWORD dwValue);

typedef int (*MessageBoxProc)(HWND hWndOwner, LPCWSTR szText, LPCWSTR szCaption, UINT uType);

class CConversationMode {
 public:
  // Reads the setting again; a value that cannot be read leaves the state last known.
  // Answers conversation-mode-off.
  int Read();
  // Last value read; not 0 when conversation mode is off.
  int ModeOff() const { return m_nModeOff; }
  // The text of the Tools item for the state last read: "Enable Conversation Mode" while
  // the mode is off, "Disable Conversation Mode" while it is on.
  UINT ItemTextId() const;
  // Writes the opposite of the state last read and shows the reboot notice owned by
  // hWndOwner, with texts from hInstance's string table. The state itself changes at the
  // next Read. Answers the notice's answer.
  int Toggle(HWND hWndOwner, HINSTANCE hInstance);

  // The notice goes through this (MessageBoxW unless a test answers it).
  void SetMessageBox(MessageBoxProc pfnMessageBox) { m_pfnMessageBox = pfnMessageBox; }

 private:
  int m_nModeOff = 0;
  MessageBoxProc m_pfnMessageBox = nullptr;
};
