/*
 * Opens a message and copies the properties a list row shows into members, so the getters need no
 * further store call except for the modification time, which is read on demand. Open first runs an
 * optional hook, then the base class opens the object, which also closes the previous message and
 * clears its fields. One GetProps call then fetches the values, and each is checked on its own.
 * The hook is shared by all messages and guarded by a lock.
 */
#include "app/store/mapi_message.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/store/mapi_util.h"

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
    // The pair is copied under the lock but called outside it, so a hook may block or call
    // SetMessageOpenHook without a deadlock. A call already copied can still run after the hook is
    // replaced, so its context must outlive that call.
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
  // The base Open calls the virtual Close, which runs ClearFields here; after a failed open the
  // texts are therefore empty, not those of the last message.
  if (!CMapiObject::Open(pOwner, cbEntryID, lpEntryID)) return false;
  // Every field in one read: a list reads message after message.
  const ULONG tags[] = {
      PR_SENDER_NAME_W, PR_SENDER_EMAIL_ADDRESS_W, PR_MESSAGE_CLASS_W, PR_SUBJECT_W,
      PR_MSG_STATUS,    PR_MESSAGE_FLAGS,          PR_SIM_INDEX_TAG,   PR_MESSAGE_DELIVERY_TIME};
  const size_t nTags = sizeof tags / sizeof tags[0];
  struct {
    ULONG cValues;
    ULONG aulPropTag[nTags];
  } tagArray = {nTags, {}};
  std::copy(tags, tags + nTags, tagArray.aulPropTag);
  CMapiBuffer props;
  ULONG cValues = 0;
  HRESULT hr = GetMapiProp()->GetProps(reinterpret_cast<LPSPropTagArray>(&tagArray), MAPI_UNICODE,
                                       &cValues, props.Receive());
  // A missing property gives a warning, which still counts as success, so the other values remain
  // usable. The indexes passed to value and text below are positions in tags; reordering that list
  // means changing them too.
  bool bRead = SUCCEEDED(hr) && cValues == nTags && props.Get() != nullptr;
  // A value that could not be read comes back with the error type in place of its tag.
  auto value = [&](size_t i) -> const SPropValue* {
    return bRead && props.Get()[i].ulPropTag == tags[i] ? &props.Get()[i] : nullptr;
  };
  auto text = [&](size_t i, std::wstring& strText) {
    const SPropValue* pValue = value(i);
    if (pValue != nullptr && pValue->Value.lpszW != nullptr)
      strText.assign(pValue->Value.lpszW);
    else
      strText.clear();
  };
  text(0, m_strSenderName);
  m_strDisplayName = m_strSenderName;
  text(1, m_strSenderAddress);
  text(2, m_strClass);
  text(3, m_strSubject);
  m_dwStatus = value(4) != nullptr ? value(4)->Value.ul : 0;
  m_nFlags = value(5) != nullptr ? value(5)->Value.l : 0;
  m_nSimIndex = value(6) != nullptr ? value(6)->Value.l : 0;
  if (value(7) == nullptr || !m_timeFormatter.FormatFileTime(value(7)->Value.ft, m_strDeliveryTime))
    m_strDeliveryTime.clear();
  // The modification time costs a second store read, made only when the delivery time text is
  // empty.
  m_strTime = !m_strDeliveryTime.empty() ? m_strDeliveryTime : GetModificationTimeText();
  return true;
}

const std::wstring& CMapiMessage::GetModificationTimeText() {
  if (!m_bModificationTimeRead && IsOpen()) {
    // Set before the read, so a time that cannot be formatted is not asked for again until the
    // message is reopened.
    m_bModificationTimeRead = true;
    if (!m_timeFormatter.Format(GetMapiProp(), PR_LAST_MODIFICATION_TIME, m_strModificationTime))
      m_strModificationTime.clear();
  }
  return m_strModificationTime;
}

void CMapiMessage::SwapRowTexts(std::wstring& strName, std::wstring& strSubject,
                                std::wstring& strTime, std::wstring& strAddress,
                                std::wstring& strClass) {
  // The display name is a separate copy, so GetSenderName still answers after the swap.
  m_strDisplayName.swap(strName);
  m_strSubject.swap(strSubject);
  m_strTime.swap(strTime);
  m_strSenderAddress.swap(strAddress);
  m_strClass.swap(strClass);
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
  // Without this reset, the next message would keep the emptied text and never read its own time.
  m_bModificationTimeRead = false;
  m_strClass.clear();
  m_dwStatus = 0;
  m_nFlags = 0;
  m_nSimIndex = 0;
}

bool CMapiMessage::SetRead(bool bRead) {
  IMAPIProp* pObject = GetMapiProp();
  if (pObject == nullptr) return false;
  ULONG ulFlags = static_cast<ULONG>(GetMessageFlags());
  ulFlags = bRead ? (ulFlags | MSGFLAG_READ) : (ulFlags & ~MSGFLAG_READ);
  SPropValue value = {};
  value.ulPropTag = PR_MESSAGE_FLAGS;
  value.Value.ul = ulFlags;
  if (pObject->SetProps(1, &value, nullptr) != S_OK) return false;
  // The cached flags change only once the store took the value. Flags 2 become 3 when marked read
  // and 2 again when unread; the other bits stay.
  m_nFlags = static_cast<LONG>(ulFlags);
  return true;
}
