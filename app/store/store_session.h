// A short-lived session of its own for one action: emptying a folder, reading one
// message's properties, comparing folder identifiers. Unlike CMAPIEX it logs off when it
// goes.
#pragma once

#include <string>

#include "app/store/entry_id.h"
#include "platform/mapi/mapi.h"

class CStoreSession {
 public:
  // Logs on and opens the store as CMAPIEX::OpenStore does (null: the default store). A
  // failed logon leaves an object on which every operation fails.
  explicit CStoreSession(LPCWSTR szAccountName);
  CStoreSession(const CStoreSession&) = delete;
  CStoreSession& operator=(const CStoreSession&) = delete;
  ~CStoreSession();

  // Opens, for modification, the folder that the store's binary property ulPropTag names;
  // answers its identifier (empty when the property could not be read).
  const CEntryID& OpenFolderByProperty(ULONG ulPropTag);
  // Empties the folder opened above; E_FAIL when none is open.
  HRESULT EmptyFolder();
  // Opens any object of the session by identifier, with best access, as the held entry.
  HRESULT OpenEntry(ULONG cbEntryID, const BYTE* lpEntryID);
  // Opens an object of the store, read-only unless ulFlags holds MAPI_MODIFY (the
  // destination of a move is opened so); the caller owns the answer (null on failure).
  IMAPIProp* OpenStoreEntry(ULONG cbEntryID, const BYTE* lpEntryID, ULONG* pulObjType = nullptr,
                            ULONG ulFlags = 0);
  // A time of the held entry in local time.
  bool GetTimeProperty(ULONG ulPropTag, SYSTEMTIME& stLocal);
  // A text of the held entry; empty and false when it cannot be read.
  bool GetStringProperty(ULONG ulPropTag, std::wstring& strText);

  IMAPISession* GetSession() const { return m_pSession; }
  IMsgStore* GetStore() const { return m_pMsgStore; }
  IMAPIFolder* GetFolder() const { return m_pFolder; }
  const CEntryID& GetFolderEntryID() const { return m_folderEntryID; }
  IMAPIProp* GetEntry() const { return m_pEntry; }
  const CEntryID& GetEntryID() const { return m_entryID; }

 private:
  IMAPISession* m_pSession = nullptr;
  IMsgStore* m_pMsgStore = nullptr;
  IMAPIFolder* m_pFolder = nullptr;
  CEntryID m_folderEntryID;
  IMAPIProp* m_pEntry = nullptr;
  CEntryID m_entryID;
};
