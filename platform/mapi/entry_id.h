// Entry identifiers: 16 opaque bytes naming a store, folder or message of the database.
// The object's kind and its row number both sit in the first 16 bytes, so comparing those
// tells any two objects apart.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mapi/mapi.h"

typedef std::vector<BYTE> EntryBytes;

struct EntryRef {
  ULONG ulKind = 0;  // MAPI_STORE, MAPI_FOLDER or MAPI_MESSAGE
  int64_t nId = 0;
};

constexpr ULONG kEntryIdSize = 16;

EntryBytes EncodeEntryId(ULONG ulKind, int64_t nId);
// The same into bytes already there, reusing their storage.
void EncodeEntryIdInto(ULONG ulKind, int64_t nId, EntryBytes* bytes);
// False for bytes that are not one of our identifiers.
bool DecodeEntryId(ULONG cb, const void* lpb, EntryRef* ref);
bool DecodeEntryId(const EntryBytes& bytes, EntryRef* ref);
