/*
 * Picks one row of the session's stores table and opens the store it names. SelectMsgStore gets
 * the table from OpenStoresTable, lets FindStore grade the rows through MatchRow, and opens the
 * identifier that comes back. An empty identifier is the common sign for no usable row, whether
 * nothing matched or the matching row carried none.
 */
#include "app/store/store_select.h"

#include <string>

#include "app/store/entry_id.h"
#include "app/store/mapi_util.h"

namespace {

enum class Match { None, Contains, Exact };

Match MatchRow(const CRowSet& rows, LPCWSTR szAccountName) {
  // The default store counts as Exact so that FindStore stops there; Contains does not arise
  // without a name.
  if (szAccountName == nullptr) {
    const SPropValue* pDefault = rows.Find(PR_DEFAULT_STORE);
    return pDefault != nullptr && pDefault->Value.b != 0 ? Match::Exact : Match::None;
  }
  const SPropValue* pName = rows.Find(PR_DISPLAY_NAME_W);
  if (pName == nullptr) return Match::None;
  std::wstring strName = PropText(*pName);
  if (strName == szAccountName) return Match::Exact;
  return strName.find(szAccountName) != std::wstring::npos ? Match::Contains : Match::None;
}

CEntryID RowEntryID(const CRowSet& rows) {
  const SPropValue* pEntryID = rows.Find(PR_ENTRYID);
  if (pEntryID == nullptr) return CEntryID();
  return CEntryID(pEntryID->Value.bin.cb, pEntryID->Value.bin.lpb);
}

// Reads the table row by row; stops at an exact match. The first containing match is
// kept as the answer when no row is exact: "Work" must not open an earlier "Homework".
CEntryID FindStore(IMAPITable* pTable, LPCWSTR szAccountName) {
  CEntryID firstContaining;
  // A flag of its own, because the first containing row may lack an identifier; it still keeps
  // later ones from taking its place.
  bool bHaveContaining = false;
  for (;;) {
    CRowSet rows;
    if (FAILED(pTable->QueryRows(1, 0, rows.Receive())) || !rows.HasOneRow()) break;
    Match match = MatchRow(rows, szAccountName);
    if (match == Match::Exact) return RowEntryID(rows);
    if (match == Match::Contains && !bHaveContaining) {
      firstContaining = RowEntryID(rows);
      bHaveContaining = true;
    }
  }
  return firstContaining;
}

}  // namespace

IMAPITable* OpenStoresTable(IMAPISession* pSession) {
  if (pSession == nullptr) return nullptr;
  IMAPITable* pTable = nullptr;
  if (FAILED(pSession->GetMsgStoresTable(0, &pTable)) || pTable == nullptr) return nullptr;
  PropTags3 columns(PR_DISPLAY_NAME_W, PR_ENTRYID, PR_DEFAULT_STORE);
  // ReleaseInterface leaves pTable null, so a table without the needed columns is answered as
  // null. Otherwise the caller must release it.
  if (FAILED(pTable->SetColumns(columns.Get(), 0))) ReleaseInterface(pTable);
  return pTable;
}

bool SelectMsgStore(IMAPISession* pSession, LPCWSTR szAccountName, IMsgStore*& rpMsgStore) {
  IMAPITable* pTable = OpenStoresTable(pSession);
  if (pTable == nullptr) return false;
  CEntryID found = FindStore(pTable, szAccountName);
  ReleaseInterface(pTable);
  if (found.IsEmpty()) return false;
  // From here the old store is gone: if the open below fails, rpMsgStore ends up null and not as
  // it was.
  ReleaseInterface(rpMsgStore);
  HRESULT hr =
      pSession->OpenMsgStore(0, found.Size(), AsEntryID(found.Bytes()), nullptr, 0, &rpMsgStore);
  if (FAILED(hr)) rpMsgStore = nullptr;
  return SUCCEEDED(hr) && rpMsgStore != nullptr;
}
