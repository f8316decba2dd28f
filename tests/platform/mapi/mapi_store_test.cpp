// The message store service on real databases: stores, folders, messages, tables and the
// memory rules of what it hands out.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "platform/sys/debug.h"
#include "tests/support/mapi_test_util.h"

namespace {
// Works the message store through its MAPI interfaces on a real SQLite file, and compares the
// answers with the store's own functions or with a separate SQLite connection. The usual path runs
// from a logon to a store opened by name, on to a folder found through an identifier property of
// that store, and then to messages and tables. A table is given its columns, then its sort order,
// and then hands out rows that the caller frees. The tests at the end log on by themselves,
// because they first have to prepare the file: missing, foreign, of an older schema or read-only.
class StoreTest : public TempStoreTest {
 protected:
  // The base class goes first, since the logon opens the store it sets up; TearDown runs the other
  // way round and lets the session go before the base cleans up.
  void SetUp() override {
    TempStoreTest::SetUp();
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_USE_DEFAULT,
                          &m_session.p),
              S_OK);
  }
  void TearDown() override {
    m_session.Reset();
    TempStoreTest::TearDown();
  }
  // The caller owns the returned folder and gets null when the store is not found. The store
  // reference ends with this method, so the folder has to work without its caller holding the
  // store.
  IMAPIFolder* Inbox(const std::wstring& store = L"SMS") {
    Ref<IMsgStore> s(OpenStoreNamed(m_session, store));
    return s.p ? OpenFolderOf(s, PR_CE_IPM_INBOX_ENTRYID) : nullptr;
  }
  // Names of the first-level children, in hierarchy-table order.
  std::vector<std::wstring> ChildNames(IMAPIFolder* folder) {
    std::vector<std::wstring> names;
    Ref<IMAPITable> table;
    EXPECT_EQ(folder->GetHierarchyTable(0, &table), S_OK);
    SizedSPropTagArray(2, cols) = {2, {PR_DISPLAY_NAME_W, PR_ENTRYID}};
    EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
    // The end of the table is a successful call that brings no row, not an error. Each name is
    // copied into the vector before FreeProws releases the row that holds its text.
    for (;;) {
      LPSRowSet rows = nullptr;
      EXPECT_EQ(table->QueryRows(1, 0, &rows), S_OK);
      bool one = rows && rows->cRows == 1;
      if (one) names.push_back(rows->aRow[0].lpProps[0].Value.lpszW);
      FreeProws(rows);
      if (!one) break;
    }
    return names;
  }
  Ref<IMAPISession> m_session;
};

// Reads from the table's present position to its end, not from the top; the snapshot test relies
// on this. The columns must include PR_SUBJECT_W. A row without a subject adds nothing, because
// its value comes back under the error type and the tag no longer matches.
std::vector<std::wstring> SubjectsInOrder(IMAPITable* table) {
  std::vector<std::wstring> subjects;
  for (;;) {
    LPSRowSet rows = nullptr;
    if (FAILED(table->QueryRows(1, 0, &rows)) || rows->cRows != 1) {
      FreeProws(rows);
      break;
    }
    for (ULONG i = 0; i < rows->aRow[0].cValues; ++i)
      if (rows->aRow[0].lpProps[i].ulPropTag == PR_SUBJECT_W)
        subjects.push_back(rows->aRow[0].lpProps[i].Value.lpszW);
    FreeProws(rows);
  }
  return subjects;
}

// Sorts on a single column without categories. A successful sort also puts the position back on
// the first row, so a caller can read the whole table again straight afterwards.
HRESULT Sort(IMAPITable* table, ULONG tag, ULONG order) {
  SizedSSortOrderSet(1, sort) = {1, 0, 0, {{tag, order}}};
  return table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0);
}

TEST_F(StoreTest, NewDatabaseHoldsThePlatformStoresWithTheirStandardFolders) {
  Ref<IMAPITable> table;
  ASSERT_EQ(m_session->GetMsgStoresTable(0, &table), S_OK);
  SizedSPropTagArray(3, cols) = {3, {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_DEFAULT_STORE}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 2u);
  const wchar_t* expected[] = {L"SMS", L"ActiveSync"};
  // Each QueryRows moves the position on by one, so this loop checks the order of the stores as
  // well as their names.
  for (const wchar_t* name : expected) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    ASSERT_EQ(rows->aRow[0].cValues, 3u);
    EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszW, name);
    // The tag is compared because a missing property would keep its place in the row but come back
    // with the type PT_ERROR.
    EXPECT_EQ(rows->aRow[0].lpProps[2].ulPropTag, PR_DEFAULT_STORE);
    FreeProws(rows);
  }
  // Reading past the last store succeeds and still returns a row set, empty but to be freed.
  LPSRowSet none = nullptr;
  ASSERT_EQ(table->QueryRows(1, 0, &none), S_OK);
  EXPECT_EQ(none->cRows, 0u);
  FreeProws(none);

  for (const wchar_t* name : expected) {
    Ref<IMsgStore> store(OpenStoreNamed(m_session, name));
    ASSERT_TRUE(store.p) << name;
    EXPECT_TRUE(ReadLong(store, PR_STORE_SUPPORT_MASK) & STORE_NOTIFY_OK);
    EXPECT_EQ(ReadText(store, PR_DISPLAY_NAME_W), name);
    Ref<IMAPIFolder> subtree(OpenFolderOf(store, PR_IPM_SUBTREE_ENTRYID));
    ASSERT_TRUE(subtree.p);
    EXPECT_EQ(ChildNames(subtree),
              (std::vector<std::wstring>{L"Inbox", L"Outbox", L"Sent Items", L"Deleted Items",
                                         L"Drafts", L"IPM.SRRoot"}));
    struct {
      ULONG tag;
      const wchar_t* folder;
      ULONG typeBit;
    } specials[] = {{PR_CE_IPM_INBOX_ENTRYID, L"Inbox", FOLDER_TYPE_INBOX},
                    {PR_CE_IPM_OUTBOX_ENTRYID, L"Outbox", FOLDER_TYPE_OUTBOX},
                    {PR_IPM_SENTMAIL_ENTRYID, L"Sent Items", FOLDER_TYPE_SENTITEMS},
                    {PR_IPM_WASTEBASKET_ENTRYID, L"Deleted Items", FOLDER_TYPE_DELETEDITEMS}};
    for (const auto& special : specials) {
      Ref<IMAPIFolder> folder(OpenFolderOf(store, special.tag));
      ASSERT_TRUE(folder.p) << special.folder;
      EXPECT_EQ(ReadText(folder, PR_DISPLAY_NAME_W), special.folder);
      // The property can carry other bits beside the special kind, so only the masked part is
      // compared.
      EXPECT_EQ(ReadLong(folder, PR_FOLDER_TYPE) & FOLDER_TYPE_SPECIAL_MASK, special.typeBit);
      EXPECT_EQ(ReadLong(folder, PR_CONTENT_UNREAD), 0);
    }
  }
}

TEST_F(StoreTest, MissingPropertyComesBackWithTheErrorType) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  // The property that the store lacks is asked for first: its failure must neither shift nor
  // suppress the value after it.
  SizedSPropTagArray(2, tags) = {2, {PR_EMAIL_ADDRESS_W, PR_DISPLAY_NAME_W}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // This code is a warning, not a failure: the array is allocated and filled, and has to be freed.
  EXPECT_EQ(
      store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &values),
      MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(values[0].ulPropTag, CHANGE_PROP_TYPE(PR_EMAIL_ADDRESS_W, PT_ERROR));
  EXPECT_EQ(values[0].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_STREQ(values[1].Value.lpszW, L"SMS");
  MAPIFreeBuffer(values);
}

TEST_F(StoreTest, EmailStoresFollowThePlatformStoresWithTheirAddress) {
  Ref<IMsgStore> created;
  ASSERT_EQ(m_session->CreateMsgStore(L"Work", L"Ann Lee <ann@example.com>", &created), S_OK);
  // A name needs at least one character that is not white space; empty text and blanks with a tab
  // are both refused.
  EXPECT_EQ(m_session->CreateMsgStore(L"", nullptr, nullptr), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(m_session->CreateMsgStore(L" \t ", nullptr, nullptr), MAPI_E_INVALID_PARAMETER);
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"Work"));
  ASSERT_TRUE(store.p);
  EXPECT_EQ(ReadText(store, PR_EMAIL_ADDRESS_W), L"Ann Lee <ann@example.com>");
  EXPECT_EQ(ReadLong(store, PR_DEFAULT_STORE), 0);
  Ref<IMAPITable> table;
  ASSERT_EQ(m_session->GetMsgStoresTable(0, &table), S_OK);
  SizedSPropTagArray(1, cols) = {1, {PR_DISPLAY_NAME_W}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  LPSRowSet rows = nullptr;
  // Asking for ten rows where three exist is no error. The new store comes third, after SMS and
  // ActiveSync.
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 3u);
  EXPECT_STREQ(rows->aRow[2].lpProps[0].Value.lpszW, L"Work");
  FreeProws(rows);
  Ref<IMAPIFolder> inbox(Inbox(L"Work"));
  ASSERT_TRUE(inbox.p);

  Ref<IMsgStore> sms(OpenStoreNamed(m_session, L"SMS"));
  Bytes smsId = ReadBin(sms, PR_ENTRYID);
  // The platform's own stores cannot be deleted; only the one added above can.
  EXPECT_EQ(m_session->DeleteMsgStore(smsId.cb(), smsId.id()), MAPI_E_NO_ACCESS);
  Bytes id = ReadBin(store, PR_ENTRYID);
  ASSERT_EQ(m_session->DeleteMsgStore(id.cb(), id.id()), S_OK);
  Ref<IMsgStore> gone;
  // The identifier was copied out before the delete. It now leads nowhere, even though two
  // references to the deleted store are still held here.
  EXPECT_EQ(m_session->OpenMsgStore(0, id.cb(), id.id(), nullptr, 0, &gone), MAPI_E_NOT_FOUND);
}

TEST_F(StoreTest, EntryIdentifiersTellObjectsApartInTheirFirstSixteenBytes) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> inbox(Inbox());
  Bytes message = AddMessage(inbox, L"Bob", L"hi");
  // A store, a folder and two messages of the same folder, so that both the kind of object and its
  // number have to show within those bytes.
  std::vector<Bytes> ids = {ReadBin(store, PR_ENTRYID), ReadBin(inbox, PR_ENTRYID), message,
                            AddMessage(inbox, L"Bob", L"again")};
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_GE(ids[i].data.size(), 16u);
    for (size_t k = i + 1; k < ids.size(); ++k)
      EXPECT_NE(std::vector<BYTE>(ids[i].data.begin(), ids[i].data.begin() + 16),
                std::vector<BYTE>(ids[k].data.begin(), ids[k].data.begin() + 16));
  }
  // Neither TRUE nor FALSE, so the first comparison passes only if the call really writes its
  // answer.
  ULONG same = 7;
  EXPECT_EQ(
      m_session->CompareEntryIDs(ids[2].cb(), ids[2].id(), ids[2].cb(), ids[2].id(), 0, &same),
      S_OK);
  EXPECT_EQ(same, static_cast<ULONG>(TRUE));
  EXPECT_EQ(
      m_session->CompareEntryIDs(ids[2].cb(), ids[2].id(), ids[3].cb(), ids[3].id(), 0, &same),
      S_OK);
  EXPECT_EQ(same, static_cast<ULONG>(FALSE));

  ULONG type = 0;
  Ref<IUnknown> opened;
  ASSERT_EQ(
      m_session->OpenEntry(message.cb(), message.id(), nullptr, MAPI_BEST_ACCESS, &type, &opened),
      S_OK);
  EXPECT_EQ(type, MAPI_MESSAGE);
  EXPECT_EQ(ReadText(static_cast<IMessage*>(opened.p), PR_SUBJECT_W), L"hi");
  // Long enough to be looked at but not made by the service. That is reported as a malformed
  // identifier, unlike a well-formed one whose object is gone, which gives MAPI_E_NOT_FOUND.
  BYTE junk[16] = {1, 2, 3};
  Ref<IUnknown> none;
  EXPECT_EQ(m_session->OpenEntry(16, reinterpret_cast<LPENTRYID>(junk), nullptr, 0, &type, &none),
            MAPI_E_INVALID_ENTRYID);
}

TEST_F(StoreTest, MessagePropertiesRoundTripWholeAndInUnicode) {
  Ref<IMAPIFolder> inbox(Inbox());
  std::wstring longSubject;
  // Ten thousand characters, so that a fixed buffer or a length limit on the way in or out would
  // show. The two characters beyond ASCII sit in the middle and at the very end, where a cut or a
  // miscounted length would lose them.
  for (int i = 0; i < 10000; ++i) longSubject += static_cast<wchar_t>(L'a' + i % 26);
  longSubject[5000] = L'\x4E2D';
  longSubject[9999] = static_cast<wchar_t>(0x1F600);  // beyond the 16-bit range
  Bytes id = AddMessage(inbox, L"\x674E\x96F7", longSubject, L"IPM.SMStext", 0x01D0000012345678LL);
  ASSERT_FALSE(id.data.empty());

  Ref<IUnknown> unk;
  ULONG type = 0;
  ASSERT_EQ(m_session->OpenEntry(id.cb(), id.id(), nullptr, MAPI_BEST_ACCESS, &type, &unk), S_OK);
  IMessage* message = static_cast<IMessage*>(unk.p);
  EXPECT_EQ(ReadText(message, PR_SUBJECT_W), longSubject);
  EXPECT_EQ(ReadText(message, PR_SENDER_NAME_W), L"\x674E\x96F7");
  SPropValue value;
  ASSERT_TRUE(ReadProp(message, PR_MESSAGE_DELIVERY_TIME, &value));
  // The 64-bit time is split into halves: 0x01D0000012345678 gives 0x01D00000 as the high part and
  // 0x12345678 as the low one.
  EXPECT_EQ(value.Value.ft.dwHighDateTime, 0x01D00000u);
  EXPECT_EQ(value.Value.ft.dwLowDateTime, 0x12345678u);
  EXPECT_TRUE(ReadProp(message, PR_LAST_MODIFICATION_TIME, &value));
  // Properties that were not given are missing rather than zero, so a reader can tell the two
  // apart.
  EXPECT_FALSE(ReadProp(message, PR_MSG_STATUS, &value));
  EXPECT_FALSE(ReadProp(message, PR_SIM_INDEX, &value));
  EXPECT_EQ(ReadBin(message, PR_PARENT_ENTRYID), ReadBin(inbox, PR_ENTRYID));

  // Written values reach the store without SaveChanges; a property of any tag is kept.
  EXPECT_EQ(SetLong(message, PR_SIM_INDEX, 7), S_OK);
  EXPECT_EQ(SetLong(message, PROP_TAG(PT_LONG, 0x8300), 99), S_OK);
  EXPECT_EQ(SetLong(message, PR_MESSAGE_FLAGS, MSGFLAG_READ), S_OK);
  // A second object for the same message shows that the values come from the store and not from
  // the object they were set on.
  Ref<IUnknown> again;
  ASSERT_EQ(m_session->OpenEntry(id.cb(), id.id(), nullptr, 0, &type, &again), S_OK);
  EXPECT_EQ(ReadLong(static_cast<IMessage*>(again.p), PR_SIM_INDEX), 7);
  EXPECT_EQ(ReadLong(static_cast<IMessage*>(again.p), PROP_TAG(PT_LONG, 0x8300)), 99);
  EXPECT_EQ(ReadLong(static_cast<IMessage*>(again.p), PR_MESSAGE_FLAGS), 1);
  // Setting MSGFLAG_READ on the message must also lower the count of its folder, which was opened
  // before the change.
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_UNREAD), 0);
}

// Texts are widened sixteen characters at a time while they are ASCII: every length around
// those blocks, and a character beyond ASCII at the edges of a block, read back as written.
TEST_F(StoreTest, TextsOfEveryLengthAroundTheWideningBlocksReadBack) {
  Ref<IMAPIFolder> inbox(Inbox());
  std::vector<std::wstring> texts;
  // Zero, one, and the lengths on either side of one and two blocks; 47 is two full blocks and
  // fifteen characters left over.
  for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 47}) {
    std::wstring ascii;
    for (size_t i = 0; i < length; ++i) ascii += static_cast<wchar_t>(L'A' + i % 26);
    texts.push_back(ascii);
    for (size_t at : {size_t(0), size_t(15), size_t(16), length - 1}) {
      // For length 0, length - 1 wraps round to the largest size_t, so the empty text is skipped
      // first. For 33 the positions are 0, 15, 16 and 32; for 16 only 0 and 15 fit, the latter
      // coming up twice, which does no harm.
      if (length == 0 || at >= length) continue;
      std::wstring wide = ascii;
      wide[at] = L'\xE9';
      texts.push_back(wide);
    }
  }
  for (const std::wstring& text : texts) {
    Bytes id = AddMessage(inbox, L"Ann", text);
    Ref<IUnknown> unk;
    ULONG type = 0;
    ASSERT_EQ(m_session->OpenEntry(id.cb(), id.id(), nullptr, MAPI_BEST_ACCESS, &type, &unk), S_OK);
    EXPECT_EQ(ReadText(static_cast<IMessage*>(unk.p), PR_SUBJECT_W), text);
  }
}

// A delivery is one write of the message with its properties and its change-log row; it
// reads back as writing the properties one after another would have left it.
TEST_F(StoreTest, DeliveredMessageReadsBackAsItsPropertiesWereGiven) {
  std::string error;
  // Opens the session's own file through the functions beneath the MAPI objects, so that the
  // stored properties and the change log can be read directly.
  std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(m_path, &error);
  ASSERT_TRUE(db);
  StoreInfo sms;
  ASSERT_TRUE(FindStoreByName(*db, "SMS", &sms));
  int64_t inbox = FolderOfRole(*db, sms.nId, kRoleInbox);
  const ULONG kCustom = PROP_TAG(PT_UNICODE, 0x6A01);
  const ULONG kCustomLong = PROP_TAG(PT_LONG, 0x6A02);
  // The list mixes what a delivery may bring: a text under its 8-bit tag, one property given
  // twice, an error in place of a value, and two custom tags.
  std::vector<PropVal> props = {
      PropVal::Text(PR_SUBJECT_W, "first"),
      PropVal::Text(CHANGE_PROP_TYPE(PR_SENDER_NAME_W, PT_STRING8), "Ann"),
      PropVal::Text(PR_SUBJECT_W, "second"),  // the later value stays
      PropVal::Long(PR_MESSAGE_DELIVERY_TIME, 130000000000000000LL),
      PropVal::Long(PR_LAST_MODIFICATION_TIME, 120000000000000000LL),
      PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.SMStext"),
      PropVal::Error(PR_BODY_W, MAPI_E_NOT_FOUND),
      PropVal::Text(kCustom, "kept aside"),
      PropVal::Long(kCustomLong, 42),
      PropVal::Binary(PR_ENTRYID, EntryBytes{1, 2, 3}),  // the service's own
  };
  int64_t before = db->LastChangeSeq();
  // Taken before the insert, so any time that the service fills in by itself must be at or after
  // it.
  int64_t start = FileTimeNow();
  int64_t id = 0;
  ASSERT_EQ(InsertMessage(*db, inbox, props, &id), S_OK);
  // Ten properties make one change: the sequence number moves by exactly one, so watchers hear of
  // the message once and find it whole.
  EXPECT_EQ(db->LastChangeSeq(), before + 1);

  int64_t storeId = 0, folderId = 0;
  std::vector<PropVal> stored;
  ASSERT_TRUE(LoadMessageProps(*db, id, &storeId, &folderId, &stored));
  EXPECT_EQ(storeId, sms.nId);
  EXPECT_EQ(folderId, inbox);
  // Matches on the property id and ignores the type, so a text is found whichever form it was
  // stored in. The pointer leads into stored and is dead once that vector is loaded again, which
  // is why the later checks call find anew.
  auto find = [&](ULONG tag) -> const PropVal* {
    for (const PropVal& p : stored)
      if (PROP_ID(p.ulTag) == PROP_ID(tag)) return &p;
    return nullptr;
  };
  ASSERT_TRUE(find(PR_SUBJECT_W));
  EXPECT_EQ(find(PR_SUBJECT_W)->strText, "second");
  ASSERT_TRUE(find(PR_SENDER_NAME_W));
  EXPECT_EQ(find(PR_SENDER_NAME_W)->strText, "Ann");
  // The sender was given under the 8-bit tag and must come back under the Unicode one; find would
  // accept either, so the whole tag is compared here.
  EXPECT_EQ(find(PR_SENDER_NAME_W)->ulTag, PR_SENDER_NAME_W);
  EXPECT_EQ(find(PR_MESSAGE_DELIVERY_TIME)->nValue, 130000000000000000LL);
  EXPECT_EQ(find(PR_LAST_MODIFICATION_TIME)->nValue, 120000000000000000LL);
  ASSERT_TRUE(find(PR_CREATION_TIME));
  EXPECT_GE(find(PR_CREATION_TIME)->nValue, start);
  // Without given flags a message has 0, which means unread.
  EXPECT_EQ(find(PR_MESSAGE_FLAGS)->nValue, 0);
  EXPECT_EQ(find(PR_MSG_STATUS), nullptr);  // not given
  // An error value says that there is no property, so nothing is stored for it.
  EXPECT_EQ(find(PR_BODY_W), nullptr);
  ASSERT_TRUE(find(kCustom));
  EXPECT_EQ(find(kCustom)->strText, "kept aside");
  ASSERT_TRUE(find(kCustomLong));
  EXPECT_EQ(find(kCustomLong)->nValue, 42);

  // Without a modification time the message takes the time of its delivery.
  ASSERT_EQ(InsertMessage(*db, inbox, {PropVal::Text(PR_SUBJECT_W, "plain")}, &id), S_OK);
  ASSERT_TRUE(LoadMessageProps(*db, id, &storeId, &folderId, &stored));
  ASSERT_TRUE(find(PR_LAST_MODIFICATION_TIME));
  EXPECT_GE(find(PR_LAST_MODIFICATION_TIME)->nValue, start);
  // A folder that is not there takes nothing and logs nothing.
  int64_t seq = db->LastChangeSeq();
  // The id is one that no folder has here. The insert must fail as a whole, since a log row
  // without its message would announce something that cannot be opened.
  EXPECT_EQ(InsertMessage(*db, 987654, {PropVal::Text(PR_SUBJECT_W, "lost")}, &id),
            MAPI_E_NOT_FOUND);
  EXPECT_EQ(db->LastChangeSeq(), seq);
}

// The counts a folder answers follow every change of its messages, as counting them would.
TEST_F(StoreTest, FolderCountsFollowEveryChange) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  Ref<IMAPIFolder> sent(OpenFolderOf(store, PR_IPM_SENTMAIL_ENTRYID));
  Ref<IMAPIFolder> work;
  ASSERT_EQ(inbox->CreateFolder(FOLDER_GENERIC, const_cast<LPTSTR>(L"Work"), nullptr, nullptr,
                                MAPI_UNICODE, &work),
            S_OK);
  // Counts the rows over a connection of its own, so a wrong count kept by the folder cannot hide
  // behind the same code that produced it.
  auto counted = [&](IMAPIFolder* folder, bool unread) {
    sqlite3* db = nullptr;
    sqlite3_open(m_path.c_str(), &db);
    Bytes id = ReadBin(folder, PR_ENTRYID);
    sqlite3_stmt* stmt = nullptr;
    // The folder's number is the identifier's last eight bytes.
    int64_t folderId = 0;
    // The bytes are put together lowest first: 05 01 followed by six zeros gives 5 + 256 = 261.
    for (size_t i = 0; i < 8; ++i)
      folderId |= static_cast<int64_t>(id.data[id.data.size() - 8 + i]) << (8 * i);
    // Bit 1 of the flags is MSGFLAG_READ, so the unread messages are those with the bit clear.
    sqlite3_prepare_v2(db,
                       unread ? "SELECT count(*) FROM messages WHERE folder_id = ? AND"
                                " (flags & 1) = 0"
                              : "SELECT count(*) FROM messages WHERE folder_id = ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, folderId);
    sqlite3_step(stmt);
    LONG n = static_cast<LONG>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
  };
  // All three folders are checked after every step, because a move has to change two of them and
  // leave the third alone.
  auto check = [&](const char* step) {
    for (IMAPIFolder* folder : {inbox.p, sent.p, work.p}) {
      EXPECT_EQ(ReadLong(folder, PR_CONTENT_COUNT), counted(folder, false)) << step;
      EXPECT_EQ(ReadLong(folder, PR_CONTENT_UNREAD), counted(folder, true)) << step;
    }
  };
  std::vector<Bytes> ids;
  // The last argument sets the flags: m1, m3 and m5 start out read, m0, m2 and m4 unread, so the
  // inbox begins with 6 messages and 3 unread.
  for (int i = 0; i < 6; ++i)
    ids.push_back(AddMessage(inbox, L"a", L"m" + std::to_wstring(i), L"IPM.SMStext", i, i % 2));
  check("delivered");
  EXPECT_GT(counted(inbox, true), 0);
  {
    IUnknown* unk = nullptr;
    ULONG type = 0;
    ASSERT_EQ(m_session->OpenEntry(ids[0].cb(), ids[0].id(), nullptr, MAPI_MODIFY, &type, &unk),
              S_OK);
    Ref<IMessage> message(static_cast<IMessage*>(unk));
    // m0 was unread, so the unread count falls from 3 to 2.
    EXPECT_EQ(SetLong(message, PR_MESSAGE_FLAGS, MSGFLAG_READ), S_OK);
    check("read");
    // The message is already read, so adding the attachment flag must not lower the count again.
    // Clearing all flags then raises it by one, back to 3; a second drop here would leave it at 2
    // and fail the check below.
    EXPECT_EQ(SetLong(message, PR_MESSAGE_FLAGS, MSGFLAG_READ | MSGFLAG_HASATTACH), S_OK);
    EXPECT_EQ(SetLong(message, PR_MESSAGE_FLAGS, 0), S_OK);
    check("unread again");
  }
  // One read and one unread message: the total moves by two but the unread count by one, so the
  // two cannot be mixed up.
  SBinary moved[2] = {{ids[1].cb(), ids[1].data.data()}, {ids[2].cb(), ids[2].data.data()}};
  ENTRYLIST list = {2, moved};
  ASSERT_EQ(inbox->CopyMessages(&list, nullptr, work, 0, nullptr, MESSAGE_MOVE), S_OK);
  check("moved");
  // The identifiers still name the messages after the move, so the same list now serves with work
  // as the source. Without MESSAGE_MOVE, work keeps its two and sent gains two.
  ASSERT_EQ(work->CopyMessages(&list, nullptr, sent, 0, nullptr, 0), S_OK);
  check("copied");
  SBinary gone = {ids[3].cb(), ids[3].data.data()};
  ENTRYLIST one = {1, &gone};
  // m3 was read, so only the total of the inbox falls, from 4 to 3, and the unread count stays at
  // 2.
  ASSERT_EQ(inbox->DeleteMessages(&one, 0, nullptr, 0), S_OK);
  check("deleted");
  ASSERT_EQ(sent->EmptyFolder(0, nullptr, 0), S_OK);
  check("emptied");
  Bytes workId = ReadBin(work, PR_ENTRYID);
  // The folder still holds two messages, hence DEL_MESSAGES. After this it can no longer be asked,
  // so the last loop goes over the two remaining folders instead of calling check.
  EXPECT_EQ(inbox->DeleteFolder(workId.cb(), workId.id(), 0, nullptr, DEL_MESSAGES | DEL_FOLDERS),
            S_OK);
  for (IMAPIFolder* folder : {inbox.p, sent.p}) {
    EXPECT_EQ(ReadLong(folder, PR_CONTENT_COUNT), counted(folder, false));
    EXPECT_EQ(ReadLong(folder, PR_CONTENT_UNREAD), counted(folder, true));
  }
}

TEST_F(StoreTest, NewMessageIsStoredByItsFirstWriteAndNotBeforeIt) {
  Ref<IMAPIFolder> inbox(Inbox());
  {
    // Until something is written the message has no row and therefore no identifier. The scope
    // releases it before the count is read, so the release itself must not store it either.
    Ref<IMessage> abandoned;
    ASSERT_EQ(inbox->CreateMessage(nullptr, 0, &abandoned), S_OK);
    EXPECT_TRUE(ReadBin(abandoned, PR_ENTRYID).data.empty());
  }
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 0);
  {
    Ref<IMessage> saved;
    ASSERT_EQ(inbox->CreateMessage(nullptr, 0, &saved), S_OK);
    // This one property write is enough to store the message; SaveChanges is not called.
    ASSERT_EQ(SetText(saved, PR_SUBJECT_W, L"kept"), S_OK);
  }
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 1);
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_UNREAD), 1);
}

TEST_F(StoreTest, ContentsTableSortsOnOneColumnWithStableTies) {
  Ref<IMAPIFolder> inbox(Inbox());
  // sender, subject, class, delivery
  AddMessage(inbox, L"bob", L"s1", L"IPM.Note", 300);
  AddMessage(inbox, L"Alice", L"s2", L"IPM.SMStext", 100);
  AddMessage(inbox, L"carol", L"s3", L"IPM.Note", 200);
  AddMessage(inbox, L"Bob", L"s4", L"IPM.MMS", 100);
  Ref<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  // Time, sender and class are not among these columns, so the cases below also show that a table
  // can be sorted on a property it does not hand out.
  SizedSPropTagArray(3, cols) = {3, {PR_MESSAGE_FLAGS, PR_ENTRYID, PR_SUBJECT_W}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 4u);
  typedef std::vector<std::wstring> Order;
  // The ties are s2 and s4 at time 100, bob and Bob, which differ only in case, and s1 and s3 of
  // one class. Tied messages keep the order they were made in, in both directions: by descending
  // time the list ends with s2, s4 and not with s4, s2.
  struct {
    ULONG tag;
    ULONG order;
    Order expected;
  } cases[] = {
      {PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND, Order{L"s1", L"s3", L"s2", L"s4"}},
      {PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_ASCEND, Order{L"s2", L"s4", L"s3", L"s1"}},
      {PR_SENDER_NAME_W, TABLE_SORT_ASCEND, Order{L"s2", L"s1", L"s4", L"s3"}},
      {PR_SENDER_NAME_W, TABLE_SORT_DESCEND, Order{L"s3", L"s1", L"s4", L"s2"}},
      {PR_MESSAGE_CLASS_W, TABLE_SORT_ASCEND, Order{L"s4", L"s1", L"s3", L"s2"}},
      {PR_MESSAGE_CLASS_W, TABLE_SORT_DESCEND, Order{L"s2", L"s1", L"s3", L"s4"}},
      {PR_SUBJECT_W, TABLE_SORT_DESCEND, Order{L"s4", L"s3", L"s2", L"s1"}},
  };
  for (const auto& c : cases) {
    // One table serves every case, so each new sort must discard the order before it and start
    // again from the first row.
    ASSERT_EQ(Sort(table, c.tag, c.order), S_OK);
    EXPECT_EQ(SubjectsInOrder(table), c.expected) << std::hex << c.tag << " " << c.order;
  }
}

TEST_F(StoreTest, ContentsTableKeepsItsReadPositionAndSnapshot) {
  Ref<IMAPIFolder> inbox(Inbox());
  // The times fall from 10 to 8, so descending order is m0, m1, m2.
  for (int i = 0; i < 3; ++i)
    AddMessage(inbox, L"x", L"m" + std::to_wstring(i), L"IPM.SMStext", 10 - i);
  Ref<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
  SizedSPropTagArray(1, cols) = {1, {PR_SUBJECT_W}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  ASSERT_EQ(Sort(table, PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND), S_OK);
  LPSRowSet rows = nullptr;
  // This first read fixes the rows of the table and leaves the position on m1.
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszW, L"m0");
  FreeProws(rows);
  AddMessage(inbox, L"x", L"late", L"IPM.SMStext", 1);  // not in the table read so far
  // Reading goes on from m1 and ends at m2. The late message would sort last, so it would appear
  // here if the rows were fetched afresh.
  EXPECT_EQ(SubjectsInOrder(table), (std::vector<std::wstring>{L"m1", L"m2"}));
  ASSERT_EQ(Sort(table, PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND), S_OK);
  EXPECT_EQ(SubjectsInOrder(table), (std::vector<std::wstring>{L"m0", L"m1", L"m2", L"late"}));
  // A table opened now has no earlier rows to keep to, so it sees all four messages even without a
  // sort.
  Ref<IMAPITable> fresh;
  ASSERT_EQ(inbox->GetContentsTable(0, &fresh), S_OK);
  fresh->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  EXPECT_EQ(SubjectsInOrder(fresh).size(), 4u);
}

TEST_F(StoreTest, FoldersAreCreatedRenamedMovedAndDeletedByName) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> root(OpenFolderOf(store, PR_IPM_SUBTREE_ENTRYID));
  Ref<IMAPIFolder> inbox(Inbox());
  // Would end a string literal and run a statement of its own if names were pasted into the SQL
  // text, so it has to be passed as a value and come back unchanged.
  std::wstring tricky = L"'); DROP TABLE messages; --";
  Ref<IMAPIFolder> child;
  ASSERT_EQ(inbox->CreateFolder(FOLDER_GENERIC, const_cast<wchar_t*>(tricky.c_str()), nullptr,
                                nullptr, MAPI_UNICODE | OPEN_IF_EXISTS, &child),
            S_OK);
  Bytes childId = ReadBin(child, PR_ENTRYID);
  Ref<IMAPIFolder> same;
  // With OPEN_IF_EXISTS a taken name opens the folder that has it, shown by the equal identifiers;
  // without the flag the same call is a collision.
  ASSERT_EQ(inbox->CreateFolder(FOLDER_GENERIC, const_cast<wchar_t*>(tricky.c_str()), nullptr,
                                nullptr, MAPI_UNICODE | OPEN_IF_EXISTS, &same),
            S_OK);
  EXPECT_EQ(ReadBin(same, PR_ENTRYID), childId);
  Ref<IMAPIFolder> clash;
  EXPECT_EQ(inbox->CreateFolder(FOLDER_GENERIC, const_cast<wchar_t*>(tricky.c_str()), nullptr,
                                nullptr, MAPI_UNICODE, &clash),
            MAPI_E_COLLISION);
  EXPECT_EQ(ChildNames(inbox), std::vector<std::wstring>{tricky});
  EXPECT_EQ(ReadLong(child, PR_FOLDER_TYPE), static_cast<LONG>(FOLDER_GENERIC));
  AddMessage(inbox, L"a", L"still here");
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 1);

  EXPECT_EQ(SetText(child, PR_DISPLAY_NAME_W, L"Renamed"), S_OK);
  EXPECT_EQ(ReadText(child, PR_DISPLAY_NAME_W), L"Renamed");
  // The standard folders can be neither renamed nor deleted; other code finds them by role and
  // would lose them.
  EXPECT_EQ(SetText(inbox, PR_DISPLAY_NAME_W, L"Mine"), MAPI_E_NO_ACCESS);
  Bytes inboxId = ReadBin(inbox, PR_ENTRYID);
  EXPECT_EQ(root->DeleteFolder(inboxId.cb(), inboxId.id(), 0, nullptr, DEL_FOLDERS | DEL_MESSAGES),
            MAPI_E_NO_ACCESS);

  // Deleting from the folder dialog: moved to Deleted Items, then the delete finds nothing.
  Ref<IMAPIFolder> deleted(OpenFolderOf(store, PR_IPM_WASTEBASKET_ENTRYID));
  EXPECT_EQ(inbox->CopyFolder(childId.cb(), childId.id(), nullptr, deleted, nullptr, 0, nullptr,
                              FOLDER_MOVE),
            S_OK);
  // DeleteFolder looks only among the children of the folder it is called on. The child now lies
  // under Deleted Items, so it is not found here and survives.
  EXPECT_EQ(inbox->DeleteFolder(childId.cb(), childId.id(), 0, nullptr, DEL_FOLDERS | DEL_MESSAGES),
            MAPI_E_NOT_FOUND);
  EXPECT_TRUE(ChildNames(inbox).empty());
  EXPECT_EQ(ChildNames(deleted), std::vector<std::wstring>{L"Renamed"});
  // The object opened before the move still stands for the same folder and reports its new parent.
  EXPECT_EQ(ReadBin(child, PR_PARENT_ENTRYID), ReadBin(deleted, PR_ENTRYID));
  // A folder moved into itself would be cut off from the root along with all it holds.
  EXPECT_EQ(deleted->CopyFolder(childId.cb(), childId.id(), nullptr, child, nullptr, 0, nullptr,
                                FOLDER_MOVE),
            MAPI_E_FOLDER_CYCLE);

  // A second folder of that name, deleted the same way, keeps its messages under a free name.
  Ref<IMAPIFolder> again;
  ASSERT_EQ(inbox->CreateFolder(FOLDER_GENERIC, const_cast<wchar_t*>(L"Renamed"), nullptr, nullptr,
                                MAPI_UNICODE | OPEN_IF_EXISTS, &again),
            S_OK);
  AddMessage(again, L"b", L"kept");
  Bytes againId = ReadBin(again, PR_ENTRYID);
  EXPECT_EQ(inbox->CopyFolder(againId.cb(), againId.id(), nullptr, deleted, nullptr, 0, nullptr,
                              FOLDER_MOVE),
            S_OK);
  EXPECT_EQ(inbox->DeleteFolder(againId.cb(), againId.id(), 0, nullptr, DEL_FOLDERS | DEL_MESSAGES),
            MAPI_E_NOT_FOUND);
  // The name was taken, so the second folder got a number. Only a move into Deleted Items renames
  // like this, since deleting should not fail over a name.
  EXPECT_EQ(ChildNames(deleted), (std::vector<std::wstring>{L"Renamed", L"Renamed (2)"}));
  EXPECT_EQ(ReadLong(again, PR_CONTENT_COUNT), 1);
  // Elsewhere a taken name is still refused.
  Ref<IMAPIFolder> third;
  ASSERT_EQ(inbox->CreateFolder(FOLDER_GENERIC, const_cast<wchar_t*>(L"Renamed"), nullptr, nullptr,
                                MAPI_UNICODE | OPEN_IF_EXISTS, &third),
            S_OK);
  // The first folder is still called Renamed, and the inbox has just got a new one of that name,
  // so moving it back must fail and change nothing.
  EXPECT_EQ(deleted->CopyFolder(childId.cb(), childId.id(), nullptr, inbox, nullptr, 0, nullptr,
                                FOLDER_MOVE),
            MAPI_E_COLLISION);

  // Emptying removes the subfolders too, including the one that still holds a message.
  EXPECT_EQ(deleted->EmptyFolder(0, nullptr, 0), S_OK);
  EXPECT_TRUE(ChildNames(deleted).empty());
  // The tricky name did nothing to the database.
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 1);
}

TEST_F(StoreTest, MessagesAreMovedCopiedAndDeletedByEntryList) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> inbox(Inbox());
  Ref<IMAPIFolder> sent(OpenFolderOf(store, PR_IPM_SENTMAIL_ENTRYID));
  Bytes a = AddMessage(inbox, L"a", L"one");
  Bytes b = AddMessage(inbox, L"b", L"two", L"IPM.SMStext", 0, MSGFLAG_READ);
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_UNREAD), 1);
  // The entry only points at the bytes of a, so a has to outlive the list.
  SBinary one[1] = {{a.cb(), a.data.data()}};
  ENTRYLIST list = {1, one};
  EXPECT_EQ(inbox->CopyMessages(&list, nullptr, sent, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 1);
  EXPECT_EQ(ReadLong(sent, PR_CONTENT_COUNT), 1);
  // The moved message is no longer in the inbox: a second move is a partial completion.
  EXPECT_EQ(inbox->CopyMessages(&list, nullptr, sent, 0, nullptr, MESSAGE_MOVE),
            MAPI_W_PARTIAL_COMPLETION);
  SBinary two[1] = {{b.cb(), b.data.data()}};
  ENTRYLIST second = {1, two};
  // Flags of 0 make a copy: the inbox keeps its message and the sent folder goes from one to two.
  EXPECT_EQ(inbox->CopyMessages(&second, nullptr, sent, 0, nullptr, 0), S_OK);
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 1);
  EXPECT_EQ(ReadLong(sent, PR_CONTENT_COUNT), 2);
  // Deletes the original only; the copy has an identifier of its own and stays until the sent
  // folder is emptied.
  EXPECT_EQ(inbox->DeleteMessages(&second, 0, nullptr, 0), S_OK);
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 0);
  EXPECT_EQ(sent->EmptyFolder(0, nullptr, 0), S_OK);
  EXPECT_EQ(ReadLong(sent, PR_CONTENT_COUNT), 0);
}

TEST(MapiMemoryTest, MoreBlocksAreFreedWithTheirOwner) {
  LPVOID owner = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(32, &owner), S_OK);
  for (int i = 0; i < 5; ++i) {
    LPVOID more = nullptr;
    ASSERT_EQ(MAPIAllocateMore(100, owner, &more), S_OK);
    // Writes every byte of the block, so one handed out too small would run into its neighbours.
    std::memset(more, 0xAB, 100);
    LPVOID nested = nullptr;
    ASSERT_EQ(MAPIAllocateMore(10, more, &nested), S_OK);  // linked to the same owner
  }
  // One call gives back the owner and the ten blocks linked to it; those must not be freed one by
  // one.
  EXPECT_EQ(MAPIFreeBuffer(owner), 0u);
  // Null is accepted here and by MAPIFreeBuffer, so clean-up code can free a pointer that was
  // never filled.
  FreeProws(nullptr);
  EXPECT_EQ(MAPIFreeBuffer(nullptr), 0u);
}

class StoreFileTest : public TempStoreTest {};

TEST_F(StoreFileTest, MissingDatabaseAndFoldersAreCreatedWithoutInitialize) {
  std::string deep = m_dir + "/a/b/store.db";
  // The path has to be set before the logon, which is what opens the file and makes the two
  // missing directories.
  PlatformSetStorePath(deep.c_str());
  Ref<IMAPISession> session;
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), S_OK);
  struct stat st;
  EXPECT_EQ(stat(deep.c_str(), &st), 0);
  Ref<IMsgStore> store(OpenStoreNamed(session, L"ActiveSync"));
  EXPECT_TRUE(store.p);
  // Initializing after the logon is allowed too, while the session is still open, and is paired
  // with its own MAPIUninitialize.
  EXPECT_EQ(MAPIInitialize(nullptr), S_OK);
  MAPIUninitialize();
}

TEST_F(StoreFileTest, ForeignFileIsRefusedAndLeftUntouched) {
  {
    std::ofstream out(m_path, std::ios::binary);
    out << "hello, not a database";
  }
  std::vector<std::wstring> lines;
  // The sink writes to a local vector by reference, so it is taken off again below, before the
  // vector goes out of scope.
  PlatformSetDebugSink([&lines](const std::wstring& line) { lines.push_back(line); });
  Ref<IMAPISession> session;
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_LOGON_FAILED);
  EXPECT_NE(std::string(PlatformGetLastStoreError()).find("not a Morvane message store"),
            std::string::npos);
  // Every window of a program logs on; the reason is told on the debug output once.
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_LOGON_FAILED);
  PlatformSetDebugSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"not a Morvane message store: "), std::wstring::npos);
  // Widens the path character by character, which is right as long as the path is plain ASCII.
  EXPECT_NE(lines[0].find(std::wstring(m_path.begin(), m_path.end())), std::wstring::npos);
  // The file is read back to show that the refused logons neither replaced it nor turned it into a
  // database.
  std::ifstream in(m_path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "hello, not a database");

  // Another program's SQLite database is refused as well.
  std::string other = m_dir + "/other.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  // A valid SQLite file with a table of its own, so the check cannot stop at whether SQLite is
  // able to open it.
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  PlatformSetStorePath(other.c_str());
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_LOGON_FAILED);
}

// Lists only indexes made by a CREATE INDEX statement; those SQLite adds itself for keys have no
// SQL text. Sorting by name makes two lists comparable. If a read fails, version keeps the value
// the caller gave it.
std::vector<std::string> IndexNames(const std::string& path, int64_t* version) {
  sqlite3* db = nullptr;
  std::vector<std::string> names;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return names;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
                     " ORDER BY name",
                     -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
  if (sqlite3_step(stmt) == SQLITE_ROW) *version = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return names;
}

// A store of the first schema (the folder indexes of the sort keys came with the second, the
// folders' counts with the third, the mail servers' table with the fourth, the IMAP
// places with the fifth, the UIDs of deleted messages with the sixth, the names of
// deleted mailboxes with the eighth) opens with all its
// messages, its counts right.
TEST_F(StoreFileTest, StoreOfTheFirstSchemaIsUpgradedAndKeepsItsMessages) {
  std::vector<Bytes> ids;
  {
    // The scope ends the session before another connection alters the file.
    Ref<IMAPISession> session;
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), S_OK);
    Ref<IMsgStore> store(OpenStoreNamed(session, L"SMS"));
    Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
    for (int i = 0; i < 30; ++i)
      ids.push_back(AddMessage(inbox, L"s" + std::to_wstring(i % 4), L"m" + std::to_wstring(i),
                               L"IPM.SMStext", 1000 + i % 7));
  }
  int64_t version = 0;
  std::vector<std::string> current = IndexNames(m_path, &version);
  EXPECT_EQ(version, 8);
  // The file as the first schema left it: without the second's indexes, at version 1.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    // The triggers that keep the counts are dropped before the columns, because SQLite refuses to
    // drop a column that a trigger still uses.
    ASSERT_EQ(
        sqlite3_exec(
            db,
            "DROP INDEX messages_folder_class; DROP INDEX messages_folder_sender;"
            " DROP INDEX messages_folder_time; DROP INDEX messages_folder_subject;"
            " DROP TRIGGER messages_counted_in;"
            " DROP TRIGGER messages_counted_out; DROP TRIGGER messages_counted_again;"
            " ALTER TABLE folders DROP COLUMN message_count;"
            " ALTER TABLE folders DROP COLUMN unread_count;"
            " DROP TRIGGER mail_servers_go_with_store; DROP TABLE mail_servers;"
            " DROP TRIGGER imap_messages_go_with_message;"
            " DROP TRIGGER imap_folders_go_with_folder; DROP TABLE imap_messages;"
            " DROP TABLE imap_folders; DROP TABLE imap_removed; DROP TABLE imap_removed_mailboxes;"
            " PRAGMA user_version = 1;",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  // Four of the six were dropped by name; the other two went with their tables.
  EXPECT_EQ(IndexNames(m_path, &version).size(), current.size() - 6);
  EXPECT_EQ(version, 1);

  Ref<IMAPISession> session;
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), S_OK);
  // The logon alone does the upgrade, and the result must have the same indexes and version as a
  // new file.
  EXPECT_EQ(IndexNames(m_path, &version), current);
  EXPECT_EQ(version, 8);
  Ref<IMsgStore> store(OpenStoreNamed(session, L"SMS"));
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  Ref<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
  SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
  SizedSSortOrderSet(1, sort) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
  ASSERT_EQ(table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(100, 0, &rows), S_OK);
  std::vector<Bytes> found;
  for (ULONG r = 0; r < rows->cRows; ++r)
    found.push_back(BytesOf(rows->aRow[r].lpProps[0].Value.bin));
  FreeProws(rows);
  ASSERT_EQ(found.size(), ids.size());
  // Looks for each message without regard to its place, since the delivery times take only seven
  // values and many rows tie.
  for (const Bytes& id : ids) EXPECT_NE(std::find(found.begin(), found.end(), id), found.end());
  // The count columns were dropped above, so these numbers have to be worked out again from the
  // messages. All 30 are unread because none was given flags.
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_COUNT), 30);
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_UNREAD), 30);
}

TEST_F(StoreFileTest, ReadOnlyStoreIsReportedClearly) {
  {
    // Creates a valid store and closes it again, so that the permission set next is the only thing
    // wrong with the file.
    Ref<IMAPISession> session;
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), S_OK);
  }
  ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
  Ref<IMAPISession> session;
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_LOGON_FAILED);
  // The logon returns the same code as for a foreign file, so only this text tells the user which
  // of the two it was.
  EXPECT_NE(std::string(PlatformGetLastStoreError()).find("read-only"), std::string::npos);
}
}  // namespace
