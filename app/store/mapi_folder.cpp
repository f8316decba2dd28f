/*
 * Walks a folder's subfolders and messages through two tables, each of which has to be fetched
 * before the calls that read it. NextChildFolder and HasChildFolder take rows from the hierarchy
 * table one by one and share its cursor. NextMessage takes rows of the contents table from a small
 * buffered batch and opens each by its identifier. A child folder is opened from this one, and its
 * reference then passes to another CMapiFolder through Attach. Fetching a table again starts its
 * walk over.
 */
#include "app/store/mapi_folder.h"

#include "app/store/mapi_message.h"
#include "app/store/mapi_util.h"

CMapiFolder::CMapiFolder(CMAPIEX* pOwner, IMAPIFolder* pFolder, const std::wstring& strName) {
  Attach(pOwner, pFolder, strName);
}

CMapiFolder::~CMapiFolder() {
  Close();
}

// Closing first lets one wrapper serve many folders, as BuildFolderTree does with its working
// folder. With a null folder the type becomes 0, ReadSingleProp fails and the identifier stays
// cleared.
void CMapiFolder::Attach(CMAPIEX* pOwner, IMAPIFolder* pFolder, const std::wstring& strName) {
  Close();
  TakeObject(pOwner, pFolder, pFolder != nullptr ? MAPI_FOLDER : 0);
  m_strName = strName;
  CMapiBuffer props;
  if (SUCCEEDED(ReadSingleProp(pFolder, PR_ENTRYID, props)))
    SetEntryID(props.Get()[0].Value.bin.cb, props.Get()[0].Value.bin.lpb);
}

void CMapiFolder::Close() {
  ReleaseInterface(m_pHierarchy);
  DropContents();
  CMapiObject::Close();
}

// The buffered rows and their index belong to the table. If they outlived it, the next walk would
// begin with rows of the old table.
void CMapiFolder::DropContents() {
  m_contentsRows.Free();
  m_nNextContentsRow = 0;
  ReleaseInterface(m_pContents);
}

IMAPIFolder* CMapiFolder::GetFolder() const {
  // Only a folder may be used as one: Open can also be handed a message's identifier.
  if (GetObjectType() != MAPI_FOLDER) return nullptr;
  return static_cast<IMAPIFolder*>(GetMapiProp());
}

IMAPITable* CMapiFolder::GetHierarchyTable() {
  ReleaseInterface(m_pHierarchy);
  IMAPIFolder* pFolder = GetFolder();
  if (pFolder == nullptr || FAILED(pFolder->GetHierarchyTable(0, &m_pHierarchy))) {
    m_pHierarchy = nullptr;
    return nullptr;
  }
  PropTags2 columns(PR_DISPLAY_NAME_W, PR_ENTRYID);
  // The walk finds its values by these two tags. A table that refuses them is released and null is
  // returned, so NextChildFolder and HasChildFolder then answer false.
  if (FAILED(m_pHierarchy->SetColumns(columns.Get(), 0))) ReleaseInterface(m_pHierarchy);
  return m_pHierarchy;
}

IMAPITable* CMapiFolder::GetContentsTable() {
  DropContents();
  IMAPIFolder* pFolder = GetFolder();
  if (pFolder == nullptr || FAILED(pFolder->GetContentsTable(MAPI_UNICODE, &m_pContents))) {
    m_pContents = nullptr;
    return nullptr;
  }
  PropTags2 columns(PR_MESSAGE_FLAGS, PR_ENTRYID);
  if (FAILED(m_pContents->SetColumns(columns.Get(), 0))) ReleaseInterface(m_pContents);
  return m_pContents;
}

int CMapiFolder::GetItemCount() {
  if (m_pContents == nullptr) return -1;
  ULONG ulCount = 0;
  if (FAILED(m_pContents->GetRowCount(0, &ulCount))) return -1;
  return static_cast<int>(ulCount);
}

bool CMapiFolder::SortContents(ULONG nOrder, ULONG ulPropTag) {
  if (m_pContents == nullptr) return false;
  // One sort key, no categories and none expanded, then the column and its direction.
  SizedSSortOrderSet(1, sortOrder) = {1, 0, 0, {{ulPropTag, nOrder}}};
  m_contentsRows.Free();  // rows of the order before
  m_nNextContentsRow = 0;
  return m_pContents->SortTable(reinterpret_cast<LPSSortOrderSet>(&sortOrder), 0) == S_OK;
}

bool CMapiFolder::NextMessage(CMapiMessage& message, bool bUnreadOnly) {
  m_bContentsDamaged = false;
  if (m_pContents == nullptr) return false;
  for (;;) {
    const SRow* pRow = NextContentsRow();
    if (pRow == nullptr) return false;
    const SPropValue* pFlags = FindInRow(*pRow, PR_MESSAGE_FLAGS);
    // A row without flags counts as unread: it is opened, not skipped.
    if (bUnreadOnly && pFlags != nullptr && (pFlags->Value.ul & MSGFLAG_READ) != 0) continue;
    const SPropValue* pEntryID = FindInRow(*pRow, PR_ENTRYID);
    if (pEntryID == nullptr) return false;
    // The identifier points into m_contentsRows, which stays put until the next NextContentsRow
    // call, so it is valid throughout Open.
    return message.Open(GetOwner(), pEntryID->Value.bin.cb, pEntryID->Value.bin.lpb);
  }
}

const SRow* CMapiFolder::NextContentsRow() {
  // A few rows a call: a folder is read message after message. The table hands out the rows
  // it could read before a damaged page, and tells of the damage at the next call.
  constexpr LONG CONTENTS_ROWS_AT_ONCE = 16;
  LPSRowSet pRows = m_contentsRows.Get();
  // The index counts within the batch, not the table. With 20 rows in full batches, calls 1 to 16
  // use the first batch, call 17 finds 16 >= 16 and fetches the other 4, and call 21 gets an empty
  // set and returns null.
  if (pRows == nullptr || m_nNextContentsRow >= pRows->cRows) {
    m_nNextContentsRow = 0;
    HRESULT hr = m_pContents->QueryRows(CONTENTS_ROWS_AT_ONCE, 0, m_contentsRows.Receive());
    if (FAILED(hr)) {
      m_contentsRows.Free();
      m_bContentsDamaged = hr == MAPI_E_CORRUPT_STORE;
      return nullptr;
    }
    pRows = m_contentsRows.Get();
    if (pRows == nullptr || pRows->cRows == 0) return nullptr;
  }
  return &pRows->aRow[m_nNextContentsRow++];
}

IMAPIFolder* CMapiFolder::OpenChildOfRow(const SPropValue* pEntryID) {
  IMAPIFolder* pFolder = GetFolder();
  if (pFolder == nullptr || pEntryID == nullptr) return nullptr;
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  HRESULT hr = pFolder->OpenEntry(pEntryID->Value.bin.cb, AsEntryID(pEntryID->Value.bin.lpb),
                                  nullptr, MAPI_MODIFY, &ulObjType, &pUnknown);
  if (FAILED(hr) || pUnknown == nullptr) return nullptr;
  // No wrapper has taken the object yet, so its reference must be given back here.
  if (ulObjType != MAPI_FOLDER) {
    pUnknown->Release();
    return nullptr;
  }
  return static_cast<IMAPIFolder*>(pUnknown);
}

bool CMapiFolder::NextChildFolder(CMapiFolder& child, std::wstring& strName) {
  if (m_pHierarchy == nullptr) return false;
  CRowSet rows;
  if (FAILED(m_pHierarchy->QueryRows(1, 0, rows.Receive())) || !rows.HasOneRow()) return false;
  IMAPIFolder* pChild = OpenChildOfRow(rows.Find(PR_ENTRYID));
  if (pChild == nullptr) return false;
  const SPropValue* pName = rows.Find(PR_DISPLAY_NAME_W);
  strName = pName != nullptr ? PropText(*pName) : std::wstring();
  child.Attach(GetOwner(), pChild, strName);
  return true;
}

// Uses up a row, so a walk that is to see the first subfolder must call GetHierarchyTable again,
// as BuildFolderTree does on entry.
bool CMapiFolder::HasChildFolder() {
  if (m_pHierarchy == nullptr) return false;
  CRowSet rows;
  if (FAILED(m_pHierarchy->QueryRows(1, 0, rows.Receive())) || !rows.HasOneRow()) return false;
  IMAPIFolder* pChild = OpenChildOfRow(rows.Find(PR_ENTRYID));
  if (pChild == nullptr) return false;
  pChild->Release();
  return true;
}

CMapiFolder* CMapiFolder::CreateChildFolder(const std::wstring& strName) {
  IMAPIFolder* pFolder = GetFolder();
  if (pFolder == nullptr) return nullptr;
  std::wstring name = strName;  // the call takes a writable text
  IMAPIFolder* pNew = nullptr;
  HRESULT hr = pFolder->CreateFolder(FOLDER_GENERIC, &name[0], nullptr, nullptr,
                                     MAPI_UNICODE | OPEN_IF_EXISTS, &pNew);
  if (FAILED(hr) || pNew == nullptr) return nullptr;
  // The name starts empty; RefreshName reads it from the store.
  return new CMapiFolder(GetOwner(), pNew, std::wstring());
}

const std::wstring& CMapiFolder::RefreshName() {
  // GetString empties its text on failure, so it reads into a local to keep the old name.
  std::wstring strName;
  if (GetString(PR_DISPLAY_NAME_W, strName)) m_strName = strName;
  return m_strName;
}
