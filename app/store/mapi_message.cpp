#include "app/store/mapi_message.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_hookLock;
MessageOpenHook g_pfnOpenHook = nullptr;
LPVOID g_lpvOpenHookContext = nullptr;
std::atomic<bool> g_bOpenHooked{false};  // spares every open the lock when there is no hook

void RunOpenHook(ULONG cbEntryID, const BYTE* lpEntryID) {
  if (!g_bOpenHooked.load()) return;
  MessageOpenHook pfnHook;
  LPVOID lpvContext;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    pfnHook = g_pfnOpenHook;
    lpvContext = g_lpvOpenHookContext;
  }
  if (pfnHook != nullptr) pfnHook(lpvContext, cbEntryID, lpEntryID);
}

}  // namespace

void SetMessageOpenHook(MessageOpenHook pfnHook, LPVOID lpvContext) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_pfnOpenHook = pfnHook;
  g_lpvOpenHookContext = lpvContext;
  g_bOpenHooked = pfnHook != nullptr;
}

CMapiMessage::~CMapiMessage() {
  Close();
}

bool CMapiMessage::Open(CMAPIEX* pOwner, ULONG cbEntryID, const BYTE* lpEntryID) {
  RunOpenHook(cbEntryID, lpEntryID);
  if (!CMapiObject::Open(pOwner, cbEntryID, lpEntryID)) return false;
  GetString(PR_SENDER_NAME_W, m_strSenderName);
  m_strDisplayName = m_strSenderName;
  GetString(PR_SENDER_EMAIL_ADDRESS_W, m_strSenderAddress);
  if (!m_timeFormatter.Format(GetMapiProp(), PR_MESSAGE_DELIVERY_TIME, m_strDeliveryTime))
    m_strDeliveryTime.clear();
  m_strTime = !m_strDeliveryTime.empty() ? m_strDeliveryTime : GetModificationTimeText();
  GetString(PR_MESSAGE_CLASS_W, m_strClass);
  GetString(PR_SUBJECT_W, m_strSubject);
  m_dwStatus = static_cast<DWORD>(GetLong(PR_MSG_STATUS, 0));
  return true;
}

const std::wstring& CMapiMessage::GetModificationTimeText() {
  if (!m_bModificationTimeRead && IsOpen()) {
    m_bModificationTimeRead = true;
    if (!m_timeFormatter.Format(GetMapiProp(), PR_LAST_MODIFICATION_TIME, m_strModificationTime))
      m_strModificationTime.clear();
  }
  return m_strModificationTime;
}

void CMapiMessage::Close() {
  CMapiObject::Close();
  ClearFields();
}

void CMapiMessage::ClearFields() {
  m_strDisplayName.clear();
  m_strTime.clear();
  m_strSenderName.clear();
  m_strSenderAddress.clear();
  m_strSubject.clear();
  m_strDeliveryTime.clear();
  m_strModificationTime.clear();
  m_bModificationTimeRead = false;
  m_strClass.clear();
  m_dwStatus = 0;
}

bool CMapiMessage::SetRead(bool bRead) {
  IMAPIProp* pObject = GetMapiProp();
  if (pObject == nullptr) return false;
  ULONG ulFlags = static_cast<ULONG>(GetMessageFlags());
  ulFlags = bRead ? (ulFlags | MSGFLAG_READ) : (ulFlags & ~MSGFLAG_READ);
  SPropValue value = {};
  value.ulPropTag = PR_MESSAGE_FLAGS;
  value.Value.ul = ulFlags;
  return pObject->SetProps(1, &value, nullptr) == S_OK;
}
