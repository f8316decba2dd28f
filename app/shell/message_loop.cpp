/*
 * Runs a thread's message loop and keeps a table from thread id to loop. Run lets the idle
 * handlers work while the queue is empty, then takes one message, offers it to the filters and
 * dispatches it if none took it. CAppModule guards its table with a mutex and looks loops up by
 * the calling thread, so a loop must be added and removed on its own thread, between Init and
 * Term. Filters, handlers and loops are held as plain pointers and not deleted here.
 */
#include "app/shell/message_loop.h"

#include <algorithm>

CAppModule _Module;

void CMessageLoop::AddMessageFilter(CMessageFilter* pFilter) {
  m_filters.push_back(pFilter);
}

void CMessageLoop::RemoveMessageFilter(CMessageFilter* pFilter) {
  // Drops every entry of this filter, so one added twice is gone after a single call.
  m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), pFilter), m_filters.end());
}

void CMessageLoop::AddIdleHandler(CIdleHandler* pHandler) {
  m_idleHandlers.push_back(pHandler);
}

void CMessageLoop::RemoveIdleHandler(CIdleHandler* pHandler) {
  m_idleHandlers.erase(std::remove(m_idleHandlers.begin(), m_idleHandlers.end(), pHandler),
                       m_idleHandlers.end());
}

BOOL CMessageLoop::PreTranslateMessage(MSG* pMsg) {
  // A filter may unregister itself while it runs: walk a copy.
  std::vector<CMessageFilter*> filters = m_filters;
  // A filter removed during the walk is still in the copy and may yet be called, so it must stay
  // alive until the walk ends.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it)
    if ((*it)->PreTranslateMessage(pMsg)) return TRUE;
  return FALSE;
}

BOOL CMessageLoop::OnIdle(int nIdleCount) {
  std::vector<CIdleHandler*> handlers = m_idleHandlers;
  BOOL bMore = FALSE;
  // No early exit: a handler that asks for more time does not keep the later ones from their turn.
  for (CIdleHandler* handler : handlers)
    if (handler->OnIdle(nIdleCount)) bMore = TRUE;
  return bMore;
}

bool CMessageLoop::RestartsIdle(const MSG& msg) {
  return msg.message != WM_PAINT && msg.message != WM_SYSTIMER && msg.message != WM_MOUSEMOVE;
}

int CMessageLoop::Run() {
  BOOL bDoIdle = TRUE;
  int nIdleCount = 0;
  MSG msg = {};
  for (;;) {
    // PM_NOREMOVE leaves the message in the queue for GetMessageW. Idle rounds count 0, 1, 2 and
    // stop when no handler wants more or a message arrives.
    while (bDoIdle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(nIdleCount++)) bDoIdle = FALSE;
    }
    BOOL bRet = GetMessageW(&msg, nullptr, 0, 0);
    if (bRet == -1) continue;
    if (!bRet) break;  // WM_QUIT
    if (!PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Messages that do not restart idle work also leave nIdleCount alone; otherwise a handler that
    // causes repainting could keep itself running without end.
    if (RestartsIdle(msg)) {
      bDoIdle = TRUE;
      nIdleCount = 0;
    }
  }
  return static_cast<int>(msg.wParam);
}

HRESULT CAppModule::Init(HINSTANCE hInstance) {
  m_hInstance = hInstance;
  std::lock_guard<std::mutex> guard(m_lock);
  // A repeated Init keeps the existing table and its registered loops.
  if (m_pLoops == nullptr) m_pLoops = new std::map<DWORD, CMessageLoop*>();
  return S_OK;
}

void CAppModule::Term() {
  std::lock_guard<std::mutex> guard(m_lock);
  delete m_pLoops;
  m_pLoops = nullptr;
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* pLoop) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pLoops == nullptr) return FALSE;
  // emplace does not overwrite: a second loop on the same thread gets FALSE and the first stays
  // registered.
  return m_pLoops->emplace(GetCurrentThreadId(), pLoop).second ? TRUE : FALSE;
}

BOOL CAppModule::RemoveMessageLoop() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pLoops == nullptr) return FALSE;
  return m_pLoops->erase(GetCurrentThreadId()) > 0 ? TRUE : FALSE;
}

CMessageLoop* CAppModule::GetMessageLoop() const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pLoops == nullptr) return nullptr;
  auto it = m_pLoops->find(GetCurrentThreadId());
  return it == m_pLoops->end() ? nullptr : it->second;
}
