// CMAPIEX: one window's way to the message store. It starts COM and MAPI, logs on, opens
// one message store at a time, holds the current folder, lists the message stores,
// registers the notification sinks and tears everything down in a fixed order.
#pragma once

#include <functional>
#include <string>

#include "app/store/advise_sink.h"
#include "platform/mapi/mapi.h"

class CMapiFolder;
class CMapiMessage;

// The store property that names a store's inbox.
constexpr ULONG PR_STORE_INBOX_ENTRYID = 0x81060102;
// The store property that names the second special folder (the outbox).
constexpr ULONG PR_STORE_OUTBOX_ENTRYID = 0x81040102;

// One named message store of the stores table, met while the stores are listed: its store
// and inbox are then the lister's open store and current folder.
struct StoreListing {
  std::wstring strDisplayName;
  ULONG cbEntryID = 0;              // the store's entry identifier, none when the row has none;
  const BYTE* lpEntryID = nullptr;  // the bytes last only for the visit
  LONG nUnread = 0;                 // the inbox's unread count; 0 when it cannot be read
};
using StoreVisitor = std::function<void(const StoreListing& store)>;

// Event masks of the message list's registrations.
constexpr ULONG SESSION_EVENT_MASK = 0x7C;
constexpr ULONG STORE_EVENT_MASK = 0xC00003FF;

class CMAPIEX {
 public:
  CMAPIEX() = default;
  CMAPIEX(const CMAPIEX&) = delete;
  CMAPIEX& operator=(const CMAPIEX&) = delete;
  // Writes "CMAPIEX Destructor", then logs out.
  ~CMAPIEX();

  // COM for the calling thread (multithreaded), then MAPIInitialize; true when MAPI is up.
  bool Initialize();
  void Uninitialize();
  bool Logon();
  // Cancels both registrations, closes the current folder, releases the store and the
  // session, in this order. Does not log off.
  void Logout();

  // With a name: the store whose display name equals it, else the first whose display name
  // contains it. Without (null): the default store. The open store is replaced only when
  // one matches.
  bool OpenStore(LPCWSTR szAccountName);
  bool OpenStoreByEntryID(ULONG cbEntryID, const BYTE* lpEntryID, std::wstring& strDisplayName);
  // PR_STORE_SUPPORT_MASK of the open store; 0 when it cannot be read.
  ULONG GetStoreSupportMask();
  // The address in angle brackets of the store's PR_EMAIL_ADDRESS_W; unchanged when there is
  // no store or no such property.
  void GetStoreEmailAddress(std::wstring& strAddress);
  // Reads the stores table row by row: a row with a display name opens that store (by name)
  // and its inbox with its contents table, then is visited. True when the last row read had
  // a name (false for none); the last visited store and its inbox stay open.
  bool EnumerateStores(const StoreVisitor& fnVisit);
  // Non-zero when both identifiers name the same object; 0 on failure or without a session.
  ULONG CompareEntryIDs(ULONG cbEntryID1, const BYTE* lpEntryID1, ULONG cbEntryID2,
                        const BYTE* lpEntryID2);

  // Folders of the open store. With bReplace the new folder becomes the current one (the
  // previous is closed and destroyed) and stays owned here; otherwise the caller owns it.
  CMapiFolder* OpenFolder(ULONG cbEntryID, const BYTE* lpEntryID, bool bReplace);
  CMapiFolder* OpenStoreFolder(ULONG ulPropTag, bool bReplace);
  CMapiFolder* OpenRootFolder(bool bReplace);
  // The current folder's contents operations.
  IMAPITable* GetContentsTable();
  int GetItemCount();
  bool SortContents(ULONG nOrder, ULONG ulPropTag);
  bool NextMessage(CMapiMessage& message, bool bUnreadOnly);
  // The last NextMessage met a damaged store file.
  bool ContentsDamaged() const;

  // Notifications of the open store; needs STORE_NOTIFY_OK. Registering again cancels the
  // earlier registration first.
  bool AdviseStore(NotifyCallback pfnCallback, LPVOID lpvContext, ULONG ulEventMask);
  // Cancels the store registration on the store it was made on and forgets it; true also
  // when there was none.
  bool UnadviseStore();
  bool AdviseSession(NotifyCallback pfnCallback, LPVOID lpvContext, ULONG ulEventMask);

  IMAPISession* GetSession() const { return m_pSession; }
  IMsgStore* GetStore() const { return m_pMsgStore; }
  CMapiFolder* GetCurrentFolder() const { return m_pFolder; }
  ULONG GetStoreConnection() const { return m_ulStoreConnection; }
  ULONG GetSessionConnection() const { return m_ulSessionConnection; }

 private:
  void ReplaceStore(IMsgStore* pMsgStore);
  void ForgetStoreConnection();
  CMapiFolder* AdoptFolder(CMapiFolder* pFolder, bool bReplace);

  IMAPISession* m_pSession = nullptr;
  IMsgStore* m_pMsgStore = nullptr;
  CMapiFolder* m_pFolder = nullptr;
  ULONG m_ulStoreConnection = 0;
  ULONG m_ulSessionConnection = 0;
  // The store the store connection was registered on (one reference). The open store changes
  // under it (listing the accounts opens every store), and only this one can cancel it.
  IMsgStore* m_pAdvisedStore = nullptr;
};
