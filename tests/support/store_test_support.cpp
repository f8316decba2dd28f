/*
 * Gives store tests a private message store in a temporary directory, with helpers that fill it
 * and read it back through MAPI. SetUp redirects the paths, time zone and debug output and then
 * logs on; TearDown logs off first and then undoes the redirections. The helpers reach a store by
 * its display name, a folder through an entry ID property of that store, and a message through its
 * own entry ID. Interface pointers they return belong to the caller, who must release them; the ID
 * and value helpers release what they open themselves.
 */
#include "tests/support/store_test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/resources/strings.h"
#include "app/store/mapiex.h"
#include "app/store/store_text.h"
#include "platform/sys/debug.h"
#include "platform/sys/systime.h"

namespace {

// Laid out like a MAPI property tag array with room for one tag, so its address can be cast to
// LPSPropTagArray.
struct Tags1 {
  ULONG cValues = 1;
  ULONG aulPropTag[1];
};

// MAPI takes entry IDs through non-const pointers. The result points into id, so id must outlive
// the call that uses it.
LPENTRYID Eid(const CEntryID& id) {
  return reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(id.Bytes()));
}

// Returns an empty ID when the property can't be read.
CEntryID ReadEntryID(IMAPIProp* pObject) {
  Tags1 tags{1, {PR_ENTRYID}};
  ULONG cValues = 0;
  LPSPropValue pProps = nullptr;
  CEntryID id;
  // GetProps can succeed with a warning and put an error tag in place of a missing property, so
  // the returned tag is compared before the value is used. The other readers below do the same.
  if (SUCCEEDED(pObject->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &cValues,
                                  &pProps)) &&
      cValues == 1 && pProps[0].ulPropTag == PR_ENTRYID)
    id.Assign(pProps[0].Value.bin.cb, pProps[0].Value.bin.lpb);
  // Freed only after Assign, because the binary value lives in this buffer.
  MAPIFreeBuffer(pProps);
  return id;
}

}  // namespace

FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  FILETIME ft = {};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

void StoreTest::SetUp() {
  char tmpl[] = "/tmp/morvane-storeaccess-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  m_dir = tmpl;
  // The store path and the directories have to be in place before the logon below.
  PlatformSetStorePath((m_dir + "/store.db").c_str());
  setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
  const char* tz = getenv("TZ");
  // Remembers unset separately from empty, so TearDown can restore either. The text goes into
  // m_oldTz before setenv changes the variable, as getenv's pointer need not stay valid.
  m_hadTz = tz != nullptr;
  if (m_hadTz) m_oldTz = tz;
  // Local time equals UTC until a test picks another zone.
  SetTimeZone("UTC0");
  RegisterStringResources(nullptr);
  SetStoreTextInstance(nullptr);
  // The sink captures this fixture, so TearDown removes it before the fixture is destroyed.
  PlatformSetDebugSink([this](const std::wstring& line) { m_debugLines.push_back(line); });
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &m_pSession), S_OK);
}

void StoreTest::TearDown() {
  // TearDown also runs when SetUp stopped at a failed assertion, and then there may be no session.
  // An existing one is closed while its store directory is still there.
  if (m_pSession != nullptr) {
    m_pSession->Logoff(0, 0, 0);
    m_pSession->Release();
    m_pSession = nullptr;
  }
  PlatformSetDebugSink(nullptr);
  PlatformSetFixedWallTime(nullptr);
  PlatformSetStorePath(nullptr);
  if (m_hadTz)
    setenv("TZ", m_oldTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // With an error code remove_all reports trouble here instead of throwing out of TearDown.
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

void StoreTest::SetTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  // The C library may keep the old zone until tzset reads TZ again.
  tzset();
}

void StoreTest::SetNow(int year, int month, int day, int hour, int minute, int second) {
  // The calendar values are local; turn them into UTC through the platform's conversion.
  FILETIME ftLocal = UtcFileTime(year, month, day, hour, minute, second);
  // Uses the zone in force now, so SetTimeZone has to come first: with "EST5", 12:00 becomes 17:00
  // UTC, with "UTC0" it stays 12:00.
  FILETIME ftUtc = {};
  LocalFileTimeToFileTime(&ftLocal, &ftUtc);
  PlatformSetFixedWallTime(&ftUtc);
}

// Walks the table of stores one row at a time and opens the first whose name matches exactly.
// Returns null when no name matches or the matching store doesn't open.
IMsgStore* StoreTest::OpenStoreNamed(const std::wstring& strName) {
  IMAPITable* pTable = nullptr;
  if (FAILED(m_pSession->GetMsgStoresTable(0, &pTable))) return nullptr;
  struct {
    ULONG cValues;
    ULONG aulPropTag[2];
  } columns = {2, {PR_DISPLAY_NAME_W, PR_ENTRYID}};
  // Fixes the column order, so lpProps[0] below is the name and lpProps[1] the entry ID.
  pTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
  IMsgStore* pStore = nullptr;
  for (;;) {
    LPSRowSet pRows = nullptr;
    // The end of the table shows as a successful query with no row, and leaves the loop like a
    // failure does.
    if (FAILED(pTable->QueryRows(1, 0, &pRows)) || pRows == nullptr || pRows->cRows != 1) {
      if (pRows != nullptr) FreeProws(pRows);
      break;
    }
    const SRow& row = pRows->aRow[0];
    bool bMatch = row.lpProps[0].ulPropTag == PR_DISPLAY_NAME_W &&
                  row.lpProps[0].Value.lpszW != nullptr && strName == row.lpProps[0].Value.lpszW;
    if (bMatch)
      m_pSession->OpenMsgStore(0, row.lpProps[1].Value.bin.cb,
                               reinterpret_cast<LPENTRYID>(row.lpProps[1].Value.bin.lpb), nullptr,
                               0, &pStore);
    // Freed after the store is opened, because the name and the entry ID are part of the row set.
    FreeProws(pRows);
    if (bMatch) break;
  }
  pTable->Release();
  return pStore;
}

CEntryID StoreTest::StoreEntryID(const std::wstring& strName) {
  IMsgStore* pStore = OpenStoreNamed(strName);
  if (pStore == nullptr) return CEntryID();
  CEntryID id = ReadEntryID(pStore);
  pStore->Release();
  return id;
}

// Only Work Mail is created here; the SMS store must already exist, as messages are added to it by
// name. Each store gets two messages, and one of those in SMS is flagged as read.
void StoreTest::CreateThreeAccountsWithUnread() {
  CreateEmailStore(L"Work Mail", L"Ann Lee <ann@example.com>");
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  TestMessage read;
  read.ulFlags = MSGFLAG_READ;
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, read);
  AddMessage(L"Work Mail", PR_STORE_INBOX_ENTRYID, TestMessage{});
  AddMessage(L"Work Mail", PR_STORE_INBOX_ENTRYID, TestMessage{});
}

void StoreTest::CreateEmailStore(const std::wstring& strName, const wchar_t* szEmailAddress) {
  IMsgStore* pStore = nullptr;
  ASSERT_EQ(m_pSession->CreateMsgStore(strName.c_str(), szEmailAddress, &pStore), S_OK);
  // The tests open the store again by name, so this reference isn't needed.
  pStore->Release();
}

// ulPropTag must be a store property that holds a folder's entry ID, such as
// PR_STORE_INBOX_ENTRYID: the value is used as binary and the opened object is cast to
// IMAPIFolder. Returns null when any step fails.
IMAPIFolder* StoreTest::OpenSpecialFolder(const std::wstring& strAccount, ULONG ulPropTag) {
  IMsgStore* pStore = OpenStoreNamed(strAccount);
  if (pStore == nullptr) return nullptr;
  Tags1 tags{1, {ulPropTag}};
  ULONG cValues = 0;
  LPSPropValue pProps = nullptr;
  IMAPIFolder* pFolder = nullptr;
  if (SUCCEEDED(pStore->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &cValues,
                                 &pProps)) &&
      cValues == 1 && pProps[0].ulPropTag == ulPropTag) {
    ULONG ulType = 0;
    IUnknown* pUnknown = nullptr;
    // MAPI_MODIFY asks for write access, which AddMessage needs to create messages in the folder.
    if (SUCCEEDED(pStore->OpenEntry(pProps[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(pProps[0].Value.bin.lpb), nullptr,
                                    MAPI_MODIFY, &ulType, &pUnknown)))
      pFolder = static_cast<IMAPIFolder*>(pUnknown);
  }
  MAPIFreeBuffer(pProps);
  pStore->Release();
  return pFolder;
}

CEntryID StoreTest::SpecialFolderID(const std::wstring& strAccount, ULONG ulPropTag) {
  IMAPIFolder* pFolder = OpenSpecialFolder(strAccount, ulPropTag);
  if (pFolder == nullptr) return CEntryID();
  CEntryID id = ReadEntryID(pFolder);
  pFolder->Release();
  return id;
}

CEntryID StoreTest::AddMessage(const std::wstring& strAccount, ULONG ulFolderTag,
                               const TestMessage& msg) {
  IMAPIFolder* pFolder = OpenSpecialFolder(strAccount, ulFolderTag);
  if (pFolder == nullptr) return CEntryID();
  CEntryID id = AddMessageTo(pFolder, msg);
  pFolder->Release();
  return id;
}

// Collects the properties, sets them in one call and saves. Returns an empty ID when creating,
// setting or saving fails.
CEntryID StoreTest::AddMessageTo(IMAPIFolder* pFolder, const TestMessage& msg) {
  IMessage* pMessage = nullptr;
  if (FAILED(pFolder->CreateMessage(nullptr, 0, &pMessage))) return CEntryID();
  std::vector<SPropValue> values;
  // Stores only a pointer to the text, so the string must live until SetProps; the callers below
  // pass members of msg, which do.
  auto text = [&values](ULONG tag, const std::wstring& s) {
    SPropValue v = {};
    v.ulPropTag = tag;
    v.Value.lpszW = const_cast<LPWSTR>(s.c_str());
    values.push_back(v);
  };
  auto number = [&values](ULONG tag, ULONG n) {
    SPropValue v = {};
    v.ulPropTag = tag;
    v.Value.ul = n;
    values.push_back(v);
  };
  text(PR_MESSAGE_CLASS_W, msg.strClass);
  // Empty texts are left out altogether, so such a message lacks the property instead of holding
  // an empty one.
  if (!msg.strSubject.empty()) text(PR_SUBJECT_W, msg.strSubject);
  if (!msg.strSenderName.empty()) text(PR_SENDER_NAME_W, msg.strSenderName);
  if (!msg.strSenderAddress.empty()) text(PR_SENDER_EMAIL_ADDRESS_W, msg.strSenderAddress);
  number(PR_MESSAGE_FLAGS, msg.ulFlags);
  number(PR_MSG_STATUS, msg.ulStatus);
  // Zero stands for no SIM index and writes nothing, whereas flags and status are written even
  // when they are zero.
  if (msg.nSimIndex != 0) number(PR_SIM_INDEX, static_cast<ULONG>(msg.nSimIndex));
  if (msg.bHasDeliveryTime) {
    SPropValue v = {};
    v.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    v.Value.ft = msg.ftDelivery;
    values.push_back(v);
  }
  CEntryID id;
  // The ID is read after SaveChanges, since a new message may have no entry ID before it is saved.
  if (SUCCEEDED(pMessage->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr)) &&
      SUCCEEDED(pMessage->SaveChanges(0)))
    id = ReadEntryID(pMessage);
  pMessage->Release();
  return id;
}

IMAPIFolder* StoreTest::AddSubfolder(IMAPIFolder* pParent, const std::wstring& strName) {
  // CreateFolder takes a non-const name, so it gets a copy instead of the caller's string.
  std::wstring name = strName;
  IMAPIFolder* pFolder = nullptr;
  if (FAILED(pParent->CreateFolder(FOLDER_GENERIC, &name[0], nullptr, nullptr, MAPI_UNICODE,
                                   &pFolder)))
    return nullptr;
  return pFolder;
}

HRESULT StoreTest::MarkReadWithSubject(const CEntryID& id, const std::wstring& strSubject) {
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  HRESULT hr = m_pSession->OpenEntry(id.Size(), Eid(id), nullptr, MAPI_MODIFY, &ulType, &pUnknown);
  if (FAILED(hr)) return hr;
  SPropValue values[2] = {};
  values[0].ulPropTag = PR_MESSAGE_FLAGS;
  // Sends MSGFLAG_READ as the whole value; flags the message had before are not read and merged
  // in.
  values[0].Value.ul = MSGFLAG_READ;
  values[1].ulPropTag = PR_SUBJECT_W;
  values[1].Value.lpszW = const_cast<LPWSTR>(strSubject.c_str());
  hr = static_cast<IMessage*>(pUnknown)->SetProps(2, values, nullptr);
  pUnknown->Release();
  return hr;
}

// Returns ulDefault both when the entry doesn't open and when it lacks the property, so a test
// should pick a default that differs from the value it expects.
ULONG StoreTest::ReadLong(const CEntryID& id, ULONG ulPropTag, ULONG ulDefault) {
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  if (FAILED(m_pSession->OpenEntry(id.Size(), Eid(id), nullptr, 0, &ulType, &pUnknown)))
    return ulDefault;
  auto* pProp = static_cast<IMAPIProp*>(pUnknown);
  Tags1 tags{1, {ulPropTag}};
  ULONG cValues = 0;
  LPSPropValue pProps = nullptr;
  ULONG ulValue = ulDefault;
  if (SUCCEEDED(pProp->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &cValues,
                                &pProps)) &&
      cValues == 1 && pProps[0].ulPropTag == ulPropTag)
    ulValue = pProps[0].Value.ul;
  MAPIFreeBuffer(pProps);
  pProp->Release();
  return ulValue;
}

// Keeps the outcomes apart in a failed comparison: "<unopened>" when the entry can't be opened,
// "<missing>" when it lacks the property, and an empty string when the text is empty or null.
std::wstring StoreTest::ReadText(const CEntryID& id, ULONG ulPropTag) {
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  if (FAILED(m_pSession->OpenEntry(id.Size(), Eid(id), nullptr, 0, &ulType, &pUnknown)))
    return L"<unopened>";
  auto* pProp = static_cast<IMAPIProp*>(pUnknown);
  Tags1 tags{1, {ulPropTag}};
  ULONG cValues = 0;
  LPSPropValue pProps = nullptr;
  std::wstring text = L"<missing>";
  if (SUCCEEDED(pProp->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &cValues,
                                &pProps)) &&
      cValues == 1 && pProps[0].ulPropTag == ulPropTag)
    text = pProps[0].Value.lpszW != nullptr ? pProps[0].Value.lpszW : L"";
  // The text has been copied into the wstring by now, so the buffer can go.
  MAPIFreeBuffer(pProps);
  pProp->Release();
  return text;
}

// Returns -1 on failure, so an unreadable folder isn't taken for an empty one, which gives 0.
int StoreTest::CountMessages(IMAPIFolder* pFolder) {
  IMAPITable* pTable = nullptr;
  if (FAILED(pFolder->GetContentsTable(MAPI_UNICODE, &pTable))) return -1;
  ULONG ulCount = 0;
  HRESULT hr = pTable->GetRowCount(0, &ulCount);
  pTable->Release();
  return FAILED(hr) ? -1 : static_cast<int>(ulCount);
}
