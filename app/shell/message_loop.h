// The UI thread's message loop with its message filters and idle handlers, and the module
// that maps each UI thread to its loop.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/win/win.h"

class CMessageFilter {
 public:
  virtual ~CMessageFilter() = default;
  // TRUE when the filter took the message; it is then not dispatched.
  virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
};

class CIdleHandler {
 public:
  virtual ~CIdleHandler() = default;
  // TRUE asks for more idle time.
  virtual BOOL OnIdle(int nIdleCount) = 0;
};

class CMessageLoop {
 public:
  void AddMessageFilter(CMessageFilter* pFilter);
  void RemoveMessageFilter(CMessageFilter* pFilter);
  void AddIdleHandler(CIdleHandler* pHandler);
  void RemoveIdleHandler(CIdleHandler* pHandler);

  // Runs until the quit message and answers its wParam.
  int Run();

  // Offers a message to the filters, last registered first.
  BOOL PreTranslateMessage(MSG* pMsg);
  // Calls every idle handler, first registered first; TRUE when one asks for more.
  BOOL OnIdle(int nIdleCount);

  // Every message but painting, the system timer and pen moves restarts idle processing.
  static bool RestartsIdle(const MSG& msg);

 private:
  std::vector<CMessageFilter*> m_filters;
  std::vector<CIdleHandler*> m_idleHandlers;
};

class CAppModule {
 public:
  HRESULT Init(HINSTANCE hInstance);
  void Term();
  HINSTANCE GetInstance() const { return m_hInstance; }

  BOOL AddMessageLoop(CMessageLoop* pLoop);
  BOOL RemoveMessageLoop();
  // The loop of the calling thread, or null.
  CMessageLoop* GetMessageLoop() const;

 private:
  HINSTANCE m_hInstance = nullptr;
  mutable std::mutex m_lock;
  std::map<DWORD, CMessageLoop*>* m_pLoops = nullptr;
};

extern CAppModule _Module;
