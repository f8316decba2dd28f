/*
 * Finds property values in table rows and reads single properties, treating a value as present
 * only when its whole tag matches.
 */
#include "app/store/mapi_util.h"

const SPropValue* FindInRow(const SRow& row, ULONG ulPropTag) {
  // The tag includes the type, so a value returned as an error does not match.
  for (ULONG i = 0; i < row.cValues; ++i)
    if (row.lpProps[i].ulPropTag == ulPropTag) return &row.lpProps[i];
  return nullptr;
}

const SPropValue* CRowSet::Find(ULONG ulPropTag) const {
  return HasOneRow() ? FindInRow(m_pRows->aRow[0], ulPropTag) : nullptr;
}

HRESULT ReadSingleProp(IMAPIProp* pObject, ULONG ulPropTag, CMapiBuffer& props) {
  props.Free();
  if (pObject == nullptr) return E_INVALIDARG;
  PropTags1 tags(ulPropTag);
  ULONG cValues = 0;
  HRESULT hr = pObject->GetProps(tags.Get(), MAPI_UNICODE, &cValues, props.Receive());
  if (FAILED(hr)) {
    props.Free();
    return hr;
  }
  // A missing PR_ENTRYID (0x0FFF0102) comes back as 0x0FFF000A, so the comparison fails and the
  // caller gets E_FAIL with empty props.
  if (cValues != 1 || props.Get() == nullptr || props.Get()[0].ulPropTag != ulPropTag) {
    props.Free();
    return E_FAIL;
  }
  return S_OK;
}

bool ReadPropText(IMAPIProp* pObject, ULONG ulPropTag, std::wstring& strText) {
  CMapiBuffer props;
  if (FAILED(ReadSingleProp(pObject, ulPropTag, props))) {
    strText.clear();
    return false;
  }
  strText = PropText(props.Get()[0]);
  return true;
}

std::wstring PropText(const SPropValue& value) {
  // Reads lpszW unchecked, so the value must carry a Unicode text tag.
  return value.Value.lpszW != nullptr ? std::wstring(value.Value.lpszW) : std::wstring();
}
