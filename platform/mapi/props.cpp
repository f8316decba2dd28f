/*
 * Moves property values between three forms: the caller's SPropValue, the service's PropVal and
 * SQLite columns. The type half of the tag selects the field in use at every step, so a PropVal
 * whose tag and filled field disagree reads as empty or zero. Arrays for callers are built in two
 * passes, one that measures and one that copies, into a single block. Both passes have to agree on
 * the size of each value.
 */
#include "platform/mapi/props.h"

#include <cstring>

#include "platform/mapi/text.h"

// The property id survives and only the type is replaced: 0x0037001F becomes 0x0037000A, so the
// caller can still tell which property failed.
PropVal PropVal::Error(ULONG tag, SCODE sc) {
  PropVal prop;
  prop.ulTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
  prop.nValue = sc;
  return prop;
}

PropVal PropVal::Long(ULONG tag, LONGLONG value) {
  PropVal prop;
  prop.ulTag = tag;
  prop.nValue = value;
  return prop;
}

PropVal PropVal::Text(ULONG tag, std::string text) {
  PropVal prop;
  prop.ulTag = tag;
  prop.strText = std::move(text);
  return prop;
}

PropVal PropVal::Binary(ULONG tag, EntryBytes bytes) {
  PropVal prop;
  prop.ulTag = tag;
  prop.bin = std::move(bytes);
  return prop;
}

// When this returns false, prop already holds the caller's tag but no value, so it must not be
// stored.
bool PropFromSPropValue(const SPropValue& value, PropVal* prop) {
  *prop = PropVal();
  prop->ulTag = value.ulPropTag;
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_I2:
      prop->nValue = value.Value.i;
      return true;
    case PT_LONG:
      prop->nValue = value.Value.l;
      return true;
    case PT_BOOLEAN:
      prop->nValue = value.Value.b ? 1 : 0;
      return true;
    case PT_I8:
      prop->nValue = value.Value.li;
      return true;
    case PT_SYSTIME:
      // The high half is widened before the shift, since shifting a 32-bit value by 32 is
      // undefined. High 1 and low 2 give 4294967298.
      prop->nValue =
          static_cast<LONGLONG>((static_cast<ULONGLONG>(value.Value.ft.dwHighDateTime) << 32) |
                                value.Value.ft.dwLowDateTime);
      return true;
    case PT_DOUBLE:
      prop->dValue = value.Value.dbl;
      return true;
    case PT_UNICODE:
      prop->strText = WideToUtf8(value.Value.lpszW);
      return true;
    case PT_STRING8:
      // The bytes are taken over as they are, with no code page conversion; a null pointer becomes
      // an empty text.
      prop->strText = value.Value.lpszA ? value.Value.lpszA : "";
      return true;
    case PT_BINARY:
      // A length without data is refused, while a length of zero is a valid empty value whatever
      // the pointer is.
      if (value.Value.bin.cb && !value.Value.bin.lpb) return false;
      prop->bin.assign(value.Value.bin.lpb, value.Value.bin.lpb + value.Value.bin.cb);
      return true;
    default:
      return false;
  }
}

namespace {
// Rounds up to a multiple of 8 so that each payload starts aligned for any type stored here: 13
// becomes 16, 16 stays 16 and 0 stays 0.
size_t AlignUp(size_t n) {
  return (n + 7) & ~static_cast<size_t>(7);
}

// Must reserve exactly what FillValue advances the cursor by for the same type; a smaller result
// would let the copies run past the block. Only PT_UNICODE writes wideLength. With a four-byte
// wchar_t, "abc" needs (3 + 1) * 4 = 16 bytes, and an empty text still takes 8 for its terminator.
size_t PayloadSize(const PropVal& prop, size_t* wideLength) {
  switch (PROP_TYPE(prop.ulTag)) {
    case PT_UNICODE:
      *wideLength = Utf8Length(prop.strText);
      return AlignUp((*wideLength + 1) * sizeof(wchar_t));
    case PT_STRING8:
      return AlignUp(prop.strText.size() + 1);
    case PT_BINARY:
      return AlignUp(prop.bin.size());
    default:
      return 0;
  }
}

// Values that fit into the SPropValue leave the cursor alone; texts and bytes are copied to the
// cursor, which then moves to the next aligned place.
void FillValue(const PropVal& prop, size_t wideLength, SPropValue* out, BYTE** cursor) {
  out->ulPropTag = prop.ulTag;
  switch (PROP_TYPE(prop.ulTag)) {
    case PT_I2:
      out->Value.i = static_cast<short>(prop.nValue);
      break;
    case PT_LONG:
      out->Value.l = static_cast<LONG>(prop.nValue);
      break;
    case PT_BOOLEAN:
      out->Value.b = prop.nValue ? 1 : 0;
      break;
    case PT_I8:
      out->Value.li = prop.nValue;
      break;
    case PT_ERROR:
      out->Value.err = static_cast<SCODE>(prop.nValue);
      break;
    case PT_DOUBLE:
      out->Value.dbl = prop.dValue;
      break;
    case PT_SYSTIME:
      out->Value.ft.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(prop.nValue));
      out->Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(prop.nValue) >> 32);
      break;
    case PT_UNICODE: {
      auto* text = reinterpret_cast<wchar_t*>(*cursor);
      Utf8Decode(prop.strText, text, wideLength);
      out->Value.lpszW = text;
      *cursor += AlignUp((wideLength + 1) * sizeof(wchar_t));
      break;
    }
    case PT_STRING8: {
      auto* text = reinterpret_cast<char*>(*cursor);
      // The extra byte copies the terminator that c_str() guarantees.
      std::memcpy(text, prop.strText.c_str(), prop.strText.size() + 1);
      out->Value.lpszA = text;
      *cursor += AlignUp(prop.strText.size() + 1);
      break;
    }
    case PT_BINARY:
      out->Value.bin.cb = static_cast<ULONG>(prop.bin.size());
      out->Value.bin.lpb = prop.bin.empty() ? nullptr : *cursor;
      if (!prop.bin.empty()) std::memcpy(*cursor, prop.bin.data(), prop.bin.size());
      *cursor += AlignUp(prop.bin.size());
      break;
    default:
      break;
  }
}
}  // namespace

namespace {

// The accessor runs twice for each index, once to measure and once to copy, and must return the
// same value both times. On failure the caller is left with a null array and a count of 0.
template <typename At>
HRESULT BuildPropArrayOf(size_t count, At at, ULONG* lpcValues, LPSPropValue* lppArray) {
  *lppArray = nullptr;
  *lpcValues = 0;
  // Text lengths, kept on the stack for the usual few columns.
  size_t small[32];
  std::vector<size_t> large;
  size_t* wide = small;
  if (count > 32) {
    large.resize(count);
    wide = large.data();
  }
  // Room for at least one entry is reserved, so an empty result is still a real block that the
  // caller can free.
  size_t header = AlignUp(sizeof(SPropValue) * (count ? count : 1));
  size_t total = header;
  for (size_t i = 0; i < count; ++i) {
    // PayloadSize leaves the length untouched for types other than PT_UNICODE, and the stack array
    // starts out uninitialized.
    wide[i] = 0;
    total += PayloadSize(at(i), &wide[i]);
  }
  // The allocator takes a 32-bit size; without this check a larger total would be cut down by the
  // cast and the copies would overrun the block.
  if (total > 0xFFFFFFF0u) return MAPI_E_NOT_ENOUGH_MEMORY;
  void* block = nullptr;
  if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(total), &block)))
    return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* values = static_cast<SPropValue*>(block);
  BYTE* cursor = static_cast<BYTE*>(block) + header;
  for (size_t i = 0; i < count; ++i) FillValue(at(i), wide[i], &values[i], &cursor);
  *lppArray = values;
  *lpcValues = static_cast<ULONG>(count);
  return S_OK;
}

}  // namespace

HRESULT BuildPropArray(const PropVal* props, size_t count, ULONG* lpcValues,
                       LPSPropValue* lppArray) {
  // The spelled-out return type matters: without it the lambda would return a copy of the PropVal,
  // texts and bytes included, on both passes.
  return BuildPropArrayOf(
      count, [props](size_t i) -> const PropVal& { return props[i]; }, lpcValues, lppArray);
}

HRESULT BuildPropArray(const PropVal* const* props, size_t count, ULONG* lpcValues,
                       LPSPropValue* lppArray) {
  return BuildPropArrayOf(
      count, [props](size_t i) -> const PropVal& { return *props[i]; }, lpcValues, lppArray);
}

PropVal PropFromColumn(sqlite3_stmt* stmt, int col, ULONG requestedTag) {
  PropVal prop;
  // The column type is read before any value, because SQLite leaves it undefined once a read has
  // converted the column.
  PropFromColumnInto(stmt, col, requestedTag, sqlite3_column_type(stmt, col), &prop);
  return prop;
}

// Fills only the field that belongs to the requested type, so leftovers in the other fields, or
// old bytes when the blob is empty, would remain. The value passed in therefore has to be a
// default or Reset one, except for NULL, which replaces it whole.
void PropFromColumnInto(sqlite3_stmt* stmt, int col, ULONG requestedTag, int type, PropVal* prop) {
  if (type == SQLITE_NULL) {
    *prop = PropVal::Error(requestedTag, MAPI_E_NOT_FOUND);
    return;
  }
  prop->ulTag = requestedTag;
  switch (PROP_TYPE(requestedTag)) {
    case PT_UNICODE:
    case PT_STRING8: {
      // The text is fetched before its length, since fetching may convert the column and change
      // the byte count.
      const unsigned char* text = sqlite3_column_text(stmt, col);
      prop->strText.assign(text ? reinterpret_cast<const char*>(text) : "",
                           static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
      break;
    }
    case PT_BINARY: {
      const void* data = sqlite3_column_blob(stmt, col);
      int size = sqlite3_column_bytes(stmt, col);
      if (data && size > 0)
        prop->bin.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
      break;
    }
    case PT_DOUBLE:
      prop->dValue = sqlite3_column_double(stmt, col);
      break;
    default:
      prop->nValue = sqlite3_column_int64(stmt, col);
      break;
  }
}

void BindPropValue(CStatement& stmt, int index, const PropVal& prop) {
  switch (PROP_TYPE(prop.ulTag)) {
    case PT_UNICODE:
    case PT_STRING8:
      stmt.Bind(index, prop.strText);
      break;
    case PT_BINARY:
      // CStatement::Bind stores empty bytes as NULL, which PropFromColumnInto would read back as a
      // missing property. A blob of length zero keeps "empty" and "not there" apart.
      if (prop.bin.empty())
        sqlite3_bind_zeroblob(stmt.Raw(), index, 0);
      else
        stmt.Bind(index, prop.bin);
      break;
    case PT_DOUBLE:
      sqlite3_bind_double(stmt.Raw(), index, prop.dValue);
      break;
    default:
      stmt.Bind(index, static_cast<int64_t>(prop.nValue));
      break;
  }
}

// An error keeps its code under the requested tag, and PT_UNSPECIFIED returns the value with its
// stored type. The two text types convert by changing the tag alone, as both live in strText.
// Numbers are not converted: PT_LONG asked of a stored PT_I8 gives MAPI_E_NOT_FOUND.
PropVal ConvertForRequest(const PropVal& stored, ULONG requestedTag) {
  if (stored.IsError()) return PropVal::Error(requestedTag, static_cast<SCODE>(stored.nValue));
  ULONG want = PROP_TYPE(requestedTag);
  ULONG have = PROP_TYPE(stored.ulTag);
  if (want == have || want == PT_UNSPECIFIED) return stored;
  bool textBoth =
      (want == PT_UNICODE || want == PT_STRING8) && (have == PT_UNICODE || have == PT_STRING8);
  if (!textBoth) return PropVal::Error(requestedTag, MAPI_E_NOT_FOUND);
  PropVal converted = stored;
  converted.ulTag = requestedTag;
  return converted;
}

// A null array and an array of no tags both come back empty, so a caller that treats them
// differently has to test the pointer itself.
std::vector<ULONG> TagsOf(const SPropTagArray* tags) {
  std::vector<ULONG> out;
  if (!tags) return out;
  out.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  return out;
}
