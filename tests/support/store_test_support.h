// Real message stores in temporary folders for the store access tests, filled through the
// store service's own interfaces.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store/entry_id.h"
#include "platform/mapi/mapi.h"

// One message to put into a folder; unset optional values are left off the message.
struct TestMessage {
  std::wstring strClass = L"IPM.SMStext";
  std::wstring strSubject;
  std::wstring strSenderName;
  std::wstring strSenderAddress;
  ULONG ulFlags = 0;
  ULONG ulStatus = 0;
  bool bHasDeliveryTime = false;
  FILETIME ftDelivery = {};
  LONG nSimIndex = 0;
};

// A UTC file time from calendar values.
FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second);

// A fresh store database in its own temporary folder, the string table registered, debug
// output captured, time zone and wall time fixed; everything undone afterwards.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The service's session used to prepare and inspect stores (not the code under test).
  IMAPISession* Session() { return m_pSession; }
  // The store whose display name is exactly strName (the caller releases it), or null.
  IMsgStore* OpenStoreNamed(const std::wstring& strName);
  CEntryID StoreEntryID(const std::wstring& strName);
  void CreateEmailStore(const std::wstring& strName, const wchar_t* szEmailAddress);
  // The default stores and "Work Mail" (ann@example.com), with unread inbox messages: one in
  // "SMS" (beside a read one), none in "ActiveSync", two in "Work Mail".
  void CreateThreeAccountsWithUnread();
  // A folder of the store named by a binary store property (the caller releases it).
  IMAPIFolder* OpenSpecialFolder(const std::wstring& strAccount, ULONG ulPropTag);
  CEntryID SpecialFolderID(const std::wstring& strAccount, ULONG ulPropTag);
  CEntryID AddMessage(const std::wstring& strAccount, ULONG ulFolderTag, const TestMessage& msg);
  CEntryID AddMessageTo(IMAPIFolder* pFolder, const TestMessage& msg);
  // A subfolder of pParent (the caller releases it).
  IMAPIFolder* AddSubfolder(IMAPIFolder* pParent, const std::wstring& strName);
  // Marks a message read and gives it a new subject in one write, as another program would.
  HRESULT MarkReadWithSubject(const CEntryID& id, const std::wstring& strSubject);
  // Reads one property of any object of the session, or an empty value.
  ULONG ReadLong(const CEntryID& id, ULONG ulPropTag, ULONG ulDefault);
  std::wstring ReadText(const CEntryID& id, ULONG ulPropTag);
  // Number of messages in a folder.
  int CountMessages(IMAPIFolder* pFolder);
  // Fixes the local wall time (in the TZ the test set) at the given calendar time.
  void SetNow(int year, int month, int day, int hour, int minute, int second);
  void SetTimeZone(const char* tz);

  std::vector<std::wstring> m_debugLines;
  std::string m_dir;

 private:
  IMAPISession* m_pSession = nullptr;
  std::string m_oldTz;
  bool m_hadTz = false;
};
