// An entry identifier held by the inbox: a byte count and a private copy of the bytes.
// Copies never share bytes; assigning frees what was held before. The store's identifiers
// are short, so they are kept inside the object: a list of 100,000 rows then makes no
// allocation for its identifiers, and freeing it costs nothing for them either.
#pragma once

#include "platform/sys/types.h"

class CEntryID {
 public:
  CEntryID() = default;
  CEntryID(DWORD cb, const BYTE* lpb) { Assign(cb, lpb); }
  CEntryID(const CEntryID& other) { Assign(other.Size(), other.Bytes()); }
  CEntryID(CEntryID&& other) noexcept { TakeFrom(other); }
  CEntryID& operator=(const CEntryID& other) {
    Assign(other.Size(), other.Bytes());
    return *this;
  }
  CEntryID& operator=(CEntryID&& other) noexcept;
  ~CEntryID() { Clear(); }

  // A count of 0 (or no bytes) holds nothing. The bytes may be this object's own.
  void Assign(DWORD cb, const BYTE* lpb);
  void Clear();

  DWORD Size() const { return m_cb; }
  // Null when empty, so callers can pass the pair on as MAPI expects.
  const BYTE* Bytes() const {
    return m_cb == 0 ? nullptr : (m_cb <= INLINE_BYTES ? m_inline : m_pHeap);
  }
  bool IsEmpty() const { return m_cb == 0; }

  // Equal when both hold bytes, of the same count, all equal.
  bool Equals(DWORD cb, const BYTE* lpb) const;
  bool Equals(const CEntryID& other) const { return Equals(other.Size(), other.Bytes()); }

 private:
  static constexpr DWORD INLINE_BYTES = 16;

  void TakeFrom(CEntryID& other) noexcept;

  DWORD m_cb = 0;
  union {
    BYTE m_inline[INLINE_BYTES];
    BYTE* m_pHeap;  // more than INLINE_BYTES bytes
  };
};
