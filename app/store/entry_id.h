// An entry identifier held by the inbox: a byte count and a private copy of the bytes.
// Copies never share bytes; assigning frees what was held before.
#pragma once

#include <vector>

#include "platform/sys/types.h"

class CEntryID {
 public:
  CEntryID() = default;
  CEntryID(DWORD cb, const BYTE* lpb) { Assign(cb, lpb); }

  // A count of 0 (or no bytes) holds nothing.
  void Assign(DWORD cb, const BYTE* lpb);
  void Clear() { m_bytes.clear(); }

  DWORD Size() const { return static_cast<DWORD>(m_bytes.size()); }
  // Null when empty, so callers can pass the pair on as MAPI expects.
  const BYTE* Bytes() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  bool IsEmpty() const { return m_bytes.empty(); }

  // Equal when both hold bytes, of the same count, all equal.
  bool Equals(DWORD cb, const BYTE* lpb) const;
  bool Equals(const CEntryID& other) const { return Equals(other.Size(), other.Bytes()); }

 private:
  std::vector<BYTE> m_bytes;
};
