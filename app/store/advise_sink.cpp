/*
 * Forwards store notifications to a plain callback, passing back the context given at creation,
 * and lives by COM reference counting.
 */
#include "app/store/advise_sink.h"

CAdviseSink* CAdviseSink::Create(NotifyCallback pfnCallback, LPVOID lpvContext) {
  auto* pSink = new CAdviseSink(pfnCallback, lpvContext);
  // The constructor leaves the count at 0, so this makes the caller's reference the first.
  pSink->AddRef();
  return pSink;
}

HRESULT CAdviseSink::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *ppv = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG CAdviseSink::AddRef() {
  return static_cast<ULONG>(++m_cRef);
}

ULONG CAdviseSink::Release() {
  // The new count is kept in a local because the members are gone after the delete.
  LONG cRef = --m_cRef;
  if (cRef == 0) delete this;
  return static_cast<ULONG>(cRef);
}

ULONG CAdviseSink::OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) {
  if (m_pfnCallback != nullptr) m_pfnCallback(m_lpvContext, cNotif, lpNotifications);
  return 0;
}
