// A message opened by entry identifier, with the texts and numbers a list row needs.
#pragma once

#include <string>

#include "app/store/mapi_object.h"
#include "app/store/message_time.h"

// The message's slot in the SIM card's SMS storage.
constexpr ULONG PR_SIM_INDEX_TAG = 0x825C0003;

// Called on the opening thread just before a message is opened by identifier; tests use it to
// change the store at that moment or to hold the thread there. Null (the default): none.
typedef void (*MessageOpenHook)(LPVOID lpvContext, ULONG cbEntryID, const BYTE* lpEntryID);
void SetMessageOpenHook(MessageOpenHook pfnHook, LPVOID lpvContext);

class CMapiMessage : public CMapiObject {
 public:
  CMapiMessage() = default;
  ~CMapiMessage() override;

  // Opens the message and reads its fields; a property that cannot be read leaves its
  // text empty (status 0). False only when the message cannot be opened.
  bool Open(CMAPIEX* pOwner, ULONG cbEntryID, const BYTE* lpEntryID) override;
  // Closes and empties every text.
  void Close() override;

  // As read by Open (and changed by SetRead); 0 when the message has none.
  LONG GetMessageFlags() const { return m_nFlags; }
  // Sets or clears the read bit of the message flags.
  bool SetRead(bool bRead);
  LONG GetSimIndex() const { return m_nSimIndex; }

  const std::wstring& GetDisplayName() const { return m_strDisplayName; }
  // The delivery time text, or the modification time text when there is none.
  const std::wstring& GetTimeText() const { return m_strTime; }
  const std::wstring& GetSenderName() const { return m_strSenderName; }
  const std::wstring& GetSenderAddress() const { return m_strSenderAddress; }
  const std::wstring& GetSubject() const { return m_strSubject; }
  const std::wstring& GetDeliveryTimeText() const { return m_strDeliveryTime; }
  // Read when first asked for: a message with a delivery time does not need it for its row.
  const std::wstring& GetModificationTimeText();
  const std::wstring& GetMessageClass() const { return m_strClass; }
  DWORD GetStatus() const { return m_dwStatus; }
  // Swaps the texts a list row shows (display name, subject, time text, sender address and
  // message class) with the given strings, for a reader that builds one row per message and
  // reuses the storage of both. Until the next Open these five texts are unspecified.
  void SwapRowTexts(std::wstring& strName, std::wstring& strSubject, std::wstring& strTime,
                    std::wstring& strAddress, std::wstring& strClass);

 private:
  void ClearFields();

  std::wstring m_strDisplayName;
  std::wstring m_strTime;
  std::wstring m_strSenderName;
  std::wstring m_strSenderAddress;
  std::wstring m_strSubject;
  std::wstring m_strDeliveryTime;
  std::wstring m_strModificationTime;
  std::wstring m_strClass;
  DWORD m_dwStatus = 0;
  LONG m_nFlags = 0;
  LONG m_nSimIndex = 0;
  bool m_bModificationTimeRead = false;
  CMessageTimeFormatter m_timeFormatter;
};
