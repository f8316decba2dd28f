// The service's objects behind the MAPI interfaces: session, store, folder, message, table.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mapi/props.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"

typedef std::shared_ptr<CStoreDb> StoreDbPtr;

// Reference counting and QueryInterface for one interface chain.
template <class Iface>
class CRefCounted : public Iface {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || Answers(riid)) {
      *ppv = static_cast<Iface*>(this);
      this->AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override {
    ULONG count = --m_cRef;
    if (count == 0) delete this;
    return count;
  }

 protected:
  virtual bool Answers(REFIID riid) const = 0;
  virtual ~CRefCounted() = default;

 private:
  std::atomic<ULONG> m_cRef{1};
};

// Answers a GetProps call from a function that reads one tag.
HRESULT AnswerGetProps(const std::vector<ULONG>& tags, ULONG flags,
                       const std::function<PropVal(ULONG)>& read, ULONG* lpcValues,
                       LPSPropValue* lppPropArray);
// Converts the caller's values; tags of unusable values land in failed.
std::vector<PropVal> ValuesOf(ULONG cValues, const SPropValue* values, std::vector<ULONG>* failed);
// A problem array for the tags that were not set (none when all were).
HRESULT AnswerProblems(const std::vector<ULONG>& failed, const std::vector<ULONG>& order,
                       LPSPropProblemArray* lppProblems);
HRESULT CompareIds(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG* result);
// Opens the object an identifier names, for writing when the OpenEntry flags ask for it;
// storeId 0 allows any store.
HRESULT OpenObject(const StoreDbPtr& db, int64_t storeId, ULONG cb, LPENTRYID id, ULONG flags,
                   ULONG* objType, IUnknown** unk);
// Whether OpenEntry flags open an object for writing (PR_ACCESS_LEVEL reports it; the service
// itself does not refuse writes to objects opened read-only).
inline bool OpensForWriting(ULONG flags) {
  return (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
}
std::vector<int64_t> MessageIdsOf(LPENTRYLIST list, bool* invalid);

IMsgStore* NewStoreObject(const StoreDbPtr& db, int64_t storeId);
IMAPIFolder* NewFolderObject(const StoreDbPtr& db, int64_t folderId, int64_t storeId,
                             bool bWritable = true);
IMessage* NewMessageObject(const StoreDbPtr& db, int64_t messageId, bool bWritable = true);
IMessage* NewPendingMessage(const StoreDbPtr& db, int64_t folderId, int64_t storeId);
// The folder id behind a folder object of this service; 0 for anything else.
int64_t FolderIdOf(LPVOID folder);

// The rows of a table: loaded for these columns in this order.
struct TableSortKey {
  ULONG ulTag;
  bool bDescending;
};
// The message behind a row of a contents table.
struct TableRowRef {
  int64_t nId = 0;
  int64_t nStoreId = 0;
  int64_t nFolderId = 0;
};
// Rows of a table, one after another: row r is values[r * columns .. (r + 1) * columns).
// Columns computed from a row's message (its entry identifiers) may be left as placeholders
// and made when the row is handed out: a table of 100,000 messages then keeps no allocation
// per row for them, and dropping it leaves no heap of small pieces behind.
struct TableRows {
  size_t nColumns = 0;
  std::vector<PropVal> values;
  std::vector<bool> computed;     // per column, or empty when no column is made later
  std::vector<TableRowRef> refs;  // per row, when a column is made later
  size_t Count() const { return nColumns ? values.size() / nColumns : 0; }
};
class CTableSource {
 public:
  virtual ~CTableSource() = default;
  // Every row at once, in order.
  virtual HRESULT Load(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort,
                       TableRows* rows) = 0;
  virtual int64_t Count() = 0;
  // Sources that can hand out their rows a few at a time: Start takes the set of rows as Load
  // would (false: this sort needs Load); ReadMore appends the next rows in order, at most
  // maxRows and at least one unless the last row was handed out, which sets *pbDone.
  virtual bool Start(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort) {
    return false;
  }
  virtual HRESULT ReadMore(size_t maxRows, TableRows* rows, bool* pbDone) {
    return MAPI_E_NO_SUPPORT;
  }
  // The rows of the started set still there; -1 when they cannot be counted.
  virtual int64_t CountStarted() { return Count(); }
};
IMAPITable* NewTable(std::unique_ptr<CTableSource> source, std::vector<ULONG> defaultColumns);
std::unique_ptr<CTableSource> NewContentsSource(const StoreDbPtr& db, int64_t folderId);
// The folder's subfolders, or with bWholeSubtree every folder below it with its PR_DEPTH.
std::unique_ptr<CTableSource> NewHierarchySource(const StoreDbPtr& db, int64_t folderId,
                                                 bool bWholeSubtree);
std::unique_ptr<CTableSource> NewStoresSource(const StoreDbPtr& db);
