/*
 * Packs an object's kind and row number into a fixed 16-byte layout and unpacks it again, refusing
 * bytes that don't fit.
 */
#include "platform/mapi/entry_id.h"

namespace {
constexpr BYTE kMark0 = 'M';
constexpr BYTE kMark1 = 'V';
constexpr BYTE kVersion = 1;
}  // namespace

EntryBytes EncodeEntryId(ULONG ulKind, int64_t nId) {
  EntryBytes bytes;
  EncodeEntryIdInto(ulKind, nId, &bytes);
  return bytes;
}

void EncodeEntryIdInto(ULONG ulKind, int64_t nId, EntryBytes* bytes) {
  bytes->assign(kEntryIdSize, 0);
  BYTE* b = bytes->data();
  b[4] = kMark0;
  b[5] = kMark1;
  b[6] = static_cast<BYTE>(ulKind);
  b[7] = kVersion;
  uint64_t value = static_cast<uint64_t>(nId);
  // Lowest byte first on any machine: row 258 (0x0102) gives b[8] = 2, b[9] = 1, then zeros.
  for (int i = 0; i < 8; ++i) b[8 + i] = static_cast<BYTE>(value >> (8 * i));
}

bool DecodeEntryId(ULONG cb, const void* lpb, EntryRef* ref) {
  if (cb != kEntryIdSize || !lpb) return false;
  const BYTE* b = static_cast<const BYTE*>(lpb);
  if (b[0] || b[1] || b[2] || b[3] || b[4] != kMark0 || b[5] != kMark1 || b[7] != kVersion)
    return false;
  ULONG kind = b[6];
  if (kind != MAPI_STORE && kind != MAPI_FOLDER && kind != MAPI_MESSAGE) return false;
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(b[8 + i]) << (8 * i);
  // Zero is no row number, and a value above INT64_MAX would turn negative in the cast below.
  if (value == 0 || value > static_cast<uint64_t>(INT64_MAX)) return false;
  // A null ref just checks the bytes; a refused identifier leaves ref untouched.
  if (ref) {
    ref->ulKind = kind;
    ref->nId = static_cast<int64_t>(value);
  }
  return true;
}

bool DecodeEntryId(const EntryBytes& bytes, EntryRef* ref) {
  return DecodeEntryId(static_cast<ULONG>(bytes.size()), bytes.data(), ref);
}
