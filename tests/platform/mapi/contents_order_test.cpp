// The order in which a sorted contents table hands out a folder's messages: for each of the
// list's four sort keys, ascending and descending, with ties (equal values, values equal but
// for ASCII case, missing values) broken by the order in which the messages were made, and
// however the rows are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/mapi_test_util.h"

namespace {

struct Made {
  std::optional<std::wstring> sender, subject, cls;
  std::optional<LONGLONG> delivery;
  Bytes id;
};

const ULONG kKeys[] = {PR_MESSAGE_CLASS_W, PR_SENDER_NAME_W, PR_MESSAGE_DELIVERY_TIME,
                       PR_SUBJECT_W};

// Folds ASCII capitals only, then compares code points (the store keeps UTF-8, whose byte
// order is the code point order); a prefix sorts first.
int CompareText(const std::wstring& a, const std::wstring& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wchar_t ca = a[i], cb = b[i];
    if (ca >= L'A' && ca <= L'Z') ca += 32;
    if (cb >= L'A' && cb <= L'Z') cb += 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Ascending: messages without the value first. Descending is the reverse of the values'
// order; equal values keep the order the messages were made in either way.
std::vector<Bytes> ExpectedOrder(const std::vector<Made>& made, ULONG key, bool descending) {
  std::vector<size_t> order(made.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto compare = [&](const Made& a, const Made& b) {
    if (key == PR_MESSAGE_DELIVERY_TIME) {
      if (!a.delivery || !b.delivery) return int(bool(a.delivery)) - int(bool(b.delivery));
      return *a.delivery == *b.delivery ? 0 : (*a.delivery < *b.delivery ? -1 : 1);
    }
    const std::optional<std::wstring>& x = key == PR_MESSAGE_CLASS_W ? a.cls
                                           : key == PR_SENDER_NAME_W ? a.sender
                                                                     : a.subject;
    const std::optional<std::wstring>& y = key == PR_MESSAGE_CLASS_W ? b.cls
                                           : key == PR_SENDER_NAME_W ? b.sender
                                                                     : b.subject;
    if (!x || !y) return int(bool(x)) - int(bool(y));
    return CompareText(*x, *y);
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
    int c = compare(made[i], made[j]);
    return descending ? c > 0 : c < 0;
  });
  std::vector<Bytes> ids;
  for (size_t i : order) ids.push_back(made[i].id);
  return ids;
}

class ContentsOrderTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &m_session), S_OK);
    Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
    ASSERT_NE(store.p, nullptr);
    m_inbox.p = OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID);
    m_sent.p = OpenFolderOf(store, PR_IPM_SENTMAIL_ENTRYID);
    ASSERT_NE(m_inbox.p, nullptr);
    ASSERT_NE(m_sent.p, nullptr);
  }
  void TearDown() override {
    m_inbox.Reset();
    m_sent.Reset();
    m_session.Reset();
    TempStoreTest::TearDown();
  }

  // A message with only the values given.
  Made Add(IMAPIFolder* folder, Made made) {
    Ref<IMessage> message;
    EXPECT_EQ(folder->CreateMessage(nullptr, 0, &message), S_OK);
    std::vector<SPropValue> values;
    auto text = [&](ULONG tag, const std::optional<std::wstring>& value) {
      if (!value) return;
      SPropValue v = {};
      v.ulPropTag = tag;
      v.Value.lpszW = const_cast<wchar_t*>(value->c_str());
      values.push_back(v);
    };
    text(PR_SENDER_NAME_W, made.sender);
    text(PR_SUBJECT_W, made.subject);
    text(PR_MESSAGE_CLASS_W, made.cls);
    if (made.delivery) {
      SPropValue v = {};
      v.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
      v.Value.ft.dwLowDateTime = static_cast<DWORD>(*made.delivery);
      v.Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(*made.delivery) >> 32);
      values.push_back(v);
    }
    SPropValue flags = {};
    flags.ulPropTag = PR_MESSAGE_FLAGS;
    values.push_back(flags);
    EXPECT_EQ(message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr), S_OK);
    made.id = ReadBin(message, PR_ENTRYID);
    EXPECT_FALSE(made.id.data.empty());
    return made;
  }

  // A folder full of ties: few distinct values per key, case variants, non-ASCII letters
  // whose case is not folded, empty texts and missing values; the sent folder gets its own
  // messages in between, which must never show up.
  void Fill(int count) {
    const std::vector<std::optional<std::wstring>> senders = {
        L"bob",      L"Bob", L"BOB",       L"alice", L"\u00c9mile", L"\u00e9mile",
        L"Zo\u00eb", L"",    std::nullopt, L"bo",    L"bobby",      L"+8613800000000"};
    const std::vector<std::optional<std::wstring>> classes = {
        L"IPM.SMStext", L"IPM.Note", L"IPM.MMS", L"IPM.SMStext.SIM", L"ipm.note", std::nullopt};
    for (int i = 0; i < count; ++i) {
      Made m;
      m.sender = senders[(i * 7) % senders.size()];
      m.cls = classes[(i * 5) % classes.size()];
      if (i % 11 != 3) m.subject = L"Subject " + std::to_wstring((i * 37) % 23);
      if (i % 9 == 4) m.subject = L"subject " + std::to_wstring((i * 37) % 23);
      if (i % 13 != 5) m.delivery = 130000000000000000LL + ((i * 31) % 17) * 10000000LL;
      m_made.push_back(Add(m_inbox, m));
      if (i % 10 == 0) Add(m_sent, m);
    }
  }

  IMAPITable* SortedTable(ULONG key, ULONG order) {
    IMAPITable* table = nullptr;
    EXPECT_EQ(m_inbox->GetContentsTable(MAPI_UNICODE, &table), S_OK);
    SizedSPropTagArray(2, cols) = {2, {PR_MESSAGE_FLAGS, PR_ENTRYID}};
    EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
    SizedSSortOrderSet(1, sort) = {1, 0, 0, {{key, order}}};
    EXPECT_EQ(table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0), S_OK);
    return table;
  }

  // Reads rows in batches of the given sizes (the last size repeats) until none come.
  static std::vector<Bytes> ReadAll(IMAPITable* table, std::vector<LONG> batches) {
    std::vector<Bytes> ids;
    for (size_t b = 0;; b = std::min(b + 1, batches.size() - 1)) {
      LPSRowSet rows = nullptr;
      if (FAILED(table->QueryRows(batches[b], 0, &rows)) || rows == nullptr) break;
      ULONG n = rows->cRows;
      for (ULONG r = 0; r < n; ++r) {
        const SRow& row = rows->aRow[r];
        EXPECT_EQ(row.cValues, 2u);
        EXPECT_EQ(row.lpProps[1].ulPropTag, PR_ENTRYID);
        ids.push_back(BytesOf(row.lpProps[1].Value.bin));
      }
      FreeProws(rows);
      if (n == 0) break;
    }
    return ids;
  }

  Ref<IMAPISession> m_session;
  Ref<IMAPIFolder> m_inbox, m_sent;
  std::vector<Made> m_made;
};

TEST_F(ContentsOrderTest, EachKeyAndDirectionGivesTheSameOrderHoweverRowsAreRead) {
  Fill(400);
  const std::vector<std::vector<LONG>> patterns = {{1}, {7, 1000}, {7, 64}, {3, 5, 250}};
  for (ULONG key : kKeys) {
    for (ULONG order : {TABLE_SORT_ASCEND, TABLE_SORT_DESCEND}) {
      SCOPED_TRACE(testing::Message() << std::hex << key << " " << order);
      std::vector<Bytes> expected = ExpectedOrder(m_made, key, order == TABLE_SORT_DESCEND);
      for (const auto& pattern : patterns) {
        Ref<IMAPITable> table(SortedTable(key, order));
        ULONG count = 0;
        ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
        EXPECT_EQ(count, m_made.size());
        std::vector<Bytes> got = ReadAll(table, pattern);
        ASSERT_EQ(got.size(), expected.size()) << pattern[0];
        EXPECT_TRUE(got == expected) << pattern[0];
      }
    }
  }
}

// The same key in its 8-bit text form sorts as its Unicode form.
TEST_F(ContentsOrderTest, EightBitTagsOfTheTextKeysSortAsTheirUnicodeForms) {
  Fill(60);
  const ULONG kNarrow[] = {CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8),
                           CHANGE_PROP_TYPE(PR_SENDER_NAME_W, PT_STRING8)};
  for (ULONG narrow : kNarrow) {
    for (ULONG order : {TABLE_SORT_ASCEND, TABLE_SORT_DESCEND}) {
      Ref<IMAPITable> table(SortedTable(narrow, order));
      ULONG wide = CHANGE_PROP_TYPE(narrow, PT_UNICODE);
      EXPECT_TRUE(ReadAll(table, {5}) == ExpectedOrder(m_made, wide, order == TABLE_SORT_DESCEND));
    }
  }
}

// Seeking and reading backwards walk the same order.
TEST_F(ContentsOrderTest, SeekingAndReadingBackwardsFollowTheOrder) {
  Fill(120);
  std::vector<Bytes> expected = ExpectedOrder(m_made, PR_MESSAGE_DELIVERY_TIME, true);
  Ref<IMAPITable> table(SortedTable(PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND));
  LONG sought = 0;
  ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 50, &sought), S_OK);
  EXPECT_EQ(sought, 50);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(-10, 0, &rows), S_OK);  // rows 40..49, the position goes to 40
  ASSERT_EQ(rows->cRows, 10u);
  for (ULONG r = 0; r < 10; ++r)
    EXPECT_TRUE(BytesOf(rows->aRow[r].lpProps[1].Value.bin) == expected[40 + r]) << r;
  FreeProws(rows);
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  EXPECT_TRUE(BytesOf(rows->aRow[0].lpProps[1].Value.bin) == expected[40]);
  FreeProws(rows);
  ASSERT_EQ(table->SeekRow(BOOKMARK_END, -3, &sought), S_OK);
  EXPECT_EQ(sought, -3);
  std::vector<Bytes> tail = ReadAll(table, {100});
  EXPECT_TRUE(tail == std::vector<Bytes>(expected.end() - 3, expected.end()));
  ASSERT_EQ(table->SeekRow(BOOKMARK_CURRENT, -1000, &sought), S_OK);
  EXPECT_EQ(sought, -static_cast<LONG>(expected.size()));
  EXPECT_TRUE(ReadAll(table, {1}) == expected);
}

// Messages made after the rows were first asked for stay out until the next sort.
TEST_F(ContentsOrderTest, LateMessagesWaitForTheNextSort) {
  Fill(40);
  std::vector<Bytes> expected = ExpectedOrder(m_made, PR_SUBJECT_W, false);
  Ref<IMAPITable> table(SortedTable(PR_SUBJECT_W, TABLE_SORT_ASCEND));
  std::vector<Bytes> first = ReadAll(table, {0});  // nothing read; rows are taken here
  EXPECT_TRUE(first.empty());
  Made late;
  late.subject = L"Subject 99";
  late = Add(m_inbox, late);
  std::vector<Bytes> got = ReadAll(table, {2});
  EXPECT_TRUE(got == expected);
  Ref<IMAPITable> again(SortedTable(PR_SUBJECT_W, TABLE_SORT_ASCEND));
  EXPECT_EQ(ReadAll(again, {50}).size(), expected.size() + 1);
}

}  // namespace
