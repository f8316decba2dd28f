// Notifications: the records each change produces, event masks, store and session
// registrations, and a change made by another process reaching this one.
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/support/mapi_test_util.h"

namespace {
// Each test registers a sink with Advise, makes changes through the MAPI interfaces or from
// another process, waits in WaitFor for the expected number of records, and compares them with
// identifiers read from the objects themselves. The fixture logs on afresh for each test and holds
// the session, the SMS store and two of its folders. The order counts: Advise comes before the
// change to be heard, WaitFor before Events is read, and the registration is cancelled before the
// sink, a local of the test, goes out of scope.
const ULONG kStoreMask = 0xC00003FF;
// The session test expects created, modified and deleted records under this mask, so those three
// bits have to stay in it.
const ULONG kSessionMask = 0x7C;

class NotifyTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests use the session,
    // store and folders without checking them again.
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0x62, &m_session.p), S_OK);
    m_store.p = OpenStoreNamed(m_session, L"SMS");
    ASSERT_TRUE(m_store.p);
    m_inbox.p = OpenFolderOf(m_store, PR_CE_IPM_INBOX_ENTRYID);
    m_sent.p = OpenFolderOf(m_store, PR_IPM_SENTMAIL_ENTRYID);
    ASSERT_TRUE(m_inbox.p && m_sent.p);
  }
  // Releases in the reverse order of SetUp: folders before their store, the store before its
  // session, and all of them before the base fixture is torn down.
  void TearDown() override {
    m_sent.Reset();
    m_inbox.Reset();
    m_store.Reset();
    m_session.Reset();
    TempStoreTest::TearDown();
  }
  Ref<IMAPISession> m_session;
  Ref<IMsgStore> m_store;
  Ref<IMAPIFolder> m_inbox, m_sent;
};

// Compares one record field by field. The old identifiers default to empty, so a call that leaves
// them out asserts that the record carries none; the moves and copies pass a source. EXPECT is
// used so that one wrong field does not hide the others.
void ExpectEvent(const SeenEvent& e, ULONG event, ULONG type, const Bytes& obj, const Bytes& parent,
                 const Bytes& oldObj = Bytes(), const Bytes& oldParent = Bytes()) {
  EXPECT_EQ(e.event, event);
  EXPECT_EQ(e.objType, type);
  EXPECT_TRUE(e.obj == obj);
  EXPECT_TRUE(e.parent == parent);
  EXPECT_TRUE(e.oldObj == oldObj);
  EXPECT_TRUE(e.oldParent == oldParent);
}

TEST_F(NotifyTest, EveryChangeToMessagesAndFoldersIsAnnouncedInOrder) {
  RecordingSink sink;
  ULONG connection = 0;
  // No entry identifier is given, so the registration covers the whole store; that is why one sink
  // hears changes in both folders.
  ASSERT_EQ(m_store->Advise(0, nullptr, kStoreMask, &sink, &connection), S_OK);
  EXPECT_NE(connection, 0u);
  Bytes inbox = ReadBin(m_inbox, PR_ENTRYID), sent = ReadBin(m_sent, PR_ENTRYID);

  Bytes message = AddMessage(m_inbox, L"Ann", L"hello");  // created
  Ref<IUnknown> opened;
  ULONG type = 0;
  ASSERT_EQ(
      m_session->OpenEntry(message.cb(), message.id(), nullptr, MAPI_BEST_ACCESS, &type, &opened),
      S_OK);
  // Setting the flag is what produces the modified record, events[1]; no SaveChanges is needed.
  ASSERT_EQ(SetLong(static_cast<IMessage*>(opened.p), PR_MESSAGE_FLAGS, MSGFLAG_READ), S_OK);
  // The one-entry list serves the move, the copy and the delete alike. That works because a moved
  // message keeps its identifier, as events[2] confirms, and because message, whose bytes the
  // entry points to, stays alive.
  SBinary entry[1] = {{message.cb(), message.data.data()}};
  ENTRYLIST list = {1, entry};
  ASSERT_EQ(m_inbox->CopyMessages(&list, nullptr, m_sent, 0, nullptr, MESSAGE_MOVE), S_OK);
  ASSERT_EQ(m_sent->CopyMessages(&list, nullptr, m_inbox, 0, nullptr, 0), S_OK);
  // The copy went to the inbox and left the original in Sent Items, so this delete hits the
  // original.
  ASSERT_EQ(m_sent->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  Ref<IMAPIFolder> folder;
  ASSERT_EQ(m_inbox->CreateFolder(FOLDER_GENERIC, const_cast<wchar_t*>(L"Work"), nullptr, nullptr,
                                  MAPI_UNICODE | OPEN_IF_EXISTS, &folder),
            S_OK);
  Bytes work = ReadBin(folder, PR_ENTRYID);
  ASSERT_EQ(SetText(folder, PR_DISPLAY_NAME_W, L"Office"), S_OK);
  // The folder keeps its identifier through the move too, so the same bytes delete it from Sent
  // Items below.
  ASSERT_EQ(
      m_inbox->CopyFolder(work.cb(), work.id(), nullptr, m_sent, nullptr, 0, nullptr, FOLDER_MOVE),
      S_OK);
  ASSERT_EQ(m_sent->DeleteFolder(work.cb(), work.id(), 0, nullptr, DEL_FOLDERS | DEL_MESSAGES),
            S_OK);

  // Nine changes make nine records: five for the message (create, flag, move, copy, delete) and
  // four for the folder (create, rename, move, delete).
  ASSERT_TRUE(sink.WaitFor(9));
  std::vector<SeenEvent> events = sink.Events();
  ASSERT_EQ(events.size(), 9u);
  ExpectEvent(events[0], fnevObjectCreated, MAPI_MESSAGE, message, inbox);
  ExpectEvent(events[1], fnevObjectModified, MAPI_MESSAGE, message, inbox);
  ExpectEvent(events[2], fnevObjectMoved, MAPI_MESSAGE, message, sent, message, inbox);
  EXPECT_EQ(events[3].event, fnevObjectCopied);
  EXPECT_FALSE(events[3].obj == message);  // the copy is a new message
  // The identifier of the copy cannot be known beforehand, so the record's own is passed in; the
  // call still checks the new parent and the source.
  ExpectEvent(events[3], fnevObjectCopied, MAPI_MESSAGE, events[3].obj, inbox, message, sent);
  ExpectEvent(events[4], fnevObjectDeleted, MAPI_MESSAGE, message, sent);
  ExpectEvent(events[5], fnevObjectCreated, MAPI_FOLDER, work, inbox);
  ExpectEvent(events[6], fnevObjectModified, MAPI_FOLDER, work, inbox);
  ExpectEvent(events[7], fnevObjectMoved, MAPI_FOLDER, work, sent, work, inbox);
  ExpectEvent(events[8], fnevObjectDeleted, MAPI_FOLDER, work, sent);

  EXPECT_EQ(m_store->Unadvise(connection), S_OK);
  // The number is spent after the first Unadvise, so a second one must find nothing.
  EXPECT_EQ(m_store->Unadvise(connection), MAPI_E_NOT_FOUND);
}

TEST_F(NotifyTest, MasksAndStoresChooseWhatASinkHears) {
  RecordingSink deletes, other, all;
  ULONG c1 = 0, c2 = 0, c3 = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectDeleted, &deletes, &c1), S_OK);
  Ref<IMsgStore> sync(OpenStoreNamed(m_session, L"ActiveSync"));
  ASSERT_EQ(sync->Advise(0, nullptr, kStoreMask, &other, &c2), S_OK);
  // Registered after the sink of the other store, so that a stray record for that one should have
  // come by the time this sink has both of its own.
  ASSERT_EQ(m_store->Advise(0, nullptr, kStoreMask, &all, &c3), S_OK);
  Bytes message = AddMessage(m_inbox, L"Ann", L"bye");
  SBinary entry[1] = {{message.cb(), message.data.data()}};
  ENTRYLIST list = {1, entry};
  ASSERT_EQ(m_inbox->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  ASSERT_TRUE(all.WaitFor(2));
  ASSERT_TRUE(deletes.WaitFor(1));
  EXPECT_EQ(deletes.Events().size(), 1u);
  EXPECT_EQ(deletes.Events()[0].event, fnevObjectDeleted);
  EXPECT_TRUE(other.Events().empty());
  for (ULONG c : {c1, c3}) EXPECT_EQ(m_store->Unadvise(c), S_OK);
  EXPECT_EQ(sync->Unadvise(c2), S_OK);
  // The service dropped its references to the sinks.
  EXPECT_EQ(deletes.RefCount(), 1u);
  EXPECT_EQ(all.RefCount(), 1u);
}

TEST_F(NotifyTest, NewStoreIsAnnouncedCreatedThenModifiedToSessionSinks) {
  RecordingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(m_session->Advise(0, nullptr, kSessionMask, &sink, &connection), S_OK);
  // The mask does include the created bit, as events[0] shows, so it is not the mask that keeps
  // this message out: a session registration hears of stores, not messages.
  AddMessage(m_inbox, L"Ann", L"not a store event");
  Ref<IMsgStore> created;
  ASSERT_EQ(m_session->CreateMsgStore(L"Home", L"Me <me@example.com>", &created), S_OK);
  Bytes id = ReadBin(created, PR_ENTRYID);
  ASSERT_EQ(m_session->DeleteMsgStore(id.cb(), id.id()), S_OK);
  ASSERT_TRUE(sink.WaitFor(3));
  std::vector<SeenEvent> events = sink.Events();
  ASSERT_EQ(events.size(), 3u);
  ExpectEvent(events[0], fnevObjectCreated, MAPI_STORE, id, Bytes());
  ExpectEvent(events[1], fnevObjectModified, MAPI_STORE, id, Bytes());
  ExpectEvent(events[2], fnevObjectDeleted, MAPI_STORE, id, Bytes());
  EXPECT_EQ(m_session->Unadvise(connection), S_OK);
}

TEST_F(NotifyTest, ChangeByAnotherProcessReachesTheSink) {
  const char* binDir = std::getenv("MORVANE_BIN_DIR");
  ASSERT_NE(binDir, nullptr) << "MORVANE_BIN_DIR names the folder of morvane-store";
  RecordingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, kStoreMask, &sink, &connection), S_OK);
  std::string cmd = std::string("'") + binDir + "/morvane-store' --store '" + m_path +
                    "' deliver-sms --from +15550142 --text 'from afar'";
  // std::system returns once the command has ended, so with status 0 the delivery is done and only
  // its notification is still awaited.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(sink.WaitFor(1, 20000));
  SeenEvent e = sink.Events()[0];
  EXPECT_EQ(e.event, fnevObjectCreated);
  EXPECT_EQ(e.objType, MAPI_MESSAGE);
  EXPECT_TRUE(e.parent == ReadBin(m_inbox, PR_ENTRYID));
  Ref<IUnknown> message;
  ULONG type = 0;
  // The identifier is known from the record alone, so opening it shows that it is valid in this
  // process as well.
  ASSERT_EQ(m_session->OpenEntry(e.obj.cb(), e.obj.id(), nullptr, 0, &type, &message), S_OK);
  EXPECT_EQ(ReadText(static_cast<IMessage*>(message.p), PR_SUBJECT_W), L"from afar");
  EXPECT_EQ(m_store->Unadvise(connection), S_OK);
}
}  // namespace

namespace {
// A load thread reads the folder while the window thread files messages through the same
// session, as the inbox does; every message and every notification arrives.
TEST_F(NotifyTest, ReadingAndWritingFromTwoThreadsShareOneSession) {
  RecordingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectCreated, &sink, &connection), S_OK);
  const int kMessages = 150;
  std::atomic<bool> writing{true};
  std::thread reader([&] {
    SizedSPropTagArray(2, cols) = {2, {PR_MESSAGE_FLAGS, PR_ENTRYID}};
    // Each pass takes a new table, so the reads overlap the writes for as long as the writer runs.
    while (writing) {
      Ref<IMAPITable> table;
      // A failed ASSERT in the lambda returns from the lambda alone: the reader ends, the writer
      // goes on, and the join still works.
      ASSERT_EQ(m_inbox->GetContentsTable(MAPI_UNICODE, &table), S_OK);
      table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
      SizedSSortOrderSet(1, sort) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
      table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0);
      for (;;) {
        LPSRowSet rows = nullptr;
        ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
        bool one = rows->cRows == 1;
        if (one) {
          // Index 1 follows the column order set above. The bytes belong to the row set, so the
          // message has to be opened before FreeProws.
          SBinary id = rows->aRow[0].lpProps[1].Value.bin;
          Ref<IUnknown> message;
          ULONG type = 0;
          m_session->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr,
                               MAPI_BEST_ACCESS, &type, &message);
          if (message.p) ReadText(static_cast<IMessage*>(message.p), PR_SUBJECT_W);
        }
        FreeProws(rows);
        if (!one) break;
      }
    }
  });
  for (int i = 0; i < kMessages; ++i) AddMessage(m_inbox, L"Writer", L"m" + std::to_wstring(i));
  writing = false;
  reader.join();
  EXPECT_EQ(ReadLong(m_inbox, PR_CONTENT_COUNT), kMessages);
  ASSERT_TRUE(sink.WaitFor(kMessages));
  EXPECT_EQ(sink.Events().size(), static_cast<size_t>(kMessages));
  EXPECT_EQ(m_store->Unadvise(connection), S_OK);
}
}  // namespace

namespace {
TEST_F(NotifyTest, MoveBetweenStoresIsAnnouncedToBoth) {
  Ref<IMsgStore> sync(OpenStoreNamed(m_session, L"ActiveSync"));
  Ref<IMAPIFolder> syncInbox(OpenFolderOf(sync, PR_CE_IPM_INBOX_ENTRYID));
  Bytes message = AddMessage(m_inbox, L"Ann", L"travelling");
  RecordingSink from, to;
  ULONG c1 = 0, c2 = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectMoved, &from, &c1), S_OK);
  ASSERT_EQ(sync->Advise(0, nullptr, fnevObjectMoved, &to, &c2), S_OK);
  SBinary entry[1] = {{message.cb(), message.data.data()}};
  ENTRYLIST list = {1, entry};
  ASSERT_EQ(m_inbox->CopyMessages(&list, nullptr, syncInbox, 0, nullptr, MESSAGE_MOVE), S_OK);
  ASSERT_TRUE(from.WaitFor(1));
  ASSERT_TRUE(to.WaitFor(1));
  // The message keeps its identifier even across stores; only the parent changes, from the SMS
  // inbox to the ActiveSync inbox.
  ExpectEvent(from.Events()[0], fnevObjectMoved, MAPI_MESSAGE, message,
              ReadBin(syncInbox, PR_ENTRYID), message, ReadBin(m_inbox, PR_ENTRYID));
  EXPECT_EQ(to.Events().size(), 1u);
  EXPECT_EQ(m_store->Unadvise(c1), S_OK);
  EXPECT_EQ(sync->Unadvise(c2), S_OK);
}
}  // namespace

namespace {
// A sink that cancels its own registration from inside its call.
class SelfCancellingSink : public RecordingSink {
 public:
  // Borrowed from the fixture, which outlives the sink, so no reference is taken.
  IMsgStore* pStore = nullptr;
  ULONG ulConnection = 0;
  // Starts as a failure, so S_OK later proves that the call inside OnNotify was made.
  HRESULT hrUnadvise = E_FAIL;
  ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) override {
    // Zero means there is nothing to cancel. Clearing the number afterwards keeps a further call
    // from cancelling twice.
    if (ulConnection) hrUnadvise = pStore->Unadvise(ulConnection);
    ulConnection = 0;
    // Recording comes last, so hrUnadvise is already set when WaitFor sees the record.
    return RecordingSink::OnNotify(count, notifications);
  }
};

TEST_F(NotifyTest, SinkMayCancelItselfWhileItIsCalled) {
  SelfCancellingSink sink;
  sink.pStore = m_store;
  ULONG connection = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectCreated, &sink, &connection), S_OK);
  // Has to be set before the first message is added; with zero here the sink would not cancel
  // itself.
  sink.ulConnection = connection;
  AddMessage(m_inbox, L"Ann", L"first");
  ASSERT_TRUE(sink.WaitFor(1));
  RecordingSink witness;  // registered later, so it hears of the second message after the first
  ULONG witnessConnection = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectCreated, &witness, &witnessConnection), S_OK);
  AddMessage(m_inbox, L"Ann", L"second");
  ASSERT_TRUE(witness.WaitFor(1));
  EXPECT_EQ(sink.hrUnadvise, S_OK);
  EXPECT_EQ(sink.Events().size(), 1u);
  EXPECT_EQ(sink.RefCount(), 1u);
  EXPECT_EQ(m_store->Unadvise(witnessConnection), S_OK);
}
}  // namespace

namespace {
// The doorbell beside the database is truncated when it grows and may even be removed; the
// watcher keeps hearing it.
TEST_F(NotifyTest, DoorbellKeepsRingingAfterTruncationAndRemoval) {
  RecordingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectCreated, &sink, &connection), S_OK);
  std::string bell = m_path + ".bell";
  {
    FILE* f = fopen(bell.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    // 5000 bytes lie beyond the 4096 checked below, so the file can pass only if the ring has cut
    // it.
    std::string filler(5000, 'x');
    fwrite(filler.data(), 1, filler.size(), f);
    fclose(f);
  }
  AddMessage(m_inbox, L"Ann", L"after a long ring");
  ASSERT_TRUE(sink.WaitFor(1));
  FILE* f = fopen(bell.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_END);
  EXPECT_LT(ftell(f), 4096);  // truncated by the ring
  fclose(f);
  ASSERT_EQ(unlink(bell.c_str()), 0);
  AddMessage(m_inbox, L"Ann", L"after the bell was removed");
  // The counts are cumulative: one record from before the removal and one after it.
  ASSERT_TRUE(sink.WaitFor(2));
  AddMessage(m_inbox, L"Ann", L"and once more");
  ASSERT_TRUE(sink.WaitFor(3));
  EXPECT_EQ(m_store->Unadvise(connection), S_OK);
}
}  // namespace
