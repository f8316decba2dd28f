// Opening the messages of a contents table just read: the open answers what an open from
// the database answers (the body read when asked for, messages with further properties
// read whole), and a change made after the table read shows, whether this process made it
// or another one announced it.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/headless.h"
#include "tests/support/mapi_test_util.h"

namespace {

class PrefetchTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &m_session), S_OK);
    m_store.p = OpenStoreNamed(m_session, L"SMS");
    ASSERT_NE(m_store.p, nullptr);
    m_inbox.p = OpenFolderOf(m_store, PR_CE_IPM_INBOX_ENTRYID);
    ASSERT_NE(m_inbox.p, nullptr);
  }
  void TearDown() override {
    m_inbox.Reset();
    m_store.Reset();
    m_session.Reset();
    TempStoreTest::TearDown();
  }

  // The identifiers of the inbox's messages, read through a sorted table.
  std::vector<Bytes> ReadTable() {
    Ref<IMAPITable> table(OpenListContents(m_inbox));
    std::vector<Bytes> ids;
    if (table.p == nullptr) return ids;
    LPSRowSet rows = nullptr;
    EXPECT_EQ(table->QueryRows(1000, 0, &rows), S_OK);
    for (ULONG r = 0; r < rows->cRows; ++r)
      ids.push_back(BytesOf(rows->aRow[r].lpProps[1].Value.bin));
    FreeProws(rows);
    return ids;
  }

  IMessage* Open(const Bytes& id) {
    IUnknown* unk = nullptr;
    ULONG type = 0;
    if (FAILED(m_session->OpenEntry(id.cb(), id.id(), nullptr, MAPI_BEST_ACCESS, &type, &unk)))
      return nullptr;
    return static_cast<IMessage*>(unk);
  }

  // Every property the message answers for a null tag array, as text.
  std::vector<std::wstring> Everything(IMessage* message) {
    ULONG count = 0;
    LPSPropValue values = nullptr;
    EXPECT_TRUE(SUCCEEDED(message->GetProps(nullptr, MAPI_UNICODE, &count, &values)));
    std::vector<std::wstring> out;
    for (ULONG i = 0; i < count; ++i) {
      std::wstring text = std::to_wstring(values[i].ulPropTag) + L"=";
      switch (PROP_TYPE(values[i].ulPropTag)) {
        case PT_UNICODE:
          text += values[i].Value.lpszW;
          break;
        case PT_BINARY:
          text += std::to_wstring(values[i].Value.bin.cb);
          break;
        case PT_SYSTIME:
          text += std::to_wstring(values[i].Value.ft.dwLowDateTime);
          break;
        default:
          text += std::to_wstring(values[i].Value.l);
      }
      out.push_back(text);
    }
    MAPIFreeBuffer(values);
    std::sort(out.begin(), out.end());
    return out;
  }

  Ref<IMAPISession> m_session;
  Ref<IMsgStore> m_store;
  Ref<IMAPIFolder> m_inbox;
};

TEST_F(PrefetchTest, OpenAfterATableAnswersAsAnOpenFromTheStore) {
  std::vector<Bytes> made;
  for (int i = 0; i < 40; ++i) {
    Bytes id = AddMessage(m_inbox, L"Ann " + std::to_wstring(i % 3), L"text " + std::to_wstring(i),
                          L"IPM.SMStext", 1000 + i, i % 2);
    Ref<IMessage> message(Open(id));
    if (i % 5 == 0) {
      EXPECT_EQ(SetText(message, PR_BODY_W, L"a body of " + std::to_wstring(i)), S_OK);
    }
    if (i % 7 == 0) {
      EXPECT_EQ(SetLong(message, PROP_TAG(PT_LONG, 0x6A10), i), S_OK);
    }
    // Some have a value the others lack: a message read into the storage another one gave
    // back must not answer what that one had.
    if (i % 4 == 0) {
      EXPECT_EQ(SetText(message, PR_SENDER_EMAIL_ADDRESS_W, L"ann" + std::to_wstring(i) + L"@x"),
                S_OK);
    }
    made.push_back(id);
  }
  // What each message answers when nothing was read ahead of it.
  std::vector<std::vector<std::wstring>> expected;
  for (const Bytes& id : made) {
    Ref<IMessage> message(Open(id));
    expected.push_back(Everything(message));
  }
  // The second time round the reads fill storage the first round's opens gave back, opened
  // the other way round, so that each message's storage goes to another one.
  for (int round = 0; round < 2; ++round) {
    std::vector<Bytes> listed = ReadTable();
    ASSERT_EQ(listed.size(), made.size());
    for (size_t n = 0; n < made.size(); ++n) {
      size_t i = round == 0 ? made.size() - 1 - n : n;
      Ref<IMessage> message(Open(made[i]));
      ASSERT_NE(message.p, nullptr);
      // The body alone first: read when asked for.
      if (i % 5 == 0) {
        EXPECT_EQ(ReadText(message, PR_BODY_W), L"a body of " + std::to_wstring(i));
      }
      EXPECT_EQ(Everything(message), expected[i]) << "round " << round << ", message " << i;
    }
  }
}

// A read of several columns at once answers each as a read of it alone would, however many of
// them the message lacks, whether it was read ahead by a table or not.
TEST_F(PrefetchTest, SeveralColumnsAnswerAsEachReadAlone) {
  Bytes id = AddMessage(m_inbox, L"Ann", L"a subject", L"IPM.SMStext", 1000, 1);
  auto describe = [](const SPropValue& value) {
    std::wstring text = std::to_wstring(value.ulPropTag) + L"=";
    switch (PROP_TYPE(value.ulPropTag)) {
      case PT_UNICODE:
        return text + value.Value.lpszW;
      case PT_SYSTIME:
        return text + std::to_wstring(value.Value.ft.dwLowDateTime);
      case PT_ERROR:
        return text + std::to_wstring(value.Value.err);
      default:
        return text + std::to_wstring(value.Value.l);
    }
  };
  const std::vector<ULONG> cases[] = {
      // The list's row: two of them missing.
      {PR_SENDER_NAME_W, PR_SENDER_EMAIL_ADDRESS_W, PR_MESSAGE_CLASS_W, PR_SUBJECT_W, PR_MSG_STATUS,
       PR_MESSAGE_FLAGS, PR_SIM_INDEX, PR_MESSAGE_DELIVERY_TIME},
      // Most of them missing.
      {PR_SENDER_EMAIL_ADDRESS_W, PR_MSG_STATUS, PR_SIM_INDEX, PR_DISPLAY_TO_W, PR_BODY_W,
       PR_SUBJECT_W, PR_LAST_MODIFICATION_TIME, PR_MESSAGE_SIZE},
      {PR_SENDER_EMAIL_ADDRESS_W, PR_MSG_STATUS, PR_SIM_INDEX, PR_DISPLAY_TO_W,
       PROP_TAG(PT_LONG, 0x6A11), PR_CREATION_TIME, PR_SUBJECT_W},
  };
  for (bool bReadAhead : {false, true}) {
    for (const std::vector<ULONG>& tags : cases) {
      if (bReadAhead) {
        ASSERT_EQ(ReadTable().size(), 1u);
      }
      Ref<IMessage> message(Open(id));
      ASSERT_NE(message.p, nullptr);
      std::vector<ULONG> array(tags.size() + 1);
      array[0] = static_cast<ULONG>(tags.size());
      std::copy(tags.begin(), tags.end(), array.begin() + 1);
      ULONG count = 0;
      LPSPropValue values = nullptr;
      HRESULT hr = message->GetProps(reinterpret_cast<LPSPropTagArray>(array.data()), MAPI_UNICODE,
                                     &count, &values);
      ASSERT_EQ(count, tags.size());
      bool anyMissing = false;
      for (size_t i = 0; i < tags.size(); ++i) {
        SizedSPropTagArray(1, one) = {1, {tags[i]}};
        ULONG oneCount = 0;
        LPSPropValue oneValue = nullptr;
        message->GetProps(reinterpret_cast<LPSPropTagArray>(&one), MAPI_UNICODE, &oneCount,
                          &oneValue);
        ASSERT_EQ(oneCount, 1u);
        EXPECT_EQ(describe(values[i]), describe(oneValue[0])) << bReadAhead << " " << i;
        anyMissing = anyMissing || PROP_TYPE(oneValue[0].ulPropTag) == PT_ERROR;
        MAPIFreeBuffer(oneValue);
      }
      EXPECT_EQ(hr, anyMissing ? MAPI_W_ERRORS_RETURNED : S_OK);
      MAPIFreeBuffer(values);
    }
  }
}

TEST_F(PrefetchTest, AChangeOfThisProcessAfterTheTableShows) {
  Bytes kept = AddMessage(m_inbox, L"Ann", L"kept", L"IPM.SMStext", 1000);
  Bytes moved = AddMessage(m_inbox, L"Bo", L"moved", L"IPM.SMStext", 2000);
  Ref<IMAPIFolder> sent(OpenFolderOf(m_store, PR_IPM_SENTMAIL_ENTRYID));
  Bytes sentId = ReadBin(sent, PR_ENTRYID);
  ASSERT_EQ(ReadTable().size(), 2u);
  // Neither message is opened before the move: the open after it must not answer the table's
  // read of the moved one.
  SBinary bin = {moved.cb(), moved.data.data()};
  ENTRYLIST list = {1, &bin};
  ASSERT_EQ(m_inbox->CopyMessages(&list, nullptr, sent, 0, nullptr, MESSAGE_MOVE), S_OK);
  Ref<IMessage> message(Open(moved));
  ASSERT_NE(message.p, nullptr);
  EXPECT_TRUE(ReadBin(message, PR_PARENT_ENTRYID) == sentId);
  // A message deleted after the table was read opens no more.
  ASSERT_EQ(ReadTable().size(), 1u);
  bin = {kept.cb(), kept.data.data()};
  ASSERT_EQ(m_inbox->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  EXPECT_EQ(Open(kept), nullptr);
}

// Another process changes a message and announces it (its change-log row, then the
// doorbell); once a sink has heard of it, the message opens with the change.
TEST_F(PrefetchTest, AChangeAnnouncedByAnotherProcessShowsOnceHeardOf) {
  Bytes id = AddMessage(m_inbox, L"Ann", L"before", L"IPM.SMStext", 1000);
  RecordingSink sink;
  ULONG connection = 0;
  ASSERT_EQ(m_store->Advise(0, nullptr, fnevObjectModified, &sink, &connection), S_OK);
  ASSERT_EQ(ReadTable().size(), 1u);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE messages SET subject = 'after';", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO changes(time, event, obj_type, store_id, obj, parent)"
                               " VALUES(strftime('%s','now') * 10000000 + 116444736000000000,"
                               " 16, 5, (SELECT store_id FROM messages LIMIT 1), ?, NULL)",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(stmt, 1, id.data.data(), static_cast<int>(id.data.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  int bell = open((m_path + ".bell").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  ASSERT_GE(bell, 0);
  ASSERT_EQ(write(bell, "x", 1), 1);
  close(bell);

  ASSERT_TRUE(sink.WaitFor(1));
  Ref<IMessage> message(Open(id));
  EXPECT_EQ(ReadText(message, PR_SUBJECT_W), L"after");
  m_store->Unadvise(connection);
}

// A change no sink has heard of (written to the file behind the service's back) shows once the
// table's read has outlived its time on the platform's clock, whatever real time passed.
TEST_F(PrefetchTest, AReadKeptForItsOpenLastsItsTimeOnThePlatformClock) {
  auto clock = std::make_unique<HeadlessBackend>(240, 400, false);
  HeadlessBackend* virtualClock = clock.get();
  SetBackend(std::move(clock));
  Bytes first = AddMessage(m_inbox, L"Ann", L"before", L"IPM.SMStext", 1000);
  Bytes second = AddMessage(m_inbox, L"Bo", L"before", L"IPM.SMStext", 2000);
  ASSERT_EQ(ReadTable().size(), 2u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE messages SET subject = 'after'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  virtualClock->AdvanceClock(50);
  {
    Ref<IMessage> message(Open(first));
    EXPECT_EQ(ReadText(message, PR_SUBJECT_W), L"before");  // still the table's read
  }
  virtualClock->AdvanceClock(1);
  {
    Ref<IMessage> message(Open(second));
    EXPECT_EQ(ReadText(message, PR_SUBJECT_W), L"after");
  }
  SetBackend(nullptr);  // back to the real clock
}

}  // namespace
