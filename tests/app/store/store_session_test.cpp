/*
 * Checks CStoreSession, which logs on and opens one named store in its constructor and then works
 * on a single folder or entry at a time. Folders are reached through identifiers kept as store
 * properties, entries through their own identifiers. A failed open must drop what was held before,
 * so that a later call such as EmptyFolder cannot act on the wrong object. The last test points
 * the platform at a file that is no database and expects each operation to fail without a crash.
 */
#include "app/store/store_session.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"
#include "tests/support/store_test_support.h"

namespace {

using StoreSessionTest = StoreTest;

TEST_F(StoreSessionTest, OpensFoldersNamedByStoreProperties) {
  const ULONG tags[] = {PR_IPM_WASTEBASKET_ENTRYID, PR_IPM_SENTMAIL_ENTRYID, PR_STORE_INBOX_ENTRYID,
                        PR_STORE_OUTBOX_ENTRYID};
  CStoreSession session(L"ActiveSync");
  for (ULONG tag : tags) {
    SCOPED_TRACE(tag);
    CEntryID expected = SpecialFolderID(L"ActiveSync", tag);
    // Without this, two empty identifiers could compare as equal and the check below would prove
    // nothing.
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_TRUE(session.OpenFolderByProperty(tag).Equals(expected));
    EXPECT_NE(session.GetFolder(), nullptr);
  }
  // A property the store lacks is no identifier: nothing is opened or emptied.
  EXPECT_TRUE(session.OpenFolderByProperty(0x12340102).IsEmpty());
  // The loop left the outbox open. The failed lookup has to let go of it, or EmptyFolder would
  // delete the messages there.
  EXPECT_EQ(session.GetFolder(), nullptr);
  EXPECT_EQ(session.EmptyFolder(), E_FAIL);
}

TEST_F(StoreSessionTest, EmptiesOnlyTheOpenedFolder) {
  AddMessage(L"SMS", PR_IPM_WASTEBASKET_ENTRYID, TestMessage{});
  AddMessage(L"SMS", PR_IPM_WASTEBASKET_ENTRYID, TestMessage{});
  AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  {
    // The block ends the session before the folders are counted, so the counts come from the store
    // and not from objects it still holds.
    CStoreSession session(L"SMS");
    session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
    EXPECT_EQ(session.EmptyFolder(), S_OK);
  }
  IMAPIFolder* pDeleted = OpenSpecialFolder(L"SMS", PR_IPM_WASTEBASKET_ENTRYID);
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  EXPECT_EQ(CountMessages(pDeleted), 0);
  EXPECT_EQ(CountMessages(pInbox), 1);
  // These are plain COM pointers with a reference of their own, which the test has to release.
  pDeleted->Release();
  pInbox->Release();
}

TEST_F(StoreSessionTest, ReadsOneMessageProperties) {
  SetTimeZone("EET-2");
  TestMessage msg;
  msg.strSenderAddress = L"+8613900000000";
  msg.bHasDeliveryTime = true;
  // 22:30:15 UTC with the zone two hours ahead is 00:30:15 on the 22nd, so the day changes along
  // with the hour.
  msg.ftDelivery = UtcFileTime(2008, 10, 21, 22, 30, 15);
  CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);

  CStoreSession session(L"SMS");
  ASSERT_EQ(session.OpenEntry(id.Size(), id.Bytes()), S_OK);
  EXPECT_TRUE(session.GetEntryID().Equals(id));
  std::wstring text = L"old";
  EXPECT_TRUE(session.GetStringProperty(PR_SENDER_EMAIL_ADDRESS_W, text));
  EXPECT_EQ(text, L"+8613900000000");
  // A missing property gives false and also clears the text, so the address read before cannot be
  // taken for the subject.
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
  // With no entry held, the read fails; st still has the values from the successful call, so only
  // the return value counts.
  EXPECT_FALSE(session.GetTimeProperty(PR_MESSAGE_DELIVERY_TIME, st));

  CEntryID inbox = SpecialFolderID(L"SMS", PR_STORE_INBOX_ENTRYID);
  ULONG ulType = 0;
  // The caller gets a reference to release. The entry comes back as the general IMAPIProp, and
  // ulType tells what it really is.
  IMAPIProp* pFolder = session.OpenStoreEntry(inbox.Size(), inbox.Bytes(), &ulType);
  ASSERT_NE(pFolder, nullptr);
  EXPECT_EQ(ulType, MAPI_FOLDER);
  pFolder->Release();
}

// A move's destination is opened for writing; a plain open stays read-only.
TEST_F(StoreSessionTest, OpensStoreEntriesReadOnlyOrForModification) {
  CEntryID moved = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, TestMessage{});
  CEntryID sent = SpecialFolderID(L"SMS", PR_IPM_SENTMAIL_ENTRYID);
  CStoreSession session(L"SMS");
  const struct {
    ULONG flags;
    LONG access;
  } cases[] = {{0, 0}, {MAPI_MODIFY, MAPI_MODIFY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ULONG ulType = 0;
    // The flags are the optional last argument. 0 must give an object whose access level is 0, and
    // MAPI_MODIFY one that reports MAPI_MODIFY.
    IMAPIProp* pEntry = session.OpenStoreEntry(sent.Size(), sent.Bytes(), &ulType, c.flags);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(ulType, MAPI_FOLDER);
    CMapiBuffer props;
    ASSERT_EQ(ReadSingleProp(pEntry, PR_ACCESS_LEVEL, props), S_OK);
    EXPECT_EQ(props.Get()[0].Value.l, c.access);
    pEntry->Release();
  }
  // The folder opened for modification takes a message moved into it.
  IMAPIProp* pDest = session.OpenStoreEntry(sent.Size(), sent.Bytes(), nullptr, MAPI_MODIFY);
  ASSERT_NE(pDest, nullptr);
  IMAPIFolder* pInbox = OpenSpecialFolder(L"SMS", PR_STORE_INBOX_ENTRYID);
  // SBinary only points at the bytes, so moved must outlive the call. The const_cast is needed
  // because the field is not const.
  SBinary bin = {moved.Size(), const_cast<BYTE*>(moved.Bytes())};
  ENTRYLIST list = {1, &bin};
  // MESSAGE_MOVE removes the source, so the inbox goes from 1 to 0 while the destination goes from
  // 0 to 1.
  EXPECT_EQ(pInbox->CopyMessages(&list, nullptr, pDest, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_EQ(CountMessages(pInbox), 0);
  EXPECT_EQ(CountMessages(static_cast<IMAPIFolder*>(pDest)), 1);
  pInbox->Release();
  pDest->Release();
  // A message is no entry of another store.
  CStoreSession other(L"ActiveSync");
  EXPECT_EQ(other.OpenStoreEntry(moved.Size(), moved.Bytes(), nullptr, MAPI_MODIFY), nullptr);
}

TEST_F(StoreSessionTest, IdentifiersItReturnsCompareWithTheListSession) {
  CStoreSession session(L"SMS");
  // Kept as a value, so it stays usable when the session opens the outbox further down.
  CEntryID inbox = session.OpenFolderByProperty(PR_STORE_INBOX_ENTRYID);
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"SMS"));
  CMapiFolder* pCurrent = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  ASSERT_NE(pCurrent, nullptr);
  // The two identifiers come from separate sessions, so they are compared through the service and
  // not byte by byte. Nonzero means that they name the same folder.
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

  // A constructor has no return value to report the failed logon, so callers learn of it from the
  // null session and store.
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
  // The text is cleared even though no entry was ever open, just as for a property that is
  // missing.
  EXPECT_EQ(text, L"");

  CMAPIEX mapi;
  EXPECT_FALSE(mapi.Logon());
  EXPECT_EQ(mapi.GetSession(), nullptr);
  EXPECT_FALSE(mapi.OpenStore(L"SMS"));
  // The callback must not run, since without a session there is no store to visit.
  EXPECT_FALSE(mapi.EnumerateStores([](const StoreListing&) { ADD_FAILURE(); }));
}
