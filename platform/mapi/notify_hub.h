// Advise-sink registrations of one process on one database, and the watcher thread that
// hands them the change-log rows after each ring of the doorbell.
#pragma once

#include <memory>
#include <string>

#include "platform/mapi/entry_id.h"

class CStoreDb;
struct HubState;

class CNotifyHub {
 public:
  explicit CNotifyHub(CStoreDb* db);
  ~CNotifyHub();

  // storeId 0: a session-level registration (store objects of every store). A non-empty
  // filter limits it to that object and its direct children.
  HRESULT Advise(int64_t storeId, const EntryBytes& filter, ULONG mask, IMAPIAdviseSink* sink,
                 ULONG* connection);
  // MAPI_E_NOT_FOUND for a connection that is not registered (or not of this store).
  HRESULT Unadvise(int64_t storeId, ULONG connection);
  void Shutdown();

 private:
  void HoldBell();

  CStoreDb* m_pDb;
  std::shared_ptr<HubState> m_state;
};
