/*
 * Stores identifiers of up to 16 bytes inside the object and longer ones on the heap. The byte
 * count alone tells which union member is in use, so it must change together with the storage.
 */
#include "app/store/entry_id.h"

#include <cstring>

void CEntryID::Assign(DWORD cb, const BYTE* lpb) {
  if (cb == 0 || lpb == nullptr) {
    Clear();
    return;
  }
  // Copy before releasing: the source may be our own bytes.
  if (cb <= INLINE_BYTES) {
    BYTE copy[INLINE_BYTES];
    std::memcpy(copy, lpb, cb);
    Clear();
    // The inline bytes overlap the heap pointer, so they may be written only after Clear has freed
    // the old block.
    std::memcpy(m_inline, copy, cb);
  } else {
    BYTE* pCopy = new BYTE[cb];
    std::memcpy(pCopy, lpb, cb);
    Clear();
    m_pHeap = pCopy;
  }
  m_cb = cb;
}

void CEntryID::Clear() {
  if (m_cb > INLINE_BYTES) delete[] m_pHeap;
  m_cb = 0;
}

CEntryID& CEntryID::operator=(CEntryID&& other) noexcept {
  if (this != &other) {
    Clear();
    TakeFrom(other);
  }
  return *this;
}

void CEntryID::TakeFrom(CEntryID& other) noexcept {
  m_cb = other.m_cb;
  if (m_cb > INLINE_BYTES)
    m_pHeap = other.m_pHeap;
  else if (m_cb > 0)
    std::memcpy(m_inline, other.m_inline, m_cb);
  // Emptying the source keeps its destructor from freeing the block that now belongs here.
  other.m_cb = 0;
}

bool CEntryID::Equals(DWORD cb, const BYTE* lpb) const {
  // Two empty identifiers do not count as equal.
  if (m_cb == 0 || cb == 0 || lpb == nullptr) return false;
  return cb == m_cb && std::memcmp(Bytes(), lpb, cb) == 0;
}
