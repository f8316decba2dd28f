// Sessions and the service's entry points.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/mapi/notify_hub.h"
#include "platform/mapi/objects.h"
#include "platform/mapi/text.h"
#include "platform/sys/debug.h"

namespace {
// Hands programs a session on the message store and keeps the process's count of initialize calls.
// A logon gets the database object for the resolved path, shared with other live holders of that
// path, and wraps it in a session through which stores are listed, opened, created and deleted.
// The session remembers the connection numbers the notification hub gave it, so that logging off
// or the last Release can cancel them. Logging on does not depend on the initialize count.
std::atomic<int> g_nInitializeCount{0};

// A program logs on many times; the reason a store cannot be opened is told once, so that
// the user learns why the inbox stays empty without a line for every window.
void ReportLogonFailure(const std::string& error) {
  static std::mutex lock;
  static std::string reported;
  std::lock_guard<std::mutex> guard(lock);
  // Only the latest text is remembered: errors A, A, B, A are told as A, B, A.
  if (error == reported) return;
  reported = error;
  std::wstring line = L"Message store: " + Utf8ToWide(error.c_str(), error.size());
  PlatformTellUser(line.c_str());
}

class CSession : public CRefCounted<IMAPISession> {
 public:
  explicit CSession(StoreDbPtr db) : m_db(std::move(db)) {}

  HRESULT GetMsgStoresTable(ULONG ulFlags, IMAPITable** lppTable) override {
    if (!lppTable) return MAPI_E_INVALID_PARAMETER;
    if (m_bLoggedOff) return MAPI_E_END_OF_SESSION;
    *lppTable = NewTable(NewStoresSource(m_db), {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_DEFAULT_STORE});
    return S_OK;
  }

  HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID,
                       LPCIID lpInterface, ULONG ulFlags, IMsgStore** lppMDB) override {
    if (!lppMDB) return MAPI_E_INVALID_PARAMETER;
    *lppMDB = nullptr;
    if (m_bLoggedOff) return MAPI_E_END_OF_SESSION;
    EntryRef ref;
    if (!DecodeEntryId(cbEntryID, lpEntryID, &ref) || ref.ulKind != MAPI_STORE)
      return MAPI_E_INVALID_ENTRYID;
    StoreInfo info;
    // A well-formed identifier can still name a store that has been deleted, so its row is looked
    // up before an object is made for it.
    if (!LoadStore(*m_db, ref.nId, &info)) return MAPI_E_NOT_FOUND;
    *lppMDB = NewStoreObject(m_db, ref.nId);
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, IUnknown** lppUnk) override {
    if (m_bLoggedOff) return MAPI_E_END_OF_SESSION;
    return OpenObject(m_db, 0, cbEntryID, lpEntryID, ulFlags, lpulObjType, lppUnk);
  }

  HRESULT CompareEntryIDs(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG ulFlags,
                          ULONG* lpulResult) override {
    return CompareIds(cb1, id1, cb2, id2, lpulResult);
  }

  HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask,
                 IMAPIAdviseSink* lpAdviseSink, ULONG* lpulConnection) override {
    if (m_bLoggedOff) return MAPI_E_END_OF_SESSION;
    EntryBytes filter;
    if (cbEntryID) {
      if (!lpEntryID) return MAPI_E_INVALID_PARAMETER;
      const BYTE* bytes = reinterpret_cast<const BYTE*>(lpEntryID);
      // The bytes are copied because the hub compares them with change rows long after this call.
      // With no identifier the filter stays empty and store events of every store match.
      filter.assign(bytes, bytes + cbEntryID);
    }
    HRESULT hr = m_db->Hub().Advise(0, filter, ulEventMask, lpAdviseSink, lpulConnection);
    if (SUCCEEDED(hr)) {
      // The hub refuses a null sink or connection pointer, so on success the number can be read
      // here.
      std::lock_guard<std::mutex> lock(m_lock);
      m_connections.push_back(*lpulConnection);
    }
    return hr;
  }

  HRESULT Unadvise(ULONG ulConnection) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      auto it = std::find(m_connections.begin(), m_connections.end(), ulConnection);
      if (it == m_connections.end()) return MAPI_E_NOT_FOUND;
      m_connections.erase(it);
    }
    // Called with m_lock released, because the hub waits for a running sink call, and that sink
    // may itself be calling into this session.
    return m_db->Hub().Unadvise(0, ulConnection);
  }

  HRESULT CreateMsgStore(LPCWSTR lpszDisplayName, LPCWSTR lpszEmailAddress,
                         IMsgStore** lppMDB) override {
    if (!lpszDisplayName || !*lpszDisplayName) return MAPI_E_INVALID_PARAMETER;
    if (m_bLoggedOff) return MAPI_E_END_OF_SESSION;
    int64_t storeId = 0;
    HRESULT hr =
        CreateStore(*m_db, WideToUtf8(lpszDisplayName),
                    lpszEmailAddress ? WideToUtf8(lpszEmailAddress) : std::string(), &storeId);
    if (FAILED(hr)) return hr;
    // A caller may pass null when it needs no store object; the store is created all the same.
    if (lppMDB) *lppMDB = NewStoreObject(m_db, storeId);
    return S_OK;
  }

  HRESULT DeleteMsgStore(ULONG cbEntryID, LPENTRYID lpEntryID) override {
    if (m_bLoggedOff) return MAPI_E_END_OF_SESSION;
    EntryRef ref;
    if (!DecodeEntryId(cbEntryID, lpEntryID, &ref) || ref.ulKind != MAPI_STORE)
      return MAPI_E_INVALID_ENTRYID;
    return DeleteStore(*m_db, ref.nId);
  }

  HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) override {
    CancelRegistrations();
    m_bLoggedOff = true;
    return S_OK;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMAPISession; }
  ~CSession() override { CancelRegistrations(); }

 private:
  void CancelRegistrations() {
    std::vector<ULONG> connections;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // Swapping empties the list in one step, so a second run, as when the destructor follows
      // Logoff, finds nothing to cancel. The hub is then called without the lock, for the same
      // reason as in Unadvise.
      connections.swap(m_connections);
    }
    for (ULONG connection : connections) m_db->Hub().Unadvise(0, connection);
  }

  StoreDbPtr m_db;
  std::mutex m_lock;  // guards the connections
  std::vector<ULONG> m_connections;
  std::atomic<bool> m_bLoggedOff{false};
};
}  // namespace

HRESULT MAPIInitialize(LPVOID lpMapiInit) {
  ++g_nInitializeCount;
  return S_OK;
}

void MAPIUninitialize() {
  int count = g_nInitializeCount.load();
  // A failed exchange reloads count, so the zero test is made again: with the count at 1 and two
  // callers, one takes it to 0 and the other stops there.
  while (count > 0 && !g_nInitializeCount.compare_exchange_weak(count, count - 1)) {
  }
}

HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPTSTR lpszProfileName, LPTSTR lpszPassword, FLAGS flFlags,
                    IMAPISession** lppSession) {
  if (!lppSession) return MAPI_E_INVALID_PARAMETER;
  *lppSession = nullptr;
  std::string error;
  StoreDbPtr db = CStoreDb::Acquire(ResolveStorePath(), &error);
  if (!db) {
    // The text is kept per thread, so it must be read on the thread that tried to log on; a later
    // success there clears it.
    SetLastStoreError(error);
    ReportLogonFailure(error);
    return MAPI_E_LOGON_FAILED;
  }
  SetLastStoreError(std::string());
  *lppSession = new CSession(db);
  return S_OK;
}
