// A folder object: its tables, its subfolders and the messages it holds.
#include "platform/mapi/objects.h"
#include "platform/mapi/text.h"

namespace {
// Answers the calls on a folder by turning entry identifiers and folder pointers into row numbers
// and handing these to database functions of the same or a similar name. An object holds just the
// database handle, two row numbers and a write flag, so a folder's properties are loaded anew on
// each GetProps. Tables, messages and subfolders opened from here are given the same handle. A
// folder passed back in as a copy's destination is turned into its row number by FolderIdOf, where
// 0 means "not one of ours".
const ULONG kFolderTags[] = {PR_DISPLAY_NAME_W, PR_ENTRYID,        PR_PARENT_ENTRYID,
                             PR_STORE_ENTRYID,  PR_OBJECT_TYPE,    PR_FOLDER_TYPE,
                             PR_CONTENT_COUNT,  PR_CONTENT_UNREAD, PR_SUBFOLDERS};

class CFolderObject : public CRefCounted<IMAPIFolder> {
 public:
  CFolderObject(StoreDbPtr db, int64_t folderId, int64_t storeId, bool bWritable)
      : m_db(std::move(db)), m_nFolderId(folderId), m_nStoreId(storeId), m_bWritable(bWritable) {}

  int64_t FolderId() const { return m_nFolderId; }

  // Nothing is held back for a later save: SetProps passes its values to the database call at
  // once.
  HRESULT SaveChanges(ULONG ulFlags) override { return S_OK; }

  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                   LPSPropValue* lppPropArray) override {
    FolderInfo info;
    if (!LoadFolder(*m_db, m_nFolderId, &info)) return MAPI_E_OBJECT_DELETED;
    // A null tag array asks for the default list, kFolderTags. PR_ACCESS_LEVEL is not in it, so it
    // is answered just when the caller names it.
    std::vector<ULONG> tags =
        lpPropTagArray ? TagsOf(lpPropTagArray)
                       : std::vector<ULONG>(std::begin(kFolderTags), std::end(kFolderTags));
    CStoreDb& db = *m_db;
    return AnswerGetProps(
        tags, ulFlags,
        [&](ULONG tag) {
          // This value belongs to the object, not to the folder's row, so FolderProp cannot supply
          // it from info.
          if (tag == PR_ACCESS_LEVEL) return PropVal::Long(tag, m_bWritable ? MAPI_MODIFY : 0);
          return FolderProp(db, info, tag);
        },
        lpcValues, lppPropArray);
  }

  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray,
                   LPSPropProblemArray* lppProblems) override {
    if (!lpPropArray) return MAPI_E_INVALID_PARAMETER;
    // failed gathers tags from two steps, the conversion in ValuesOf and the write in
    // SetFolderProps; order keeps every tag at its place in the caller's array, for the problem
    // report.
    std::vector<ULONG> failed, order;
    for (ULONG i = 0; i < cValues; ++i) order.push_back(lpPropArray[i].ulPropTag);
    std::vector<PropVal> values = ValuesOf(cValues, lpPropArray, &failed);
    HRESULT hr = ::SetFolderProps(*m_db, m_nFolderId, values, &failed);
    if (FAILED(hr)) return hr;
    return AnswerProblems(failed, order, lppProblems);
  }

  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override {
    return MAPI_E_NO_SUPPORT;
  }

  HRESULT GetContentsTable(ULONG ulFlags, IMAPITable** lppTable) override {
    if (!lppTable) return MAPI_E_INVALID_PARAMETER;
    FolderInfo info;
    // The load serves as a check that the folder still exists; info is not used further.
    // PR_ENTRYID among the columns below is what makes the contents source read messages ahead for
    // their opens.
    if (!LoadFolder(*m_db, m_nFolderId, &info)) return MAPI_E_OBJECT_DELETED;
    *lppTable = NewTable(NewContentsSource(m_db, m_nFolderId),
                         {PR_ENTRYID, PR_MESSAGE_FLAGS, PR_MESSAGE_CLASS_W, PR_SENDER_NAME_W,
                          PR_SUBJECT_W, PR_MESSAGE_DELIVERY_TIME});
    return S_OK;
  }

  HRESULT GetHierarchyTable(ULONG ulFlags, IMAPITable** lppTable) override {
    if (!lppTable) return MAPI_E_INVALID_PARAMETER;
    FolderInfo info;
    if (!LoadFolder(*m_db, m_nFolderId, &info)) return MAPI_E_OBJECT_DELETED;
    bool bWholeSubtree = (ulFlags & CONVENIENT_DEPTH) != 0;
    std::vector<ULONG> columns = {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_FOLDER_TYPE, PR_CONTENT_UNREAD,
                                  PR_SUBFOLDERS};
    // Depth is a column just for the whole subtree, where rows come from several levels.
    if (bWholeSubtree) columns.push_back(PR_DEPTH);
    *lppTable = NewTable(NewHierarchySource(m_db, m_nFolderId, bWholeSubtree), columns);
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, IUnknown** lppUnk) override {
    // This folder's own number is not passed on, so the identifier is not limited here to what the
    // folder holds.
    return OpenObject(m_db, m_nStoreId, cbEntryID, lpEntryID, ulFlags, lpulObjType, lppUnk);
  }

  HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, IMessage** lppMessage) override {
    if (!lppMessage) return MAPI_E_INVALID_PARAMETER;
    FolderInfo info;
    if (!LoadFolder(*m_db, m_nFolderId, &info)) return MAPI_E_OBJECT_DELETED;
    *lppMessage = NewPendingMessage(m_db, m_nFolderId, m_nStoreId);
    return S_OK;
  }

  HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder,
                       ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override {
    // 0 covers a null destination and a folder object of another implementation; both are refused
    // before any message is touched.
    int64_t dest = FolderIdOf(lpDestFolder);
    if (!lpMsgList || !dest) return MAPI_E_INVALID_PARAMETER;
    bool invalid = false;
    std::vector<int64_t> ids = MessageIdsOf(lpMsgList, &invalid);
    // The leading :: is needed: inside the class the plain name finds this method, which hides the
    // database function.
    HRESULT hr = ::CopyMessages(*m_db, m_nFolderId, ids, dest, (ulFlags & MESSAGE_MOVE) != 0);
    // Bad identifiers in the list do not stop the call. If one of three sets invalid and the copy
    // succeeds, the answer is MAPI_W_PARTIAL_COMPLETION; a failure code is returned unchanged.
    return (SUCCEEDED(hr) && invalid) ? MAPI_W_PARTIAL_COMPLETION : hr;
  }

  HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                         ULONG ulFlags) override {
    if (!lpMsgList) return MAPI_E_INVALID_PARAMETER;
    bool invalid = false;
    std::vector<int64_t> ids = MessageIdsOf(lpMsgList, &invalid);
    HRESULT hr = ::DeleteMessages(*m_db, m_nFolderId, ids);
    return (SUCCEEDED(hr) && invalid) ? MAPI_W_PARTIAL_COMPLETION : hr;
  }

  HRESULT CreateFolder(ULONG ulFolderType, LPTSTR lpszFolderName, LPTSTR lpszFolderComment,
                       LPCIID lpInterface, ULONG ulFlags, IMAPIFolder** lppFolder) override {
    if (!lppFolder || !lpszFolderName || !*lpszFolderName) return MAPI_E_INVALID_PARAMETER;
    *lppFolder = nullptr;
    if (ulFolderType != FOLDER_GENERIC) return MAPI_E_NO_SUPPORT;
    int64_t folderId = 0;
    HRESULT hr = ::CreateFolder(*m_db, m_nFolderId, WideToUtf8(lpszFolderName),
                                (ulFlags & OPEN_IF_EXISTS) != 0, &folderId);
    if (FAILED(hr)) return hr;
    *lppFolder = NewFolderObject(m_db, folderId, m_nStoreId);
    return S_OK;
  }

  HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, LPVOID lpDestFolder,
                     LPTSTR lpszNewFolderName, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                     ULONG ulFlags) override {
    EntryRef ref;
    int64_t dest = FolderIdOf(lpDestFolder);
    // The kind must be checked as well as the decoding: a message's identifier also carries a row
    // number, which would otherwise be taken for a folder's.
    if (!DecodeEntryId(cbEntryID, lpEntryID, &ref) || ref.ulKind != MAPI_FOLDER)
      return MAPI_E_INVALID_ENTRYID;
    if (!dest) return MAPI_E_INVALID_PARAMETER;
    // An empty name stands for "none given", so a null and an empty string from the caller come
    // out alike.
    std::string newName = lpszNewFolderName ? WideToUtf8(lpszNewFolderName) : std::string();
    return ::CopyFolder(*m_db, m_nFolderId, ref.nId, dest, newName, ulFlags);
  }

  HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam,
                       LPMAPIPROGRESS lpProgress, ULONG ulFlags) override {
    EntryRef ref;
    if (!DecodeEntryId(cbEntryID, lpEntryID, &ref) || ref.ulKind != MAPI_FOLDER)
      return MAPI_E_INVALID_ENTRYID;
    return ::DeleteFolder(*m_db, m_nFolderId, ref.nId, ulFlags);
  }

  HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override {
    return ::EmptyFolder(*m_db, m_nFolderId);
  }

 protected:
  bool Answers(REFIID riid) const override {
    // IMAPIFolder and the interfaces it derives from, so one object serves all three.
    return riid == IID_IMAPIFolder || riid == IID_IMAPIContainer || riid == IID_IMAPIProp;
  }

 private:
  StoreDbPtr m_db;
  // The folder's row number, not its data: a row deleted meanwhile shows up as
  // MAPI_E_OBJECT_DELETED on the next call that loads it.
  int64_t m_nFolderId;
  int64_t m_nStoreId;
  bool m_bWritable;
};
}  // namespace

IMAPIFolder* NewFolderObject(const StoreDbPtr& db, int64_t folderId, int64_t storeId,
                             bool bWritable) {
  return new CFolderObject(db, folderId, storeId, bWritable);
}

int64_t FolderIdOf(LPVOID folder) {
  if (!folder) return 0;
  // static_cast from a void pointer adjusts nothing, so the caller must pass what was an
  // IMAPIFolder pointer. The dynamic_cast then tells this class from other implementations, whose
  // row number could not be read.
  auto* object = dynamic_cast<CFolderObject*>(static_cast<IMAPIFolder*>(folder));
  return object ? object->FolderId() : 0;
}
