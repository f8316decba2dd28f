// Registering and cancelling the notification sinks of CMAPIEX.
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"

void CMAPIEX::ForgetStoreConnection() {
  m_ulStoreConnection = 0;
  ReleaseInterface(m_pAdvisedStore);
}

bool CMAPIEX::AdviseStore(NotifyCallback pfnCallback, LPVOID lpvContext, ULONG ulEventMask) {
  // A missing store gives the mask 0 as well, so past this line m_pMsgStore is not null. Returning
  // here leaves an earlier registration in place.
  if ((GetStoreSupportMask() & STORE_NOTIFY_OK) == 0) return false;
  if (m_ulStoreConnection != 0 && m_pAdvisedStore != nullptr)
    m_pAdvisedStore->Unadvise(m_ulStoreConnection);
  ForgetStoreConnection();
  CAdviseSink* pSink = CAdviseSink::Create(pfnCallback, lpvContext);
  bool bRegistered =
      m_pMsgStore->Advise(0, nullptr, ulEventMask, pSink, &m_ulStoreConnection) == S_OK;
  pSink->Release();  // the service holds its own reference while registered
  if (!bRegistered) {
    m_ulStoreConnection = 0;
    return false;
  }
  // The added reference keeps this store alive when ReplaceStore or SelectMsgStore releases
  // m_pMsgStore.
  m_pAdvisedStore = m_pMsgStore;
  m_pAdvisedStore->AddRef();
  return true;
}

bool CMAPIEX::UnadviseStore() {
  if (m_pAdvisedStore == nullptr || m_ulStoreConnection == 0) return true;
  // On failure the number and the store are both kept, so that a later call or Logout can try
  // again.
  if (FAILED(m_pAdvisedStore->Unadvise(m_ulStoreConnection))) return false;
  // Forget it: a later call must not cancel it again.
  ForgetStoreConnection();
  return true;
}

bool CMAPIEX::AdviseSession(NotifyCallback pfnCallback, LPVOID lpvContext, ULONG ulEventMask) {
  if (m_pSession == nullptr) return false;
  if (m_ulSessionConnection != 0) m_pSession->Unadvise(m_ulSessionConnection);
  CAdviseSink* pSink = CAdviseSink::Create(pfnCallback, lpvContext);
  bool bRegistered =
      m_pSession->Advise(0, nullptr, ulEventMask, pSink, &m_ulSessionConnection) == S_OK;
  pSink->Release();
  // Logout takes 0 as no registration. Without this reset the number cancelled above could remain
  // and be cancelled a second time.
  if (!bRegistered) m_ulSessionConnection = 0;
  return bRegistered;
}
