/*
 * Answers the parts of MAPI calls that deal with tags, values and entry identifiers rather than
 * with one object's own state. Reading runs through a callback whose results end up in one block
 * the caller frees; for writing, ValuesOf collects the tags it cannot convert and AnswerProblems
 * turns such a list into a problem array. Identifiers are decoded first, and the kind and id found
 * in them decide what is compared or opened. Nothing is kept between calls.
 */
#include <cstring>

#include "platform/mapi/objects.h"

HRESULT AnswerGetProps(const std::vector<ULONG>& tags, ULONG flags,
                       const std::function<PropVal(ULONG)>& read, ULONG* lpcValues,
                       LPSPropValue* lppPropArray) {
  if (!lpcValues || !lppPropArray) return MAPI_E_INVALID_PARAMETER;
  *lpcValues = 0;
  *lppPropArray = nullptr;
  std::vector<PropVal> values;
  values.reserve(tags.size());
  bool anyError = false;
  // A tag that cannot be read does not end the call. Its error value keeps its place, so three
  // tags with the second one missing still give three values, together with
  // MAPI_W_ERRORS_RETURNED.
  for (ULONG tag : tags) {
    PropVal value = read(tag);
    if (value.IsError()) {
      anyError = true;
    } else if (PROP_TYPE(value.ulTag) == PT_UNICODE && PROP_TYPE(tag) == PT_UNSPECIFIED &&
               !(flags & MAPI_UNICODE)) {
      // Only the type inside the tag changes here; BuildPropArray later picks the narrow layout
      // from it. A tag that named its type is left as read returned it.
      value.ulTag = CHANGE_PROP_TYPE(value.ulTag, PT_STRING8);
    }
    values.push_back(std::move(value));
  }
  HRESULT hr = BuildPropArray(values, lpcValues, lppPropArray);
  if (FAILED(hr)) return hr;
  return anyError ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// Appends to failed without clearing it, so a caller can gather tags from several steps. A null
// array gives no values and no failures, whatever cValues says.
std::vector<PropVal> ValuesOf(ULONG cValues, const SPropValue* values, std::vector<ULONG>* failed) {
  std::vector<PropVal> out;
  for (ULONG i = 0; values && i < cValues; ++i) {
    PropVal prop;
    if (PropFromSPropValue(values[i], &prop))
      out.push_back(std::move(prop));
    else
      failed->push_back(values[i].ulPropTag);
  }
  return out;
}

HRESULT AnswerProblems(const std::vector<ULONG>& failed, const std::vector<ULONG>& order,
                       LPSPropProblemArray* lppProblems) {
  if (!lppProblems) return S_OK;
  *lppProblems = nullptr;
  if (failed.empty()) return S_OK;
  ULONG size = static_cast<ULONG>(sizeof(SPropProblemArray) + failed.size() * sizeof(SPropProblem));
  void* block = nullptr;
  if (FAILED(MAPIAllocateBuffer(size, &block))) return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* problems = static_cast<SPropProblemArray*>(block);
  problems->cProblem = static_cast<ULONG>(failed.size());
  for (size_t i = 0; i < failed.size(); ++i) {
    ULONG index = 0;
    // The scan runs to the end, so a tag listed twice is reported at its last position: with order
    // {A, B, A} a failed A gets index 2. A tag not in order gets index 0.
    for (size_t k = 0; k < order.size(); ++k)
      if (order[k] == failed[i]) index = static_cast<ULONG>(k);
    problems->aProblem[i].ulIndex = index;
    problems->aProblem[i].ulPropTag = failed[i];
    problems->aProblem[i].scode = MAPI_E_NO_ACCESS;
  }
  *lppProblems = problems;
  return S_OK;
}

HRESULT CompareIds(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG* result) {
  if (!result || (cb1 && !id1) || (cb2 && !id2)) return MAPI_E_INVALID_PARAMETER;
  EntryRef a, b;
  bool ourA = DecodeEntryId(cb1, id1, &a);
  bool ourB = DecodeEntryId(cb2, id2, &b);
  // Two identifiers that both decode are equal by kind and id, even if their bytes differ; two
  // that do not decode must match byte for byte. A mixed pair is unequal.
  if (ourA && ourB)
    *result = (a.ulKind == b.ulKind && a.nId == b.nId) ? TRUE : FALSE;
  else if (!ourA && !ourB)
    *result = (cb1 == cb2 && cb1 && std::memcmp(id1, id2, cb1) == 0) ? TRUE : FALSE;
  else
    *result = FALSE;
  return (ourA || ourB || cb1 || cb2) ? S_OK : MAPI_E_INVALID_ENTRYID;
}

HRESULT OpenObject(const StoreDbPtr& db, int64_t storeId, ULONG cb, LPENTRYID id, ULONG flags,
                   ULONG* objType, IUnknown** unk) {
  if (!unk) return MAPI_E_INVALID_PARAMETER;
  *unk = nullptr;
  EntryRef ref;
  if (!DecodeEntryId(cb, id, &ref)) return MAPI_E_INVALID_ENTRYID;
  IUnknown* object = nullptr;
  if (ref.ulKind == MAPI_STORE) {
    StoreInfo info;
    if (!LoadStore(*db, ref.nId, &info) || (storeId && info.nId != storeId))
      return MAPI_E_NOT_FOUND;
    object = NewStoreObject(db, ref.nId);
  } else if (ref.ulKind == MAPI_FOLDER) {
    FolderInfo info;
    if (!LoadFolder(*db, ref.nId, &info) || (storeId && info.nStoreId != storeId))
      return MAPI_E_NOT_FOUND;
    object = NewFolderObject(db, ref.nId, info.nStoreId, OpensForWriting(flags));
  } else {
    IMessage* message = NewMessageObject(db, ref.nId, OpensForWriting(flags));
    if (!message) return MAPI_E_NOT_FOUND;
    if (storeId) {
      SizedSPropTagArray(1, tags) = {1, {PR_STORE_ENTRYID}};
      ULONG count = 0;
      LPSPropValue values = nullptr;
      // The message is asked for its own store identifier, so the check needs the object to exist
      // first.
      message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values);
      EntryRef store;
      // An error value carries PT_ERROR in its tag, so this comparison also rejects a store
      // identifier that could not be read.
      bool same = values && values[0].ulPropTag == PR_STORE_ENTRYID &&
                  DecodeEntryId(values[0].Value.bin.cb, values[0].Value.bin.lpb, &store) &&
                  store.nId == storeId;
      // Freed only after decoding, because the identifier's bytes lie inside this block.
      MAPIFreeBuffer(values);
      if (!same) {
        message->Release();
        return MAPI_E_NOT_FOUND;
      }
    }
    object = message;
  }
  if (objType) *objType = ref.ulKind;
  *unk = object;
  return S_OK;
}

std::vector<int64_t> MessageIdsOf(LPENTRYLIST list, bool* invalid) {
  std::vector<int64_t> ids;
  *invalid = false;
  if (!list) return ids;
  for (ULONG i = 0; i < list->cValues; ++i) {
    EntryRef ref;
    // Usable ids are kept in list order, duplicates included, even when another entry is bad; the
    // caller decides what invalid means for the whole call.
    if (DecodeEntryId(list->lpbin[i].cb, list->lpbin[i].lpb, &ref) && ref.ulKind == MAPI_MESSAGE)
      ids.push_back(ref.nId);
    else
      *invalid = true;
  }
  return ids;
}
