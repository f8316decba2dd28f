// The registry of the current user, kept in memory and written to
// $XDG_CONFIG_HOME/morvane/registry when a key is flushed (and when the process ends).
// Key paths and value names compare without regard to case.
#pragma once

#include "platform/sys/types.h"

typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001

#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

struct SECURITY_ATTRIBUTES;

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM samDesired, SECURITY_ATTRIBUTES* security, PHKEY result,
                     DWORD* disposition);
// With data null, answers the size in *cbData; with a buffer too small, ERROR_MORE_DATA and
// the size needed in *cbData.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* cbData);
LONG RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD cbData);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR valueName);
LONG RegCloseKey(HKEY hKey);
// Writes the whole registry to disk atomically when it holds unsaved changes.
LONG RegFlushKey(HKEY hKey);

// Tests: forget the registry in memory, unsaved changes included, and read it again from
// the current user's folder (after changing XDG_CONFIG_HOME, or to act as a restart).
void PlatformRegistryReload();
