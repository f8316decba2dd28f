// The program's resources (strings, menus, dialogs, accelerators, icons, bitmaps) are
// compiled into the program as tables and registered with the platform under the
// program's instance handle; the Load functions find them by number.
#pragma once

#include "platform/win/win.h"

enum class ResourceType { String, Menu, Dialog, Accelerator, Icon, Bitmap };

// A resource is an opaque pointer to data whose layout belongs to its type:
//   String       const wchar_t* (zero-terminated)
//   Accelerator  const AcceleratorResource*
//   Menu, Dialog, Icon, Bitmap: the structures of platform/win/shellui/menu.h, dialog.h and
//   platform/gdi/gdi.h
void RegisterResource(HINSTANCE hInstance, ResourceType type, UINT id, const void* data);
const void* FindResourceData(HINSTANCE hInstance, ResourceType type, UINT id);

struct AcceleratorResource {
  const ACCEL* entries;
  int count;
};

// Copies string `id` into buffer (at most maxCount - 1 characters and a terminator) and
// answers the number of characters copied; 0 when the string does not exist.
int LoadStringW(HINSTANCE hInstance, UINT id, LPWSTR buffer, int maxCount);
HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR name);
