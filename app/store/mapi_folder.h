// A folder of the open store with its hierarchy and contents tables, fetched on demand.
#pragma once

#include <string>

#include "app/store/mapi_object.h"
#include "app/store/mapi_util.h"

class CMapiMessage;

class CMapiFolder : public CMapiObject {
 public:
  CMapiFolder() = default;
  CMapiFolder(CMAPIEX* pOwner, IMAPIFolder* pFolder, const std::wstring& strName);
  ~CMapiFolder() override;

  // Closes, then takes the folder (its reference passes to this object), the name and a
  // copy of its PR_ENTRYID.
  void Attach(CMAPIEX* pOwner, IMAPIFolder* pFolder, const std::wstring& strName);
  // Releases both tables and the folder; the name stays.
  void Close() override;

  // Each fetch replaces the previous table of its kind and starts at its first row.
  IMAPITable* GetHierarchyTable();
  IMAPITable* GetContentsTable();
  // Rows of the contents table; -1 when there is none or it cannot be counted.
  int GetItemCount();
  // nOrder 0 ascending, 1 descending, on one column.
  bool SortContents(ULONG nOrder, ULONG ulPropTag);

  // Opens the next message of the contents table (only unread ones when asked).
  bool NextMessage(CMapiMessage& message, bool bUnreadOnly);
  // The last NextMessage ended because the store file is damaged, not at the table's end.
  bool ContentsDamaged() const { return m_bContentsDamaged; }
  // Opens the next subfolder of the hierarchy table into child, with its name.
  bool NextChildFolder(CMapiFolder& child, std::wstring& strName);
  // Whether the next row of the hierarchy table opens as a folder (the row is consumed).
  bool HasChildFolder();
  // Creates a subfolder, or opens it when one of that name exists; the caller owns it.
  CMapiFolder* CreateChildFolder(const std::wstring& strName);

  // Rereads the display name; keeps the old one when it cannot be read.
  const std::wstring& RefreshName();
  const std::wstring& GetName() const { return m_strName; }
  LONG GetUnreadCount() { return GetLong(PR_CONTENT_UNREAD, 0); }
  LONG GetFolderType() { return GetLong(PR_FOLDER_TYPE, 0); }

  IMAPIFolder* GetFolder() const;
  IMAPITable* GetHierarchy() const { return m_pHierarchy; }
  IMAPITable* GetContents() const { return m_pContents; }

 private:
  // Opens the entry of the hierarchy row as a folder with modify access, or null.
  IMAPIFolder* OpenChildOfRow(const SPropValue* pEntryID);
  // The next row of the contents table, or null at its end or when it cannot be read.
  const SRow* NextContentsRow();
  void DropContents();

  IMAPITable* m_pHierarchy = nullptr;
  IMAPITable* m_pContents = nullptr;
  // Rows of the contents table asked for a few at a time, handed out one by one.
  CRowSet m_contentsRows;
  ULONG m_nNextContentsRow = 0;
  bool m_bContentsDamaged = false;
  std::wstring m_strName;
};
