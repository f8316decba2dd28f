// A message store object: its properties, its objects and its notification registrations.
#include "platform/mapi/notify_hub.h"
#include "platform/mapi/objects.h"

namespace {
// Used when GetProps gets no tag array. A tag left out here can still be asked for by name, since
// GetProps passes a caller's tags on unfiltered.
const ULONG kStoreTags[] = {PR_DISPLAY_NAME_W,       PR_ENTRYID,
                            PR_STORE_ENTRYID,        PR_OBJECT_TYPE,
                            PR_DEFAULT_STORE,        PR_STORE_SUPPORT_MASK,
                            PR_EMAIL_ADDRESS_W,      PR_IPM_SUBTREE_ENTRYID,
                            PR_IPM_OUTBOX_ENTRYID,   PR_IPM_WASTEBASKET_ENTRYID,
                            PR_IPM_SENTMAIL_ENTRYID, PR_IPM_DRAFTS_ENTRYID,
                            PR_CE_IPM_INBOX_ENTRYID, PR_CE_IPM_OUTBOX_ENTRYID};

// Keeps no property values, so its calls work on the database directly under the store's id.
// Neither field changes after construction, so the object needs no mutex of its own.
class CMsgStoreObject : public CRefCounted<IMsgStore> {
 public:
  CMsgStoreObject(StoreDbPtr db, int64_t storeId) : m_db(std::move(db)), m_nStoreId(storeId) {}

  // Nothing waits to be saved, because SetProps hands its values to the database within its own
  // call.
  HRESULT SaveChanges(ULONG ulFlags) override { return S_OK; }

  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                   LPSPropValue* lppPropArray) override {
    // Loaded afresh on each call, so a store that has gone since this object was made is reported
    // as deleted.
    StoreInfo info;
    if (!LoadStore(*m_db, m_nStoreId, &info)) return MAPI_E_OBJECT_DELETED;
    std::vector<ULONG> tags =
        lpPropTagArray ? TagsOf(lpPropTagArray)
                       : std::vector<ULONG>(std::begin(kStoreTags), std::end(kStoreTags));
    CStoreDb& db = *m_db;
    return AnswerGetProps(
        tags, ulFlags, [&](ULONG tag) { return StoreProp(db, info, tag); }, lpcValues,
        lppPropArray);
  }

  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray,
                   LPSPropProblemArray* lppProblems) override {
    if (!lpPropArray) return MAPI_E_INVALID_PARAMETER;
    // Both ValuesOf and SetStoreProps can add to this list, so one problem report covers the
    // conversion and the write.
    std::vector<ULONG> failed;
    std::vector<PropVal> values = ValuesOf(cValues, lpPropArray, &failed);
    HRESULT hr = ::SetStoreProps(*m_db, m_nStoreId, values, &failed);
    if (FAILED(hr)) return hr;
    return AnswerProblems(failed, TagsOfValues(cValues, lpPropArray), lppProblems);
  }

  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override {
    return MAPI_E_NO_SUPPORT;
  }

  HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask,
                 IMAPIAdviseSink* lpAdviseSink, ULONG* lpulConnection) override {
    // Stays empty when no entry id is given, and an empty filter makes the hub report changes of
    // the whole store.
    EntryBytes filter;
    if (cbEntryID) {
      if (!lpEntryID) return MAPI_E_INVALID_PARAMETER;
      filter.assign(reinterpret_cast<BYTE*>(lpEntryID),
                    reinterpret_cast<BYTE*>(lpEntryID) + cbEntryID);
    }
    return m_db->Hub().Advise(m_nStoreId, filter, ulEventMask, lpAdviseSink, lpulConnection);
  }

  HRESULT Unadvise(ULONG ulConnection) override {
    // The store id goes along because the hub refuses, with MAPI_E_NOT_FOUND, a connection number
    // that was made under a different store.
    return m_db->Hub().Unadvise(m_nStoreId, ulConnection);
  }

  HRESULT CompareEntryIDs(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG ulFlags,
                          ULONG* lpulResult) override {
    return CompareIds(cb1, id1, cb2, id2, lpulResult);
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, IUnknown** lppUnk) override {
    if (!lppUnk) return MAPI_E_INVALID_PARAMETER;
    // An empty entry id stands for the folder with the subtree role. lpEntryID is not looked at in
    // this case, so it may be null.
    if (cbEntryID == 0) {
      int64_t root = FolderOfRole(*m_db, m_nStoreId, kRoleSubtree);
      if (!root) return MAPI_E_NOT_FOUND;
      if (lpulObjType) *lpulObjType = MAPI_FOLDER;
      *lppUnk = NewFolderObject(m_db, root, m_nStoreId, OpensForWriting(ulFlags));
      return S_OK;
    }
    return OpenObject(m_db, m_nStoreId, cbEntryID, lpEntryID, ulFlags, lpulObjType, lppUnk);
  }

 protected:
  bool Answers(REFIID riid) const override {
    return riid == IID_IMsgStore || riid == IID_IMAPIProp;
  }

 private:
  static std::vector<ULONG> TagsOfValues(ULONG count, const SPropValue* values) {
    std::vector<ULONG> tags;
    for (ULONG i = 0; i < count; ++i) tags.push_back(values[i].ulPropTag);
    return tags;
  }

  StoreDbPtr m_db;
  int64_t m_nStoreId;
};
}  // namespace

// The id is not checked here; one that cannot be loaded shows up at the first GetProps.
IMsgStore* NewStoreObject(const StoreDbPtr& db, int64_t storeId) {
  return new CMsgStoreObject(db, storeId);
}
