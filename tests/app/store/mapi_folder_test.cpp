/*
 * Runs folder and message objects against a store that is set up anew for each test. The fixture
 * logs on and opens the SMS store, tests put messages in through the support class, and then read
 * them through the session's current folder, a folder object of their own or a message opened by
 * identifier. Changes are read back from the store instead of being taken from the return value
 * alone. A folder made current belongs to the session, while one opened without that, or created
 * as a child, is released by the test.
 */
#include "app/store/mapi_folder.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "tests/support/store_test_support.h"

namespace {

class MapiFolderTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A fatal failure here makes gtest skip the test body, so tests can rely on an open SMS store.
    // The base SetUp has to come first, as it prepares the store that Logon opens.
    ASSERT_TRUE(m_mapi.Logon());
    ASSERT_TRUE(m_mapi.OpenStore(L"SMS"));
  }
  void TearDown() override {
    // Reverse order of SetUp: the session is closed before the base class takes its surroundings
    // down.
    m_mapi.Logout();
    StoreTest::TearDown();
  }

  // Messages differ in delivery time only by the day in October 2008, which makes the day the sort
  // key. Flags of 0 mean unread.
  TestMessage Sms(const wchar_t* subject, ULONG flags, int day) {
    TestMessage msg;
    msg.strSubject = subject;
    msg.strSenderName = L"Bo";
    msg.strSenderAddress = L"+8613800000000";
    msg.ulFlags = flags;
    msg.bHasDeliveryTime = true;
    msg.ftDelivery = UtcFileTime(2008, 10, day, 9, 0, 0);
    return msg;
  }

  // Subjects read through NextMessage after a sort on the delivery time.
  std::vector<std::wstring> Walk(ULONG nOrder, bool bUnreadOnly) {
    std::vector<std::wstring> subjects;
    // The order of calls matters: open the folder, fetch its contents table, sort it, then read
    // rows. These are EXPECT checks because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_NE(m_mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true), nullptr);
    EXPECT_NE(m_mapi.GetContentsTable(), nullptr);
    EXPECT_TRUE(m_mapi.SortContents(nOrder, PR_MESSAGE_DELIVERY_TIME));
    // One message object serves for all rows; each successful NextMessage replaces what it held.
    CMapiMessage message;
    while (m_mapi.NextMessage(message, bUnreadOnly)) subjects.push_back(message.GetSubject());
    return subjects;
  }

  CMAPIEX m_mapi;
};

TEST_F(MapiFolderTest, WalksTheContentsInSortOrderAndSkipsReadWhenAsked) {
  // Days 12, 11 and 13 are added in that order, so the order of adding (b, a, c) matches neither
  // sort and cannot pass by chance.
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"b", MSGFLAG_READ, 12));
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"a", 0, 11));
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"c", 0, 13));
  const struct {
    ULONG order;
    bool unreadOnly;
    std::vector<std::wstring> subjects;
  } cases[] = {
      {TABLE_SORT_ASCEND, false, {L"a", L"b", L"c"}},
      {TABLE_SORT_DESCEND, false, {L"c", L"b", L"a"}},
      {TABLE_SORT_DESCEND, true, {L"c", L"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Walk(c.order, c.unreadOnly), c.subjects);
  // The last walk returned two subjects, yet the count is 3: it counts the rows of the table, not
  // the messages handed out.
  EXPECT_EQ(m_mapi.GetItemCount(), 3);
}

TEST_F(MapiFolderTest, UnreadOnlyOnAnAllReadFolderFindsNothing) {
  for (int day = 1; day <= 3; ++day)
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"r", MSGFLAG_READ, day));
  EXPECT_TRUE(Walk(TABLE_SORT_ASCEND, true).empty());
  // Every row was read: the table is at its end.
  CMapiMessage message;
  // Read messages are accepted this time, so the refusal can only come from the position in the
  // table, which the unread-only walk moved past the rows it skipped.
  EXPECT_FALSE(m_mapi.NextMessage(message, false));
}

TEST_F(MapiFolderTest, MessageOpenReadsTheRowFields) {
  // One message has its fields filled and the other lacks most of them. Opening them in this order
  // with the same object shows up any value left over from the first.
  TestMessage full = Sms(L"Hello", 0, 21);
  full.strClass = L"IPM.MMS";
  full.ulStatus = 0x20;
  full.nSimIndex = 7;
  CEntryID fullID = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, full);
  TestMessage bare;  // class only: a message whose properties are partly missing
  CEntryID bareID = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, bare);

  CMapiMessage message;
  ASSERT_TRUE(message.Open(&m_mapi, fullID.Size(), fullID.Bytes()));
  EXPECT_EQ(message.GetSenderName(), L"Bo");
  EXPECT_EQ(message.GetDisplayName(), L"Bo");
  EXPECT_EQ(message.GetSenderAddress(), L"+8613800000000");
  EXPECT_EQ(message.GetSubject(), L"Hello");
  EXPECT_EQ(message.GetMessageClass(), L"IPM.MMS");
  EXPECT_EQ(message.GetStatus(), 0x20u);
  // The text is year, month and day with two digits each: 21 October 2008 gives 08/10/21.
  EXPECT_EQ(message.GetDeliveryTimeText(), L"08/10/21");
  EXPECT_EQ(message.GetTimeText(), L"08/10/21");
  EXPECT_EQ(message.GetSimIndex(), 7);
  EXPECT_TRUE(message.GetEntryID().Equals(fullID));

  // Reusing the object for another message leaves nothing of the first behind.
  ASSERT_TRUE(message.Open(&m_mapi, bareID.Size(), bareID.Bytes()));
  // Missing text properties read as empty strings and missing numbers as 0, without making Open
  // fail.
  EXPECT_EQ(message.GetSenderName(), L"");
  EXPECT_EQ(message.GetSubject(), L"");
  EXPECT_EQ(message.GetDeliveryTimeText(), L"");
  EXPECT_EQ(message.GetStatus(), 0u);
  EXPECT_EQ(message.GetSimIndex(), 0);
  EXPECT_EQ(message.GetMessageClass(), L"IPM.SMStext");
  // A draft without delivery time shows its modification time.
  EXPECT_FALSE(message.GetModificationTimeText().empty());
  EXPECT_EQ(message.GetTimeText(), message.GetModificationTimeText());

  message.Close();
  EXPECT_FALSE(message.IsOpen());
  EXPECT_EQ(message.GetMessageClass(), L"");
  const BYTE bogus[] = {9, 9, 9};
  EXPECT_FALSE(message.Open(&m_mapi, sizeof bogus, bogus));
}

TEST_F(MapiFolderTest, SetReadChangesOnlyTheReadBit) {
  CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"x", 0x10, 1));
  // The message starts at 0x10, unread. Setting read adds bit 0x01 and gives 0x11, doing so again
  // changes nothing, and clearing it returns to 0x10, so the other bit survives each step.
  const struct {
    bool read;
    ULONG flags;
  } steps[] = {{true, 0x11}, {true, 0x11}, {false, 0x10}};
  for (const auto& step : steps) {
    // A new object per step means that SetRead starts from the flags in the store, not from those
    // of the step before.
    CMapiMessage message;
    ASSERT_TRUE(message.Open(&m_mapi, id.Size(), id.Bytes()));
    EXPECT_TRUE(message.SetRead(step.read));
    message.Close();
    EXPECT_EQ(ReadLong(id, PR_MESSAGE_FLAGS, 0xFFFF), step.flags);
  }
}

// The rename of the folder dialog: one text property through the object's SetProps.
TEST_F(MapiFolderTest, SetStringRenamesFoldersAndReportsWhyNot) {
  CMapiFolder* pInbox = m_mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  ASSERT_NE(pInbox, nullptr);
  // Created children belong to the caller, hence the unique_ptr; pInbox was made current and stays
  // with m_mapi.
  std::unique_ptr<CMapiFolder> pWork(pInbox->CreateChildFolder(L"Work"));
  std::unique_ptr<CMapiFolder> pHome(pInbox->CreateChildFolder(L"Home"));
  ASSERT_TRUE(pWork && pHome);
  // The cases run in order on the same folders. The first one really renames Work, and the later
  // ones expect that new name to outlast each refusal. "Home" collides because a sibling already
  // has it.
  const struct {
    CMapiFolder* folder;
    ULONG tag;
    const wchar_t* text;
    HRESULT result;
    const wchar_t* nameAfter;
  } cases[] = {
      {pWork.get(), PR_DISPLAY_NAME_W, L"Work 2024 \u00e9t\u00e9", S_OK,
       L"Work 2024 \u00e9t\u00e9"},
      {pWork.get(), PR_DISPLAY_NAME_W, L"Home", MAPI_E_COLLISION, L"Work 2024 \u00e9t\u00e9"},
      {pWork.get(), PR_DISPLAY_NAME_W, L"", MAPI_E_INVALID_PARAMETER, L"Work 2024 \u00e9t\u00e9"},
      // A tag of another type, and a property folders do not keep.
      {pWork.get(), PR_FOLDER_TYPE, L"x", E_INVALIDARG, L"Work 2024 \u00e9t\u00e9"},
      {pWork.get(), PR_SUBJECT_W, L"x", MAPI_E_NO_ACCESS, L"Work 2024 \u00e9t\u00e9"},
      // Special folders keep their names.
      {pInbox, PR_DISPLAY_NAME_W, L"Post", MAPI_E_NO_ACCESS, L"Inbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.folder->SetString(c.tag, c.text), c.result);
    EXPECT_EQ(c.folder->RefreshName(), c.nameAfter);
  }
  // With no folder open there is no object to set the property on, which is reported as a bad
  // argument.
  CMapiFolder closed;
  EXPECT_EQ(closed.SetString(PR_DISPLAY_NAME_W, L"x"), E_INVALIDARG);
}

TEST_F(MapiFolderTest, SetStringChangesAMessageText) {
  CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"before", 0, 11));
  CMapiMessage message;
  ASSERT_TRUE(message.Open(&m_mapi, id.Size(), id.Bytes()));
  EXPECT_EQ(message.SetString(PR_SUBJECT_W, L"after"), S_OK);
  // The new text is read back while the message is still open, so SetString must store it without
  // waiting for Close.
  EXPECT_EQ(ReadText(id, PR_SUBJECT_W), L"after");
}

TEST_F(MapiFolderTest, TablesAreFetchedOnDemand) {
  CMapiFolder* pInbox = m_mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, false);
  ASSERT_NE(pInbox, nullptr);
  // Opened with false, the folder is not kept by the session, so the test has to delete it.
  std::unique_ptr<CMapiFolder> inbox(pInbox);
  EXPECT_EQ(m_mapi.GetCurrentFolder(), nullptr);  // not made current
  // -1 stands for a table not yet fetched, as opposed to the 0 of an empty folder below. Iterating
  // without a table just finds nothing.
  EXPECT_EQ(inbox->GetItemCount(), -1);           // no contents table yet
  CMapiMessage message;
  EXPECT_FALSE(inbox->NextMessage(message, false));
  std::wstring name;
  CMapiFolder child;
  EXPECT_FALSE(inbox->NextChildFolder(child, name));
  EXPECT_FALSE(inbox->HasChildFolder());
  ASSERT_NE(inbox->GetContentsTable(), nullptr);
  EXPECT_EQ(inbox->GetItemCount(), 0);
  // Opening does not read the name. GetName returns the remembered text, which stays empty until
  // RefreshName has fetched it.
  EXPECT_EQ(inbox->GetName(), L"");
  EXPECT_EQ(inbox->RefreshName(), L"Inbox");
  inbox->Close();
  EXPECT_EQ(inbox->GetContents(), nullptr);
  EXPECT_EQ(inbox->GetName(), L"Inbox");  // the name stays
  // After Close nothing is left to ask, so RefreshName falls back on the remembered name.
  EXPECT_EQ(inbox->RefreshName(), L"Inbox");
}

TEST_F(MapiFolderTest, CreateChildFolderOpensAnExistingOne) {
  ASSERT_NE(m_mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true), nullptr);
  std::unique_ptr<CMapiFolder> first(m_mapi.GetCurrentFolder()->CreateChildFolder(L"Work"));
  // The second call finds the folder made by the first and returns another object for it, so the
  // identifiers are equal and both objects need deleting.
  std::unique_ptr<CMapiFolder> again(m_mapi.GetCurrentFolder()->CreateChildFolder(L"Work"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(first->GetEntryID().IsEmpty());
  EXPECT_TRUE(first->GetEntryID().Equals(again->GetEntryID()));
  EXPECT_EQ(first->GetOwner(), &m_mapi);
  EXPECT_EQ(again->RefreshName(), L"Work");

  CMapiFolder* inbox = m_mapi.GetCurrentFolder();
  // HasChildFolder reads from the hierarchy table, so that must be fetched first; without it the
  // answer is false.
  ASSERT_NE(inbox->GetHierarchyTable(), nullptr);
  // Asking takes a row from the table, so the call is no pure query: with one child, the second
  // call already answers false.
  EXPECT_TRUE(inbox->HasChildFolder());
  EXPECT_FALSE(inbox->HasChildFolder());  // the only row was consumed
}

TEST_F(MapiFolderTest, OpenFolderRefusesWhatIsNoFolder) {
  CEntryID messageID = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, Sms(L"x", 0, 1));
  // A message identifier is valid in this store but names the wrong type of object, and the result
  // is null.
  EXPECT_EQ(m_mapi.OpenFolder(messageID.Size(), messageID.Bytes(), true), nullptr);
  EXPECT_EQ(m_mapi.OpenStoreFolder(0x12340102, true), nullptr);  // no such store property
  CEntryID sent = SpecialFolderID(L"SMS", PR_IPM_SENTMAIL_ENTRYID);
  CMapiFolder* pSent = m_mapi.OpenFolder(sent.Size(), sent.Bytes(), true);
  ASSERT_NE(pSent, nullptr);
  EXPECT_EQ(m_mapi.GetCurrentFolder(), pSent);
  EXPECT_TRUE(pSent->GetEntryID().Equals(sent));
  EXPECT_EQ(pSent->RefreshName(), L"Sent Items");
}

// Time texts: today in 24-hour time, any other day as a date, in local time.
TEST_F(MapiFolderTest, TimeTextFollowsTheLocalDay) {
  // In these TZ strings the sign counts westwards: EET-2 is two hours ahead of UTC and EST5 five
  // behind. So 22:30 UTC on the 21st becomes 00:30 on the 22nd, which is today, while 03:00 UTC on
  // the 22nd becomes 22:00 on the 21st and shows as a date.
  const struct {
    const char* tz;
    FILETIME delivered;  // UTC
    int now[6];          // local
    const wchar_t* text;
  } cases[] = {
      {"UTC0", UtcFileTime(2026, 12, 22, 14, 5, 9), {2026, 12, 22, 18, 0, 0}, L"14:05:09"},
      {"UTC0", UtcFileTime(2026, 12, 22, 0, 0, 0), {2026, 12, 22, 23, 59, 59}, L"00:00:00"},
      {"UTC0", UtcFileTime(2008, 10, 21, 14, 5, 9), {2026, 12, 22, 9, 0, 0}, L"08/10/21"},
      {"UTC0", UtcFileTime(2025, 12, 22, 14, 5, 9), {2026, 12, 22, 15, 0, 0}, L"25/12/22"},
      {"UTC0", UtcFileTime(2026, 12, 21, 23, 0, 0), {2026, 12, 22, 1, 0, 0}, L"26/12/21"},
      // 22:30 UTC is already the next day at UTC+2 ...
      {"EET-2", UtcFileTime(2026, 12, 21, 22, 30, 0), {2026, 12, 22, 8, 0, 0}, L"00:30:00"},
      // ... and still the day before at UTC-5.
      {"EST5", UtcFileTime(2026, 12, 22, 3, 0, 0), {2026, 12, 22, 8, 0, 0}, L"26/12/21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The zone is set before the clock because c.now is in local time. Both precede Open, so it
    // does not matter whether the text is made on opening or on request.
    SetTimeZone(c.tz);
    SetNow(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4], c.now[5]);
    TestMessage msg;
    msg.bHasDeliveryTime = true;
    msg.ftDelivery = c.delivered;
    CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
    CMapiMessage message;
    ASSERT_TRUE(message.Open(&m_mapi, id.Size(), id.Bytes()));
    EXPECT_EQ(message.GetDeliveryTimeText(), c.text);
  }
}

}  // namespace
