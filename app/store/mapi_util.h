// Small helpers that keep the store access's memory rules in one place: every property
// array goes back through MAPIFreeBuffer, every row set through FreeProws, every interface
// is released once.
#pragma once

#include <string>

#include "platform/mapi/mapi.h"

// Releases *pp and sets it to null.
template <typename T>
void ReleaseInterface(T*& p) {
  if (p != nullptr) {
    p->Release();
    p = nullptr;
  }
}

// Owns one buffer from the service (a property array) until it goes out of scope.
class CMapiBuffer {
 public:
  CMapiBuffer() = default;
  CMapiBuffer(const CMapiBuffer&) = delete;
  CMapiBuffer& operator=(const CMapiBuffer&) = delete;
  ~CMapiBuffer() { Free(); }

  LPSPropValue* Receive() {
    Free();
    return &m_pProps;
  }
  LPSPropValue Get() const { return m_pProps; }
  void Free() {
    if (m_pProps != nullptr) MAPIFreeBuffer(m_pProps);
    m_pProps = nullptr;
  }

 private:
  LPSPropValue m_pProps = nullptr;
};

// Owns one row set from IMAPITable::QueryRows until it goes out of scope.
// The value of ulPropTag in a row, or null when the row lacks it.
const SPropValue* FindInRow(const SRow& row, ULONG ulPropTag);

class CRowSet {
 public:
  CRowSet() = default;
  CRowSet(const CRowSet&) = delete;
  CRowSet& operator=(const CRowSet&) = delete;
  ~CRowSet() { Free(); }

  LPSRowSet* Receive() {
    Free();
    return &m_pRows;
  }
  LPSRowSet Get() const { return m_pRows; }
  bool HasOneRow() const { return m_pRows != nullptr && m_pRows->cRows == 1; }
  // The value of ulPropTag in the first row, or null when the row lacks it.
  const SPropValue* Find(ULONG ulPropTag) const;
  void Free() {
    if (m_pRows != nullptr) FreeProws(m_pRows);
    m_pRows = nullptr;
  }

 private:
  LPSRowSet m_pRows = nullptr;
};

// Reads one property with MAPI_UNICODE. Succeeds only when the call did not fail, exactly
// one value came back and it carries the asked tag (a missing property comes back with the
// error type). No object: E_INVALIDARG. On success the value stays in props.
HRESULT ReadSingleProp(IMAPIProp* pObject, ULONG ulPropTag, CMapiBuffer& props);

// A text value; a null string reads as empty.
std::wstring PropText(const SPropValue& value);
// One property of `pObject` as text; false (and an empty text) when it cannot be read.
bool ReadPropText(IMAPIProp* pObject, ULONG ulPropTag, std::wstring& strText);

// One-column and two-column tag arrays for SetColumns and GetProps.
struct PropTags1 {
  ULONG cValues = 1;
  ULONG aulPropTag[1];
  explicit PropTags1(ULONG tag) : aulPropTag{tag} {}
  LPSPropTagArray Get() { return reinterpret_cast<LPSPropTagArray>(this); }
};
struct PropTags2 {
  ULONG cValues = 2;
  ULONG aulPropTag[2];
  PropTags2(ULONG tag1, ULONG tag2) : aulPropTag{tag1, tag2} {}
  LPSPropTagArray Get() { return reinterpret_cast<LPSPropTagArray>(this); }
};
struct PropTags3 {
  ULONG cValues = 3;
  ULONG aulPropTag[3];
  PropTags3(ULONG tag1, ULONG tag2, ULONG tag3) : aulPropTag{tag1, tag2, tag3} {}
  LPSPropTagArray Get() { return reinterpret_cast<LPSPropTagArray>(this); }
};

inline LPENTRYID AsEntryID(const BYTE* lpb) {
  return reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(lpb));
}

// An identifier as one entry of an entry list; the calls that take the list only read it.
inline SBinary AsBinary(ULONG cb, const BYTE* lpb) {
  return SBinary{cb, const_cast<BYTE*>(lpb)};
}
