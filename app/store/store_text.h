// Texts of the program's string table as the store access uses them.
#pragma once

#include <string>

#include "platform/sys/types.h"

// The instance whose string table is read; the shell sets it at start.
void SetStoreTextInstance(HINSTANCE hInstance);
// String nId, at most 259 characters; empty when there is no such string.
std::wstring LoadStoreString(UINT nId);
// "The message store is damaged: PATH", naming the store file sessions open.
std::wstring DamagedStoreText();
