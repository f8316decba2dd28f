// The registry's contents and their text form on disk:
//   morvane-registry 1
//   [Software\Microsoft\Inbox\Settings\OEM]
//   SMSInboxThreadingDisabled=4:01000000
// Names are UTF-8 with '%', '=', '[', ']' and control bytes written as %XX; data is the type
// number and the value's bytes in hex.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sys/types.h"

struct RegistryValue {
  std::wstring strName;  // as first written
  DWORD dwType = 0;
  std::vector<BYTE> data;
};

struct RegistryKey {
  std::wstring strPath;                          // as first written
  std::map<std::wstring, RegistryValue> values;  // by folded name
};

// Keys by folded path ("" is the root of the current user).
typedef std::map<std::wstring, RegistryKey> RegistryData;

// The case-free form used to compare key paths and value names.
std::wstring FoldRegistryName(const std::wstring& name);

std::string SerializeRegistry(const RegistryData& data);
// False with the number of the first bad line when the text is not a registry.
bool ParseRegistry(const std::string& text, RegistryData* data, int* badLine);
