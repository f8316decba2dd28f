// The sink that the store service calls when something changes; it hands each call on to a
// plain callback.
#pragma once

#include <atomic>

#include "platform/mapi/mapi.h"

// (context, number of notifications, the notifications); the answer is not looked at.
typedef LONG (*NotifyCallback)(LPVOID lpvContext, ULONG cNotification,
                               LPNOTIFICATION lpNotifications);

class CAdviseSink : public IMAPIAdviseSink {
 public:
  // Starts with no reference: the service takes the first one when it registers the sink.
  CAdviseSink(NotifyCallback pfnCallback, LPVOID lpvContext)
      : m_pfnCallback(pfnCallback), m_lpvContext(lpvContext) {}
  // A new sink holding one reference for the caller, who releases it once the service has
  // taken its own (or refused the sink, which then goes away).
  static CAdviseSink* Create(NotifyCallback pfnCallback, LPVOID lpvContext);

  // Answers IUnknown only.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  // Destroys the sink when the count reaches 0.
  ULONG Release() override;
  // Calls the callback, when there is one; always answers 0.
  ULONG OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) override;

  LONG GetRefCount() const { return m_cRef; }

 private:
  ~CAdviseSink() override = default;

  NotifyCallback m_pfnCallback;
  LPVOID m_lpvContext;
  std::atomic<LONG> m_cRef{0};
};
