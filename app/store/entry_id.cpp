#include "app/store/entry_id.h"

#include <cstring>

void CEntryID::Assign(DWORD cb, const BYTE* lpb) {
  if (cb == 0 || lpb == nullptr) {
    m_bytes.clear();
    return;
  }
  // Copy through a temporary: the source may be our own bytes.
  std::vector<BYTE> copy(lpb, lpb + cb);
  m_bytes.swap(copy);
}

bool CEntryID::Equals(DWORD cb, const BYTE* lpb) const {
  if (m_bytes.empty() || cb == 0 || lpb == nullptr) return false;
  return cb == m_bytes.size() && std::memcmp(m_bytes.data(), lpb, cb) == 0;
}
