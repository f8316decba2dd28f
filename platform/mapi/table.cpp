// Tables: the set of rows is taken when they are first asked for after creation, a new column
// set or a sort; the read position persists between reads and starts again at the top after
// a sort. Sources that can are read a chunk at a time as rows are asked for (a folder's
// contents: messages made after the set was taken stay out, messages deleted meanwhile and
// not yet read are not handed out); the others are read whole at once.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/mapi/objects.h"

namespace {
class CTable : public CRefCounted<IMAPITable> {
 public:
  CTable(std::unique_ptr<CTableSource> source, std::vector<ULONG> columns)
      : m_pSource(std::move(source)), m_columns(std::move(columns)) {}

  HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override {
    if (!lpPropTagArray || lpPropTagArray->cValues == 0) return MAPI_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_lock);
    m_columns = TagsOf(lpPropTagArray);
    m_bLoaded = false;
    return S_OK;
  }

  HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override {
    if (!lpulCount) return MAPI_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bLoaded && m_bComplete) {
      *lpulCount = static_cast<ULONG>(m_rows.Count());
      return S_OK;
    }
    int64_t count = m_bLoaded ? m_pSource->CountStarted() : m_pSource->Count();
    if (count < 0) return MAPI_E_CALL_FAILED;
    *lpulCount = static_cast<ULONG>(count);
    return S_OK;
  }

  HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override {
    std::lock_guard<std::mutex> lock(m_lock);
    HRESULT hr = EnsureLoaded();
    if (FAILED(hr)) return hr;
    if (bkOrigin != BOOKMARK_BEGINNING && bkOrigin != BOOKMARK_CURRENT && bkOrigin != BOOKMARK_END)
      return MAPI_E_INVALID_PARAMETER;
    if (bkOrigin == BOOKMARK_END) {
      hr = EnsureRows(INT64_MAX);
    } else if (lRowCount > 0) {
      hr = EnsureRows((bkOrigin == BOOKMARK_CURRENT ? m_nPosition : 0) + lRowCount);
    }
    if (FAILED(hr)) return hr;
    int64_t size = static_cast<int64_t>(m_rows.Count());
    int64_t origin = bkOrigin == BOOKMARK_BEGINNING ? 0
                     : bkOrigin == BOOKMARK_CURRENT ? m_nPosition
                                                    : size;
    int64_t target = std::clamp<int64_t>(origin + lRowCount, 0, size);
    if (lplRowsSought) *lplRowsSought = static_cast<LONG>(target - origin);
    m_nPosition = target;
    return S_OK;
  }

  HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override {
    if (!lpSortCriteria) return MAPI_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_lock);
    m_sort.clear();
    for (ULONG i = 0; i < lpSortCriteria->cSorts; ++i) {
      ULONG order = lpSortCriteria->aSort[i].ulOrder;
      if (order != TABLE_SORT_ASCEND && order != TABLE_SORT_DESCEND)
        return MAPI_E_INVALID_PARAMETER;
      m_sort.push_back({lpSortCriteria->aSort[i].ulPropTag, order == TABLE_SORT_DESCEND});
    }
    m_bLoaded = false;
    m_nPosition = 0;
    return S_OK;
  }

  HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override {
    if (!lppRows) return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    HRESULT hr = EnsureLoaded();
    if (SUCCEEDED(hr) && lRowCount > 0) {
      hr = EnsureRows(m_nPosition + lRowCount);
      // The rows read before a failure are handed out; the failure comes at the next call.
      if (FAILED(hr) && static_cast<int64_t>(m_rows.Count()) > m_nPosition) hr = S_OK;
    }
    if (FAILED(hr)) return hr;
    int64_t size = static_cast<int64_t>(m_rows.Count());
    int64_t first, count;
    if (lRowCount >= 0) {
      first = m_nPosition;
      count = std::min<int64_t>(lRowCount, size - m_nPosition);
    } else {
      count = std::min<int64_t>(-static_cast<int64_t>(lRowCount), m_nPosition);
      first = m_nPosition - count;
    }
    void* block = nullptr;
    ULONG bytes = static_cast<ULONG>(sizeof(SRowSet) + sizeof(SRow) * (count > 0 ? count : 0));
    if (FAILED(MAPIAllocateBuffer(bytes, &block))) return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* rows = static_cast<SRowSet*>(block);
    rows->cRows = 0;
    for (int64_t i = 0; i < count; ++i) {
      SRow& row = rows->aRow[i];
      row.ulAdrEntryPad = 0;
      size_t index = static_cast<size_t>(first + i) * m_rows.nColumns;
      const PropVal* values = &m_rows.values[index];
      if (!m_rows.computed.empty()) {
        const TableRowRef& ref = m_rows.refs[static_cast<size_t>(first + i)];
        m_made.assign(values, values + m_rows.nColumns);
        for (size_t c = 0; c < m_rows.nColumns; ++c)
          if (m_rows.computed[c])
            ComputedMessagePropInto(m_columns[c], ref.nId, ref.nStoreId, ref.nFolderId, &m_made[c]);
        values = m_made.data();
      }
      hr = BuildPropArray(values, m_rows.nColumns, &row.cValues, &row.lpProps);
      if (FAILED(hr)) {
        FreeProws(rows);
        return hr;
      }
      rows->cRows++;
    }
    m_nPosition = lRowCount >= 0 ? first + count : first;
    *lppRows = rows;
    return S_OK;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMAPITable; }

 private:
  // Takes the set of rows: whole, or ready to be read a chunk at a time.
  HRESULT EnsureLoaded() {
    if (m_bLoaded) return S_OK;
    TableRows rows;
    rows.nColumns = m_columns.size();
    bool stepped = m_pSource->Start(m_columns, m_sort);
    if (!stepped) {
      HRESULT hr = m_pSource->Load(m_columns, m_sort, &rows);
      if (FAILED(hr)) return hr;
    }
    m_rows = std::move(rows);
    m_bComplete = !stepped;
    m_nChunk = kFirstChunk;
    m_bLoaded = true;
    // A new column set keeps the position where rows are left to reach it.
    HRESULT hr = EnsureRows(m_nPosition);
    if (FAILED(hr)) {
      m_bLoaded = false;
      return hr;
    }
    m_nPosition = std::min<int64_t>(m_nPosition, static_cast<int64_t>(m_rows.Count()));
    return S_OK;
  }

  // Reads on until the table holds `count` rows or all of them; chunks grow as reading goes
  // on, so the first rows come at once and a whole folder in few statements.
  HRESULT EnsureRows(int64_t count) {
    while (!m_bComplete && static_cast<int64_t>(m_rows.Count()) < count) {
      int64_t missing = count - static_cast<int64_t>(m_rows.Count());
      size_t chunk = static_cast<size_t>(std::max<int64_t>(
          static_cast<int64_t>(m_nChunk), std::min<int64_t>(missing, kLargestChunk)));
      m_nChunk = std::min(m_nChunk * 2, kLargestChunk);
      bool done = false;
      HRESULT hr = m_pSource->ReadMore(chunk, &m_rows, &done);
      if (FAILED(hr)) return hr;
      if (done) m_bComplete = true;
    }
    return S_OK;
  }

  static constexpr size_t kFirstChunk = 16;
  static constexpr size_t kLargestChunk = 1024;

  std::mutex m_lock;
  std::unique_ptr<CTableSource> m_pSource;
  std::vector<ULONG> m_columns;
  std::vector<TableSortKey> m_sort;
  TableRows m_rows;             // the rows read so far
  std::vector<PropVal> m_made;  // a row being handed out, its computed columns made
  bool m_bLoaded = false;
  bool m_bComplete = false;  // every row of the set is in m_rows
  size_t m_nChunk = kFirstChunk;
  int64_t m_nPosition = 0;
};

// Missing values sort first; texts without regard to ASCII case.
int CompareValues(const PropVal& a, const PropVal& b) {
  if (a.IsError() || b.IsError()) return (a.IsError() ? 0 : 1) - (b.IsError() ? 0 : 1);
  switch (PROP_TYPE(a.ulTag)) {
    case PT_UNICODE:
    case PT_STRING8: {
      size_t n = std::min(a.strText.size(), b.strText.size());
      for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a.strText[i]);
        int cb = static_cast<unsigned char>(b.strText[i]);
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
      }
      return a.strText.size() == b.strText.size() ? 0
                                                  : (a.strText.size() < b.strText.size() ? -1 : 1);
    }
    case PT_BINARY:
      return a.bin == b.bin ? 0 : (a.bin < b.bin ? -1 : 1);
    case PT_DOUBLE:
      return a.dValue == b.dValue ? 0 : (a.dValue < b.dValue ? -1 : 1);
    default:
      return a.nValue == b.nValue ? 0 : (a.nValue < b.nValue ? -1 : 1);
  }
}

// Sources whose rows are made in memory: hierarchy and stores tables, sorted here.
class CMemorySource : public CTableSource {
 public:
  typedef std::function<std::vector<int64_t>()> ListFn;
  typedef std::function<PropVal(int64_t, ULONG)> ReadFn;
  CMemorySource(StoreDbPtr db, ListFn list, ReadFn read)
      : m_db(std::move(db)), m_list(std::move(list)), m_read(std::move(read)) {}

  HRESULT Load(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort,
               TableRows* rows) override {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    struct Item {
      std::vector<PropVal> keys;
      std::vector<PropVal> row;
    };
    std::vector<Item> items;
    for (int64_t id : m_list()) {
      Item item;
      for (const TableSortKey& key : sort) item.keys.push_back(m_read(id, key.ulTag));
      for (ULONG tag : columns) item.row.push_back(m_read(id, tag));
      items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [&sort](const Item& a, const Item& b) {
      for (size_t k = 0; k < sort.size(); ++k) {
        int c = CompareValues(a.keys[k], b.keys[k]);
        if (c != 0) return sort[k].bDescending ? c > 0 : c < 0;
      }
      return false;
    });
    rows->nColumns = columns.size();
    rows->values.clear();
    for (Item& item : items)
      for (PropVal& value : item.row) rows->values.push_back(std::move(value));
    return S_OK;
  }

  int64_t Count() override {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    return static_cast<int64_t>(m_list().size());
  }

 private:
  StoreDbPtr m_db;
  ListFn m_list;
  ReadFn m_read;
};

// Every folder below one, depth first, as the store's bounded walk reaches them (one read of
// the store's folders), each row with its PR_DEPTH. A damaged file's loops and overdeep
// branches are left out: the rows that can be shown are handed out, then the damage is told
// (MAPI_E_CORRUPT_STORE) at the next read, as a contents table tells a damaged page.
class CSubtreeSource : public CTableSource {
 public:
  CSubtreeSource(StoreDbPtr db, int64_t folderId) : m_db(std::move(db)), m_nFolderId(folderId) {}

  HRESULT Load(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort,
               TableRows* rows) override {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    std::vector<FolderNode> nodes;
    HRESULT hr = FolderSubtree(*m_db, m_nFolderId, &nodes);
    if (FAILED(hr)) return hr;
    struct Item {
      std::vector<PropVal> keys;
      size_t nNode;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < nodes.size(); ++i) {
      Item item{{}, i};
      for (const TableSortKey& key : sort) item.keys.push_back(Value(nodes[i], key.ulTag));
      items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [&sort](const Item& a, const Item& b) {
      for (size_t k = 0; k < sort.size(); ++k) {
        int c = CompareValues(a.keys[k], b.keys[k]);
        if (c != 0) return sort[k].bDescending ? c > 0 : c < 0;
      }
      return false;
    });
    rows->nColumns = columns.size();
    rows->values.clear();
    for (const Item& item : items)
      for (ULONG tag : columns) rows->values.push_back(Value(nodes[item.nNode], tag));
    return S_OK;
  }

  int64_t Count() override {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    std::vector<FolderNode> nodes;
    FolderSubtree(*m_db, m_nFolderId, &nodes);
    return static_cast<int64_t>(nodes.size());
  }

  bool Start(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort) override {
    if (!sort.empty()) return false;
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    m_nodes.clear();
    m_hrWalk = FolderSubtree(*m_db, m_nFolderId, &m_nodes);
    m_columns = columns;
    m_nNext = 0;
    return true;
  }

  HRESULT ReadMore(size_t maxRows, TableRows* rows, bool* pbDone) override {
    if (m_nNext >= m_nodes.size()) {
      if (FAILED(m_hrWalk)) return m_hrWalk;
      *pbDone = true;
      return S_OK;
    }
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    for (size_t n = 0; n < maxRows && m_nNext < m_nodes.size(); ++n, ++m_nNext)
      for (ULONG tag : m_columns) rows->values.push_back(Value(m_nodes[m_nNext], tag));
    *pbDone = m_nNext >= m_nodes.size() && SUCCEEDED(m_hrWalk);
    return S_OK;
  }

  int64_t CountStarted() override { return static_cast<int64_t>(m_nodes.size()); }

 private:
  PropVal Value(const FolderNode& node, ULONG tag) {
    if (CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED) == CHANGE_PROP_TYPE(PR_DEPTH, PT_UNSPECIFIED))
      return ConvertForRequest(PropVal::Long(PR_DEPTH, node.nDepth), tag);
    return FolderProp(*m_db, node.info, tag);
  }

  StoreDbPtr m_db;
  int64_t m_nFolderId;
  std::vector<ULONG> m_columns;
  std::vector<FolderNode> m_nodes;  // the walk's folders, taken at the start
  HRESULT m_hrWalk = S_OK;
  size_t m_nNext = 0;
};

}  // namespace

IMAPITable* NewTable(std::unique_ptr<CTableSource> source, std::vector<ULONG> defaultColumns) {
  return new CTable(std::move(source), std::move(defaultColumns));
}

std::unique_ptr<CTableSource> NewHierarchySource(const StoreDbPtr& db, int64_t folderId,
                                                 bool bWholeSubtree) {
  if (bWholeSubtree) return std::unique_ptr<CTableSource>(new CSubtreeSource(db, folderId));
  CStoreDb* raw = db.get();
  auto list = [raw, folderId] {
    // A damaged file may make a folder the child of its own descendant; a walk down the
    // hierarchy tables must still end, so a folder's ancestors up to the store's top folder
    // (that one folder, not any marked as one) are never its children, and a folder nested
    // deeper than any real tree has none.
    std::vector<int64_t> ids;
    std::set<int64_t> ancestors;
    FolderInfo info;
    if (!LoadFolder(*raw, folderId, &info)) return ids;
    int64_t top = FolderOfRole(*raw, info.nStoreId, kRoleSubtree);
    for (int64_t id = folderId; id && LoadFolder(*raw, id, &info); id = info.nParentId) {
      if (!ancestors.insert(id).second || id == top) break;
      if (ancestors.size() > static_cast<size_t>(kMaxFolderDepth)) return ids;
    }
    for (const FolderInfo& child : ChildFolders(*raw, folderId))
      if (!ancestors.count(child.nId)) ids.push_back(child.nId);
    return ids;
  };
  auto read = [raw](int64_t id, ULONG tag) {
    FolderInfo info;
    if (!LoadFolder(*raw, id, &info)) return PropVal::Error(tag, MAPI_E_NOT_FOUND);
    return FolderProp(*raw, info, tag);
  };
  return std::unique_ptr<CTableSource>(new CMemorySource(db, list, read));
}

std::unique_ptr<CTableSource> NewStoresSource(const StoreDbPtr& db) {
  CStoreDb* raw = db.get();
  auto list = [raw] {
    std::vector<int64_t> ids;
    for (const StoreInfo& store : ListStores(*raw)) ids.push_back(store.nId);
    return ids;
  };
  auto read = [raw](int64_t id, ULONG tag) {
    StoreInfo info;
    if (!LoadStore(*raw, id, &info)) return PropVal::Error(tag, MAPI_E_NOT_FOUND);
    return StoreProp(*raw, info, tag);
  };
  return std::unique_ptr<CTableSource>(new CMemorySource(db, list, read));
}
