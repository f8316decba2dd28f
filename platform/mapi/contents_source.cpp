// The rows of a folder's contents table. Sorted on one of the columns that have an index
// within the folder (class, sender name, delivery time, subject), or not sorted, the rows
// are read a chunk at a time as the table is asked for them, each chunk resuming after the
// last row handed out (its key and message id); any other sort reads the whole folder at
// once. Both give the same order: texts without regard to ASCII case, missing values first
// when ascending and last when descending, equal values by message id.
//
// An ascending chunk follows the index forwards. A descending one walks it backwards, which
// gives equal values in falling id order, so each group of equal values is turned round;
// the last group of a full chunk may go on beyond it, and is read again on its own, by id.
//
// A table whose rows name their messages also reads each message whole (but for its body and
// unless it has properties beyond the message table's own) for the open that follows.
#include <algorithm>

#include "platform/mapi/message_prefetch.h"
#include "platform/mapi/objects.h"
#include "platform/sys/systime.h"

namespace {

// The value of the sort key of one row: a text (compared without regard to ASCII case) or a
// number.
struct SortValue {
  bool bText = false;
  std::string strText;
  int64_t nValue = 0;
};

bool SameAsciiFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return false;
  }
  return true;
}

bool SameValue(const SortValue& a, const SortValue& b) {
  return a.bText ? SameAsciiFolded(a.strText, b.strText) : a.nValue == b.nValue;
}

// One row read, before it joins the table; its values wait in the source's m_readValues.
struct ReadRow {
  int64_t nId = 0;
  TableRowRef ref;
  SortValue key;
  size_t nFirstValue = 0;
};

class CContentsSource : public CTableSource {
 public:
  CContentsSource(StoreDbPtr db, int64_t folderId) : m_db(std::move(db)), m_nFolderId(folderId) {}

  HRESULT Load(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort,
               TableRows* rows) override;
  int64_t Count() override { return CountMessages(*m_db, m_nFolderId, false); }
  bool Start(const std::vector<ULONG>& columns, const std::vector<TableSortKey>& sort) override;
  HRESULT ReadMore(size_t maxRows, TableRows* rows, bool* pbDone) override;
  int64_t CountStarted() override;

 private:
  enum Phase { kMissing, kValues, kDone };

  // The select list for the columns; its tag bindings come first in every statement.
  void BuildSelect(const std::vector<ULONG>& columns);
  CStatement Query(const std::string& sql);
  // Runs a prepared statement whose last binding is the row limit; appends what it reads.
  HRESULT Run(CStatement& stmt, int limitIndex, size_t limit, std::vector<ReadRow>* out);
  void Append(std::vector<ReadRow>& read, TableRows* rows);
  // Keeps the message of a row, read from its columns from firstColumn on, for its open.
  void Prefetch(CStatement& stmt, int firstColumn, int64_t id, int64_t storeId, int64_t folderId,
                DWORD dwReadTick, uint64_t generation);
  void BindKey(CStatement& stmt, int index, const SortValue& key);
  HRESULT ReadMissing(size_t limit, TableRows* rows, size_t* added);
  HRESULT ReadGroup(size_t limit, std::vector<ReadRow>* read);
  HRESULT ReadValuesAscending(size_t limit, TableRows* rows, size_t* added);
  HRESULT ReadValuesDescending(size_t limit, TableRows* rows, size_t* added);

  // The answer for the last step of a statement: damage met in the file is told as such.
  HRESULT Finished(int rc) const {
    if (rc == SQLITE_DONE) return S_OK;
    return m_db->IsDamaged() ? MAPI_E_CORRUPT_STORE : MAPI_E_CALL_FAILED;
  }

  StoreDbPtr m_db;
  int64_t m_nFolderId;

  // Set by Start.
  std::vector<ULONG> m_columns;
  std::vector<bool> m_computed;
  std::vector<int64_t> m_tagBinds;
  std::string m_strSelect;       // "SELECT ... FROM messages m WHERE folder, limit id", one of:
  std::string m_strSelectPlain;  // messages have no properties beyond their columns
  std::string m_strSelectAsk;    // a message may have more: each row tells whether it has
  std::string m_strKey;          // the key column, e.g. "m.subject"; empty: no sort, by id
  std::string m_strKeyOrder;     // the key as it sorts, e.g. "m.subject COLLATE NOCASE"
  bool m_bDescending = false;
  bool m_bPrefetch = false;
  int64_t m_nLastId = 0;  // messages made after Start are not rows of this table
  Phase m_phase = kDone;
  bool m_bHaveKey = false;  // a row with a value was handed out: m_key, m_nAfterId
  bool m_bInGroup = false;  // descending: the rows of m_key after m_nAfterId come next
  SortValue m_key;
  int64_t m_nAfterId = 0;
  std::vector<PropVal> m_readValues;  // the values of the rows being read, row after row
  // Messages of the rows being read, kept for their opens when the read is done, and the
  // storage they are read into.
  CPrefetchCache::ReadMessages m_readMessages;
  std::vector<std::shared_ptr<PrefetchedMessage>> m_spares;
};

HRESULT CContentsSource::Load(const std::vector<ULONG>& columns,
                              const std::vector<TableSortKey>& sort, TableRows* rows) {
  std::string sql = "SELECT m.id, m.store_id, m.folder_id";
  std::vector<int64_t> tagBinds;
  std::vector<bool> computed;
  for (ULONG tag : columns) {
    bool bindsTag = false;
    const char* expr = MessageColumnSql(tag, &bindsTag);
    computed.push_back(expr == nullptr);
    sql += ", ";
    sql += expr ? expr : "NULL";
    if (bindsTag) tagBinds.push_back(static_cast<int64_t>(tag));
  }
  sql += " FROM messages m WHERE m.folder_id = ? ORDER BY ";
  std::vector<int64_t> sortBinds;
  for (const TableSortKey& key : sort) {
    bool bindsTag = false;
    const char* expr = MessageColumnSql(key.ulTag, &bindsTag);
    sql += expr ? expr : "m.id";
    if (bindsTag) sortBinds.push_back(static_cast<int64_t>(key.ulTag));
    ULONG type = PROP_TYPE(key.ulTag);
    if (type == PT_UNICODE || type == PT_STRING8) sql += " COLLATE NOCASE";
    sql += key.bDescending ? " DESC, " : " ASC, ";
  }
  sql += "m.id ASC";
  std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
  CStatement stmt = m_db->Prepare(sql.c_str());
  if (!stmt.IsValid()) return MAPI_E_CALL_FAILED;
  int index = 1;
  for (int64_t tag : tagBinds) stmt.Bind(index++, tag);
  stmt.Bind(index++, m_nFolderId);
  for (int64_t tag : sortBinds) stmt.Bind(index++, tag);
  rows->nColumns = columns.size();
  rows->values.clear();
  rows->refs.clear();
  bool anyComputed = std::find(computed.begin(), computed.end(), true) != computed.end();
  rows->computed = anyComputed ? computed : std::vector<bool>();
  size_t count =
      static_cast<size_t>(std::max<int64_t>(CountMessages(*m_db, m_nFolderId, false), 0));
  rows->values.reserve(columns.size() * count);
  if (anyComputed) rows->refs.reserve(count);
  std::vector<PropVal>& row = rows->values;
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    int64_t id = stmt.Int(0), storeId = stmt.Int(1), folderId = stmt.Int(2);
    for (size_t c = 0; c < columns.size(); ++c) {
      if (computed[c])
        row.emplace_back();  // made when handed out
      else
        row.push_back(PropFromColumn(stmt.Raw(), static_cast<int>(3 + c), columns[c]));
    }
    if (anyComputed) rows->refs.push_back({id, storeId, folderId});
  }
  return Finished(rc);
}

bool CContentsSource::Start(const std::vector<ULONG>& columns,
                            const std::vector<TableSortKey>& sort) {
  if (sort.size() > 1) return false;
  m_strKey.clear();
  m_strKeyOrder.clear();
  m_bDescending = false;
  if (sort.size() == 1) {
    bool bindsTag = false;
    const char* expr = MessageColumnSql(sort[0].ulTag, &bindsTag);
    if (expr == nullptr || bindsTag) return false;
    std::string column = expr;
    ULONG type = PROP_TYPE(sort[0].ulTag);
    bool text = type == PT_UNICODE || type == PT_STRING8;
    // Only the orders the indexes keep: the texts folded, the time as a number.
    if (text && (column == "class" || column == "sender_name" || column == "subject")) {
      m_strKey = "m." + column;
      m_strKeyOrder = m_strKey + " COLLATE NOCASE";
    } else if (!text && column == "delivery_time") {
      m_strKey = m_strKeyOrder = "m." + column;
    } else {
      return false;
    }
    m_bDescending = sort[0].bDescending;
  }
  BuildSelect(columns);
  {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    CStatement stmt = m_db->Prepare("SELECT coalesce(max(id), 0) FROM messages");
    m_nLastId = stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
  }
  m_bHaveKey = false;
  m_bInGroup = false;
  m_nAfterId = 0;
  // Missing values come first ascending; without a key every row is "missing" and read by id.
  m_phase = m_strKey.empty() || !m_bDescending ? kMissing : kValues;
  return true;
}

void CContentsSource::BuildSelect(const std::vector<ULONG>& columns) {
  m_columns = columns;
  m_computed.clear();
  m_tagBinds.clear();
  m_strSelect = "SELECT m.id, m.store_id, m.folder_id";
  for (ULONG tag : columns) {
    bool bindsTag = false;
    const char* expr = MessageColumnSql(tag, &bindsTag);
    m_computed.push_back(expr == nullptr);
    m_strSelect += ", ";
    m_strSelect += expr ? expr : "NULL";
    if (bindsTag) m_tagBinds.push_back(static_cast<int64_t>(tag));
  }
  m_strSelect += ", ";
  m_strSelect += m_strKey.empty() ? "NULL" : m_strKey;
  m_bPrefetch = std::find_if(columns.begin(), columns.end(), [](ULONG tag) {
                  return PROP_ID(tag) == PROP_ID(PR_ENTRYID);
                }) != columns.end();
  if (m_bPrefetch) {
    for (size_t c = 0; c < MessageColumnCount(); ++c) {
      if (MessageColumnTag(c) == PR_BODY_W) continue;
      m_strSelect += ", m.";
      m_strSelect += MessageColumnName(c);
    }
  }
  // "+" keeps the id limit from steering SQLite away from the folder's indexes.
  const char* from = " FROM messages m WHERE m.folder_id = ? AND +m.id <= ?";
  m_strSelectPlain = m_strSelect + ", 0" + from;
  m_strSelectAsk =
      m_strSelect + ", EXISTS(SELECT 1 FROM message_props WHERE message_id = m.id)" + from;
  m_strSelect = m_strSelectAsk;
}

CStatement CContentsSource::Query(const std::string& sql) {
  CStatement stmt = m_db->Prepare(sql.c_str());
  int index = 1;
  for (int64_t tag : m_tagBinds) stmt.Bind(index++, tag);
  stmt.Bind(index++, m_nFolderId);
  stmt.Bind(index++, m_nLastId);
  return stmt;
}

void CContentsSource::BindKey(CStatement& stmt, int index, const SortValue& key) {
  if (key.bText)
    stmt.Bind(index, key.strText);
  else
    stmt.Bind(index, key.nValue);
}

HRESULT CContentsSource::Run(CStatement& stmt, int limitIndex, size_t limit,
                             std::vector<ReadRow>* out) {
  if (!stmt.IsValid()) return Finished(SQLITE_ERROR);
  stmt.Bind(limitIndex, static_cast<int64_t>(limit));
  out->reserve(out->size() + limit);
  int keyColumn = static_cast<int>(3 + m_columns.size());
  DWORD dwReadTick = GetTickCount();
  uint64_t generation = m_db->ChangeGeneration();
  if (m_bPrefetch) m_db->Prefetched().TakeSpares(limit, &m_spares);
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    ReadRow row;
    row.nId = stmt.Int(0);
    int64_t storeId = stmt.Int(1), folderId = stmt.Int(2);
    row.ref = {row.nId, storeId, folderId};
    row.nFirstValue = m_readValues.size();
    for (size_t c = 0; c < m_columns.size(); ++c) {
      m_readValues.emplace_back();
      if (m_computed[c]) continue;  // made when handed out
      int col = static_cast<int>(3 + c);
      PropFromColumnInto(stmt.Raw(), col, m_columns[c], sqlite3_column_type(stmt.Raw(), col),
                         &m_readValues.back());
    }
    if (sqlite3_column_type(stmt.Raw(), keyColumn) == SQLITE_TEXT) {
      row.key.bText = true;
      row.key.strText = stmt.Text(keyColumn);
    } else {
      row.key.nValue = stmt.Int(keyColumn);
    }
    if (m_bPrefetch)
      Prefetch(stmt, keyColumn + 1, row.nId, storeId, folderId, dwReadTick, generation);
    out->push_back(std::move(row));
  }
  if (!m_readMessages.empty()) m_db->Prefetched().KeepAll(&m_readMessages);
  return Finished(rc);
}

void CContentsSource::Prefetch(CStatement& stmt, int firstColumn, int64_t id, int64_t storeId,
                               int64_t folderId, DWORD dwReadTick, uint64_t generation) {
  // Room for the values present only: a block of a kilobyte or more would make the allocator
  // sort through every small piece freed since, on every row. Each column's type is read once.
  constexpr size_t kKeptTypes = 32;
  int types[kKeptTypes];
  size_t nPresent = 0;
  int column = firstColumn;
  for (size_t c = 0; c < MessageColumnCount(); ++c) {
    if (MessageColumnTag(c) == PR_BODY_W) continue;
    int type = sqlite3_column_type(stmt.Raw(), column++);
    if (c < kKeptTypes) types[c] = type;
    if (type != SQLITE_NULL) ++nPresent;
  }
  if (stmt.Int(column) != 0) return;  // it has more: its open reads it
  // A message given back lends its values' storage.
  std::shared_ptr<PrefetchedMessage> message;
  if (m_spares.empty()) {
    message = std::make_shared<PrefetchedMessage>();
  } else {
    message = std::move(m_spares.back());
    m_spares.pop_back();
  }
  message->props.resize(nPresent);
  size_t nFilled = 0;
  column = firstColumn;
  for (size_t c = 0; c < MessageColumnCount(); ++c) {
    ULONG tag = MessageColumnTag(c);
    if (tag == PR_BODY_W) continue;
    int col = column++;
    int type = c < kKeptTypes ? types[c] : sqlite3_column_type(stmt.Raw(), col);
    if (type == SQLITE_NULL) continue;
    PropVal& prop = message->props[nFilled++];
    prop.Reset();
    PropFromColumnInto(stmt.Raw(), col, tag, type, &prop);
  }
  message->nStoreId = storeId;
  message->nFolderId = folderId;
  message->dwReadTick = dwReadTick;
  message->nGeneration = generation;
  m_readMessages.emplace_back(id, std::move(message));
}

void CContentsSource::Append(std::vector<ReadRow>& read, TableRows* rows) {
  bool anyComputed = std::find(m_computed.begin(), m_computed.end(), true) != m_computed.end();
  if (anyComputed && rows->computed.empty()) rows->computed = m_computed;
  for (ReadRow& row : read) {
    for (size_t c = 0; c < m_columns.size(); ++c)
      rows->values.push_back(std::move(m_readValues[row.nFirstValue + c]));
    if (anyComputed) rows->refs.push_back(row.ref);
  }
  m_readValues.clear();
}

// The rows without a key value (or, without a key, every row), by id.
HRESULT CContentsSource::ReadMissing(size_t limit, TableRows* rows, size_t* added) {
  std::string sql = m_strSelect;
  if (!m_strKey.empty()) sql += " AND " + m_strKey + " IS NULL";
  sql += " AND m.id > ? ORDER BY m.id LIMIT ?";
  int first = static_cast<int>(m_tagBinds.size()) + 3;
  CStatement stmt = Query(sql);
  stmt.Bind(first, m_nAfterId);
  std::vector<ReadRow> read;
  HRESULT hr = Run(stmt, first + 1, limit, &read);
  if (FAILED(hr)) return hr;
  if (!read.empty()) m_nAfterId = read.back().nId;
  *added = read.size();
  Append(read, rows);
  if (read.size() < limit) {
    if (m_strKey.empty() || m_bDescending) {
      m_phase = kDone;
    } else {
      m_phase = kValues;
      m_nAfterId = 0;
    }
  }
  return S_OK;
}

// The rows whose value equals the last one handed out, after its message id, by id.
HRESULT CContentsSource::ReadGroup(size_t limit, std::vector<ReadRow>* read) {
  int first = static_cast<int>(m_tagBinds.size()) + 3;
  CStatement group =
      Query(m_strSelect + " AND " + m_strKeyOrder + " = ? AND m.id > ? ORDER BY m.id LIMIT ?");
  BindKey(group, first, m_key);
  group.Bind(first + 1, m_nAfterId);
  return Run(group, first + 2, limit, read);
}

HRESULT CContentsSource::ReadValuesAscending(size_t limit, TableRows* rows, size_t* added) {
  int first = static_cast<int>(m_tagBinds.size()) + 3;
  std::vector<ReadRow> read;
  if (m_bHaveKey) {
    // The rest of the values equal to the last one handed out, then the greater ones.
    HRESULT hr = ReadGroup(limit, &read);
    if (FAILED(hr)) return hr;
  }
  size_t fromGroup = read.size();
  bool done = false;
  if (fromGroup < limit) {
    std::string sql = m_strSelect;
    sql += m_bHaveKey ? " AND " + m_strKeyOrder + " > ?" : " AND " + m_strKey + " IS NOT NULL";
    sql += " ORDER BY " + m_strKeyOrder + ", m.id LIMIT ?";
    CStatement next = Query(sql);
    int limitIndex = first;
    if (m_bHaveKey) BindKey(next, limitIndex++, m_key);
    HRESULT hr = Run(next, limitIndex, limit - fromGroup, &read);
    if (FAILED(hr)) return hr;
    done = read.size() - fromGroup < limit - fromGroup;
  }
  if (!read.empty()) {
    m_key = read.back().key;
    m_nAfterId = read.back().nId;
    m_bHaveKey = true;
  }
  *added = read.size();
  Append(read, rows);
  if (done) m_phase = kDone;
  return S_OK;
}

HRESULT CContentsSource::ReadValuesDescending(size_t limit, TableRows* rows, size_t* added) {
  int first = static_cast<int>(m_tagBinds.size()) + 3;
  std::vector<ReadRow> read;
  if (m_bInGroup) {
    HRESULT hr = ReadGroup(limit, &read);
    if (FAILED(hr)) return hr;
    if (!read.empty()) m_nAfterId = read.back().nId;
    if (read.size() < limit) m_bInGroup = false;  // the values below it come next
    *added = read.size();
    Append(read, rows);
    return S_OK;
  }
  std::string sql = m_strSelect;
  sql += m_bHaveKey ? " AND " + m_strKeyOrder + " < ?" : " AND " + m_strKey + " IS NOT NULL";
  sql += " ORDER BY " + m_strKeyOrder + " DESC, m.id DESC LIMIT ?";
  CStatement below = Query(sql);
  int limitIndex = first;
  if (m_bHaveKey) BindKey(below, limitIndex++, m_key);
  HRESULT hr = Run(below, limitIndex, limit, &read);
  if (FAILED(hr)) return hr;
  bool full = read.size() == limit;
  // Groups of equal values, each turned round to rising ids; a full read's last group may
  // be cut short and is read on its own next.
  size_t end = read.size();
  if (full) {
    while (end > 0 && SameValue(read[end - 1].key, read.back().key)) --end;
  }
  for (size_t start = 0; start < end;) {
    size_t stop = start + 1;
    while (stop < end && SameValue(read[stop].key, read[start].key)) ++stop;
    std::reverse(read.begin() + static_cast<std::ptrdiff_t>(start),
                 read.begin() + static_cast<std::ptrdiff_t>(stop));
    start = stop;
  }
  if (full) {
    m_key = read.back().key;
    m_bHaveKey = true;
    m_bInGroup = true;
    m_nAfterId = 0;
    read.resize(end);
  } else {
    m_phase = kMissing;
    m_nAfterId = 0;
  }
  *added = read.size();
  Append(read, rows);
  return S_OK;
}

HRESULT CContentsSource::ReadMore(size_t maxRows, TableRows* rows, bool* pbDone) {
  std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
  m_readValues.clear();
  if (m_bPrefetch) {
    // Most stores keep no message properties beyond the columns: then no row needs asking.
    CStatement any = m_db->Prepare("SELECT 1 FROM message_props LIMIT 1");
    m_strSelect = any.Step() == SQLITE_ROW ? m_strSelectAsk : m_strSelectPlain;
  }
  rows->nColumns = m_columns.size();
  size_t limit = std::max<size_t>(maxRows, 1);
  size_t total = 0;
  // A step may add fewer rows than asked for, or none (a descending read whose one group goes
  // on beyond it): go on until the chunk is full or the table is read to its end.
  while (m_phase != kDone && total < limit) {
    size_t added = 0;
    HRESULT hr = m_phase == kMissing ? ReadMissing(limit - total, rows, &added)
                 : m_bDescending     ? ReadValuesDescending(limit - total, rows, &added)
                                     : ReadValuesAscending(limit - total, rows, &added);
    if (FAILED(hr)) return hr;
    total += added;
  }
  *pbDone = m_phase == kDone;
  return S_OK;
}

int64_t CContentsSource::CountStarted() {
  std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
  CStatement stmt = m_db->Prepare("SELECT count(*) FROM messages WHERE folder_id = ? AND id <= ?");
  stmt.Bind(1, m_nFolderId).Bind(2, m_nLastId);
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : -1;
}

}  // namespace

std::unique_ptr<CTableSource> NewContentsSource(const StoreDbPtr& db, int64_t folderId) {
  return std::unique_ptr<CTableSource>(new CContentsSource(db, folderId));
}
