// Property values inside the service (texts as UTF-8) and their conversion to and from the
// callers' SPropValue arrays.
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/entry_id.h"
#include "platform/mapi/store_db.h"

struct PropVal {
  ULONG ulTag = PROP_TAG(PT_ERROR, 0);
  LONGLONG nValue = 0;  // PT_LONG, PT_BOOLEAN, PT_I8, PT_SYSTIME, PT_ERROR (the SCODE)
  double dValue = 0;
  std::string strText;  // PT_UNICODE and PT_STRING8
  EntryBytes bin;       // PT_BINARY

  bool IsError() const { return PROP_TYPE(ulTag) == PT_ERROR; }
  // Back to a default value, keeping the storage of the text and bytes for the next one.
  void Reset() {
    ulTag = PROP_TAG(PT_ERROR, 0);
    nValue = 0;
    dValue = 0;
    strText.clear();
    bin.clear();
  }
  static PropVal Error(ULONG tag, SCODE sc);
  static PropVal Long(ULONG tag, LONGLONG value);
  static PropVal Text(ULONG tag, std::string text);
  static PropVal Binary(ULONG tag, EntryBytes bytes);
};

// The value a caller passed; texts become UTF-8. False for types the service does not keep.
bool PropFromSPropValue(const SPropValue& value, PropVal* prop);
// One block (freed with MAPIFreeBuffer) holding the values and everything they point to.
HRESULT BuildPropArray(const PropVal* props, size_t count, ULONG* lpcValues,
                       LPSPropValue* lppArray);
// The same from values kept in different places.
HRESULT BuildPropArray(const PropVal* const* props, size_t count, ULONG* lpcValues,
                       LPSPropValue* lppArray);
inline HRESULT BuildPropArray(const std::vector<PropVal>& props, ULONG* lpcValues,
                              LPSPropValue* lppArray) {
  return BuildPropArray(props.data(), props.size(), lpcValues, lppArray);
}
// A database column read as the requested tag; NULL reads as missing.
PropVal PropFromColumn(sqlite3_stmt* stmt, int col, ULONG requestedTag);
// The same for a column whose SQLite type the caller has read already, made in place (a
// default value, e.g. one just added to a vector).
void PropFromColumnInto(sqlite3_stmt* stmt, int col, ULONG requestedTag, int type, PropVal* prop);
// Binds the value for storage in a column of any type.
void BindPropValue(CStatement& stmt, int index, const PropVal& prop);
// The value asked for in the form the caller's tag asks for (texts in either width).
PropVal ConvertForRequest(const PropVal& stored, ULONG requestedTag);
// Tag arrays of callers, copied.
std::vector<ULONG> TagsOf(const SPropTagArray* tags);
