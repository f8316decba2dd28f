#include "app/store/store_session.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/store/mapi_folder.h"
#include "app/store/mapiex.h"
#include "tests/app/store/store_test_support.h"

namespace {

using StoreSessionTest = StoreTest;

TEST_F(StoreSessionTest, OpensFoldersNamedByStoreProperties) {
  const ULONG tags[] = {PR_IPM_WASTEBASKET_ENTRYID, PR_IPM_SENTMAIL_ENTRYID, PR_STORE_INBOX_ENTRYID,
                        PR_STORE_OUTBOX_ENTRYID};
  CStoreSession session(L"ActiveSync");
  for (ULONG tag : tags) {
    SCOPED_TRACE(tag);
    CEntryID expected = SpecialFolderID(L"ActiveSync", tag);
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_TRUE(session.OpenFolderByProperty(tag).Equals(expected));
    EXPECT_NE(session.GetFolder(), nullptr);
  }
  // A property the store lacks is no identifier: nothing is opened or emptied.
  EXPECT_TRUE(session.OpenFolderByProperty(0x12340102).IsEmpty());
  EXPECT_EQ(session.GetFolder(), nullptr);
  EXPECT_EQ(session.EmptyFolder(), E_FAIL);
}

TEST_F(StoreSessionTest, EmptiesOnlyTheOpenedFolder) {
  AddMessage(L"SMS", PR_IPM_WASTEBASKET_ENTRYID, TestMessage{});
  AddMessage(L"SMS", PR_IPM_WASTEBASKET_ENTRYID, TestMessage{});
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  {
    CStoreSession session(L"SMS");
    session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
    EXPECT_EQ(session.EmptyFolder(), S_OK);
  }
  IMAPIFolder* pDeleted = OpenSpecialFolder(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  EXPECT_EQ(CountMessages(pDeleted), 0);
  EXPECT_EQ(CountMessages(pInbox), 1);
  pDeleted->Release();
  pInbox->Release();
}

TEST_F(StoreSessionTest, ReadsOneMessageProperties) {
  SetTimeZone("EET-2");
  TestMessage msg;
  msg.strSenderAddress = L"+8613900000000";
  msg.bHasDeliveryTime = true;
  msg.ftDelivery = UtcFileTime(2008, 10, 21, 22, 30, 15);
  CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);

  CStoreSession session(L"SMS");
  ASSERT_EQ(session.OpenEntry(id.Size(), id.Bytes()), S_OK);
  EXPECT_TRUE(session.GetEntryID().Equals(id));
  std::wstring text = L"old";
  EXPECT_TRUE(session.GetStringProperty(PR_SENDER_EMAIL_ADDRESS_W, text));
  EXPECT_EQ(text, L"+8613900000000");
  EXPECT_FALSE(session.GetStringProperty(PR_SUBJECT_W, text));  // not set on the message
  EXPECT_EQ(text, L"");
  SYSTEMTIME st = {};
  ASSERT_TRUE(session.GetTimeProperty(PR_MESSAGE_DELIVERY_TIME, st));
  EXPECT_EQ(st.wYear, 2008);
  EXPECT_EQ(st.wMonth, 10);
  EXPECT_EQ(st.wDay, 22);  // local time, two hours east
  EXPECT_EQ(st.wHour, 0);
  EXPECT_EQ(st.wMinute, 30);
  EXPECT_EQ(st.wSecond, 15);

  // A failed open forgets the entry held before.
  const BYTE bogus[] = {1, 2, 3};
  EXPECT_TRUE(FAILED(session.OpenEntry(sizeof bogus, bogus)));
  EXPECT_EQ(session.GetEntry(), nullptr);
  EXPECT_TRUE(session.GetEntryID().IsEmpty());
  EXPECT_FALSE(session.GetTimeProperty(PR_MESSAGE_DELIVERY_TIME, st));

  CEntryID inbox = SpecialFolderID(L"SMS", PR_STORE_INBOX_ENTRYID);
  ULONG ulType = 0;
  IMAPIProp* pFolder = session.OpenStoreEntry(inbox.Size(), inbox.Bytes(), &ulType);
  ASSERT_NE(pFolder, nullptr);
  EXPECT_EQ(ulType, MAPI_FOLDER);
  pFolder->Release();
}

TEST_F(StoreSessionTest, IdentifiersItReturnsCompareWithTheListSession) {
  CStoreSession session(L"SMS");
  CEntryID inbox = session.OpenFolderByProperty(PR_STORE_INBOX_ENTRYID);
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  CMapiFolder* pCurrent = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  ASSERT_NE(pCurrent, nullptr);
  EXPECT_NE(mapi.CompareEntryIDs(inbox.Size(), inbox.Bytes(), pCurrent->GetEntryID().Size(),
                                 pCurrent->GetEntryID().Bytes()),
            0u);
  CEntryID outbox = session.OpenFolderByProperty(PR_STORE_OUTBOX_ENTRYID);
  EXPECT_EQ(mapi.CompareEntryIDs(outbox.Size(), outbox.Bytes(), pCurrent->GetEntryID().Size(),
                                 pCurrent->GetEntryID().Bytes()),
            0u);
}

}  // namespace

// A file that is no message store: logons fail and everything after them fails quietly.
TEST_F(StoreSessionTest, FailedLogonLeavesObjectsThatFailEverything) {
  std::string bogus = m_dir + "/not-a-store.db";
  FILE* file = fopen(bogus.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("just some text, not a database", file);
  fclose(file);
  PlatformSetStorePath(bogus.c_str());

  CStoreSession session(L"SMS");
  EXPECT_EQ(session.GetSession(), nullptr);
  EXPECT_EQ(session.GetStore(), nullptr);
  EXPECT_TRUE(session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID).IsEmpty());
  EXPECT_EQ(session.EmptyFolder(), E_FAIL);
  const BYTE id[] = {1, 2, 3};
  EXPECT_TRUE(FAILED(session.OpenEntry(sizeof id, id)));
  EXPECT_EQ(session.OpenStoreEntry(sizeof id, id), nullptr);
  std::wstring text = L"old";
  EXPECT_FALSE(session.GetStringProperty(PR_SUBJECT_W, text));
  EXPECT_EQ(text, L"");

  CMAPIEX mapi;
  EXPECT_FALSE(mapi.Logon());
  EXPECT_EQ(mapi.GetSession(), nullptr);
  EXPECT_FALSE(mapi.OpenStore(L"SMS"));
  std::vector<MessageItem> accounts;
  EXPECT_FALSE(mapi.EnumerateAccounts(accounts));
}
