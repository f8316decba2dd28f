/*
 * Exercises the session object CMAPIEX from logon to logout: listing stores, opening them by name
 * or identifier, reading account addresses, and what remains after a failure. Logon comes first,
 * then a store, then a folder, and calls made without the step before them must fail without harm.
 * Many checks concern which store is open afterwards, which is read from the store object itself.
 * Some tests edit the SQLite file directly to reach states that the service would not create.
 */
#include "app/store/mapiex.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "tests/support/store_test_support.h"

namespace {

class MapiexTest : public StoreTest {
 protected:
  // Display name of the store that mapi has open, or "<none>".
  std::wstring OpenStoreName(CMAPIEX& mapi) {
    // The name is read from the open store object, so it tells which store is really open and not
    // which was asked for. The null check must come first, since the property read needs an
    // object.
    CMapiBuffer props;
    if (mapi.GetStore() == nullptr ||
        FAILED(ReadSingleProp(mapi.GetStore(), PR_DISPLAY_NAME_W, props)))
      return L"<none>";
    return PropText(props.Get()[0]);
  }
};

// What a visit saw, copied while its identifier bytes last.
struct VisitedStore {
  // CEntryID takes a copy of the bytes, which lets the entries be compared after the enumeration
  // has ended.
  std::wstring strName;
  CEntryID entryID;
  LONG nUnread;
  std::wstring strOpenStore;  // the store the lister had open during the visit
};

TEST_F(MapiexTest, ListsEachStoreWithItsInboxOpen) {
  CreateThreeAccountsWithUnread();

  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.Initialize());
  std::vector<VisitedStore> visited;
  // The callback runs in the middle of the enumeration, so asking mapi for its store here shows
  // that each store is opened before its visit.
  EXPECT_TRUE(mapi.EnumerateStores([&](const StoreListing& store) {
    visited.push_back({store.strDisplayName, CEntryID(store.cbEntryID, store.lpEntryID),
                       store.nUnread, OpenStoreName(mapi)});
  }));
  const struct {
    const wchar_t* name;
    LONG unread;
  } expected[] = {{L"SMS", 1}, {L"ActiveSync", 0}, {L"Work Mail", 2}};
  // Fatal on purpose: the loop below indexes expected by the number of visits and would run past
  // its end with a fourth one.
  ASSERT_EQ(visited.size(), 3u);
  for (size_t i = 0; i < visited.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(visited[i].strName, expected[i].name);
    EXPECT_EQ(visited[i].nUnread, expected[i].unread);
    EXPECT_EQ(visited[i].strOpenStore, expected[i].name);
    EXPECT_TRUE(StoreEntryID(expected[i].name).Equals(visited[i].entryID));
  }
  // The last store and its inbox stay open.
  EXPECT_EQ(OpenStoreName(mapi), L"Work Mail");
  ASSERT_NE(mapi.GetCurrentFolder(), nullptr);
  EXPECT_TRUE(mapi.GetCurrentFolder()->GetEntryID().Equals(
      SpecialFolderID(L"Work Mail", PR_STORE_INBOX_ENTRYID)));
  EXPECT_EQ(mapi.GetItemCount(), 2);
  // Logout releases the session's objects before Uninitialize ends the use of MAPI.
  mapi.Logout();
  mapi.Uninitialize();
}

// The service refuses empty display names, so the test blanks stores in the database.
TEST_F(MapiexTest, ListingResultIsTheOutcomeOfTheLastStore) {
  // Two stores exist from the start and two are added, four in all. Blanking one leaves three
  // visits. Second is the last, so its failure is the result; First is followed by a store that
  // succeeds, which hides its failure.
  const struct {
    const wchar_t* blanked;
    size_t visits;
    bool result;
  } cases[] = {
      {L"Second", 3, false},  // last store nameless: earlier stores were still visited
      {L"First", 3, true},
      {nullptr, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visits);
    // Called by hand to give each case a new database. gtest's own SetUp and TearDown still frame
    // the whole test, so the calls stay paired.
    TearDown();
    SetUp();
    CreateEmailStore(L"First", L"F <f@example.com>");
    CreateEmailStore(L"Second", L"S <s@example.com>");
    if (c.blanked != nullptr) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((m_dir + "/store.db").c_str(), &db), SQLITE_OK);
      sqlite3_stmt* stmt = nullptr;
      ASSERT_EQ(
          sqlite3_prepare_v2(db, "UPDATE stores SET name = '' WHERE name = ?", -1, &stmt, nullptr),
          SQLITE_OK);
      // Narrowed one character at a time, which is enough for the ASCII names used here.
      std::string name(c.blanked, c.blanked + wcslen(c.blanked));
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
      sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
      sqlite3_finalize(stmt);
      // Exactly one changed row proves that the name matched a store; otherwise the case would
      // silently run with nothing blanked. The count belongs to the connection, so it is read
      // before closing.
      EXPECT_EQ(sqlite3_changes(db), 1);
      sqlite3_close(db);
    }
    CMAPIEX mapi;
    ASSERT_TRUE(mapi.Logon());
    std::vector<std::wstring> names;
    EXPECT_EQ(mapi.EnumerateStores(
                  [&](const StoreListing& store) { names.push_back(store.strDisplayName); }),
              c.result);
    EXPECT_EQ(names.size(), c.visits);
    for (const std::wstring& name : names) EXPECT_FALSE(name.empty());
  }
}

TEST_F(MapiexTest, OpenStorePrefersTheExactNameThenTheFirstContainingOne) {
  // Homework is created before Work, so a search for the first name containing "Work" would stop
  // at the wrong store. "ork" equals no name and therefore does get Homework.
  CreateEmailStore(L"Homework", L"H <h@example.com>");
  CreateEmailStore(L"Work", L"W <w@example.com>");
  const struct {
    const wchar_t* asked;  // null: the default store
    bool opens;
    const wchar_t* opened;
  } cases[] = {
      {L"SMS", true, L"SMS"},         {L"MS", true, L"SMS"},     // part of a longer name
      {L"Sync", true, L"ActiveSync"}, {L"Work", true, L"Work"},  // not the earlier "Homework"
      {L"ork", true, L"Homework"},    {L"sms", false, nullptr},  // case-sensitive
      {L"Nothing", false, nullptr},   {nullptr, true, L"SMS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked != nullptr ? c.asked : L"<default>");
    CMAPIEX mapi;
    ASSERT_TRUE(mapi.Logon());
    // Starting from ActiveSync gives a failed search a known store to leave in place.
    ASSERT_TRUE(mapi.OpenStore(L"ActiveSync"));
    EXPECT_EQ(mapi.OpenStore(c.asked), c.opens);
    // A failed search leaves the store open before.
    EXPECT_EQ(OpenStoreName(mapi), c.opens ? c.opened : L"ActiveSync");
  }
}

TEST_F(MapiexTest, StoreEmailAddressIsTheTextInAngleBrackets) {
  // The address is what stands between the brackets. An unclosed or empty pair gives an empty
  // text, and a value without brackets is taken whole.
  const struct {
    const wchar_t* account;
    const wchar_t* value;
    const wchar_t* address;
  } cases[] = {
      {L"A", L"Ann Lee <ann@example.com>", L"ann@example.com"},
      {L"B", L"<bo@example.com>", L"bo@example.com"},
      {L"C", L"Cy <", L""},
      {L"D", L"Di <>", L""},
      {L"E", L"plain@example.com", L"plain@example.com"},
  };
  for (const auto& c : cases) CreateEmailStore(c.account, c.value);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CMAPIEX mapi;
    ASSERT_TRUE(mapi.Logon());
    // The exact match matters here too: "A" is also part of "ActiveSync".
    ASSERT_TRUE(mapi.OpenStore(c.account));
    // The marker tells an address that was set to empty from one that was never written. With no
    // store open, further down, it must survive.
    std::wstring address = L"untouched";
    mapi.GetStoreEmailAddress(address);
    EXPECT_EQ(address, c.address);
  }
  CMAPIEX noStore;
  ASSERT_TRUE(noStore.Logon());
  std::wstring address = L"untouched";
  noStore.GetStoreEmailAddress(address);
  EXPECT_EQ(address, L"untouched");
  EXPECT_EQ(noStore.GetStoreSupportMask(), 0u);
}

TEST_F(MapiexTest, LogoutTearsDownAndWritesItsLines) {
  {
    // The inner block ends the object's life before the debug lines are compared, so the
    // destructor's lines are among them.
    CMAPIEX mapi;
    ASSERT_TRUE(mapi.Logon());
    ASSERT_TRUE(mapi.OpenStore(L"SMS"));
    ASSERT_NE(mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true), nullptr);
    // Both registrations are live when Logout runs, so the connection numbers of 0 below show that
    // it cancelled them.
    ASSERT_TRUE(mapi.AdviseStore(nullptr, nullptr, STORE_EVENT_MASK));
    ASSERT_TRUE(mapi.AdviseSession(nullptr, nullptr, SESSION_EVENT_MASK));
    mapi.Logout();
    EXPECT_EQ(mapi.GetSession(), nullptr);
    EXPECT_EQ(mapi.GetStore(), nullptr);
    EXPECT_EQ(mapi.GetCurrentFolder(), nullptr);
    EXPECT_EQ(mapi.GetStoreConnection(), 0u);
    EXPECT_EQ(mapi.GetSessionConnection(), 0u);
    EXPECT_FALSE(mapi.OpenStore(L"SMS"));
    mapi.Logout();  // harmless
  }
  // The first two lines come from the explicit calls, the second of which had nothing left to
  // close. The destructor then writes its own line and logs out once more.
  const std::vector<std::wstring> expected = {L"CMAPIEX Logout", L"CMAPIEX Logout",
                                              L"CMAPIEX Destructor", L"CMAPIEX Logout"};
  EXPECT_EQ(m_debugLines, expected);
}

TEST_F(MapiexTest, OpensStoresByIdentifierAndComparesIdentifiers) {
  CEntryID sms = StoreEntryID(L"SMS");
  CEntryID activeSync = StoreEntryID(L"ActiveSync");
  CMAPIEX mapi;
  // Before logon the answer is 0 even for identical identifiers, so 0 means "not known to be
  // equal" and not strictly "different".
  EXPECT_EQ(mapi.CompareEntryIDs(sms.Size(), sms.Bytes(), sms.Size(), sms.Bytes()), 0u);
  ASSERT_TRUE(mapi.Logon());
  std::wstring name;
  ASSERT_TRUE(mapi.OpenStoreByEntryID(activeSync.Size(), activeSync.Bytes(), name));
  EXPECT_EQ(name, L"ActiveSync");
  EXPECT_NE(mapi.GetStoreSupportMask() & STORE_NOTIFY_OK, 0u);
  EXPECT_NE(mapi.CompareEntryIDs(sms.Size(), sms.Bytes(), sms.Size(), sms.Bytes()), 0u);
  EXPECT_EQ(mapi.CompareEntryIDs(sms.Size(), sms.Bytes(), activeSync.Size(), activeSync.Bytes()),
            0u);
  const BYTE bogus[] = {1, 2, 3};
  EXPECT_FALSE(mapi.OpenStoreByEntryID(sizeof bogus, bogus, name));
  // Opening by identifier differs from opening by name: when it fails, the store that was open
  // before is gone as well.
  EXPECT_EQ(mapi.GetStore(), nullptr);
}

TEST_F(MapiexTest, FailedLogonLeavesTheSessionEmpty) {
  CMAPIEX mapi;
  // The first logon succeeds, so that the failing one has an old session to drop.
  ASSERT_TRUE(mapi.Logon());
  ASSERT_NE(mapi.GetSession(), nullptr);
  std::string bogus = m_dir + "/not-a-store.db";
  FILE* file = fopen(bogus.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("no database", file);
  fclose(file);
  PlatformSetStorePath(bogus.c_str());
  EXPECT_FALSE(mapi.Logon());
  EXPECT_EQ(mapi.GetSession(), nullptr);
  EXPECT_FALSE(mapi.OpenStore(L"SMS"));
  // The callback reports a failure if it is called at all.
  EXPECT_FALSE(mapi.EnumerateStores([](const StoreListing&) { ADD_FAILURE(); }));
}

// Without a name the default store opens; when no store is the default the open one stays.
TEST_F(MapiexTest, OpenStoreWithoutNameAndWithoutDefaultKeepsTheOpenStore) {
  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.OpenStore(L"ActiveSync"));
  ASSERT_TRUE(mapi.OpenStore(nullptr));
  EXPECT_EQ(OpenStoreName(mapi), L"SMS");
  ASSERT_TRUE(mapi.OpenStore(L"ActiveSync"));
  // Kept to compare addresses later: the same object must stay open, not another one opened on the
  // same store.
  IMsgStore* pBefore = mapi.GetStore();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((m_dir + "/store.db").c_str(), &db), SQLITE_OK);
  // Clears the mark on every store, so the search for a default finds none.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE stores SET is_default = 0", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  EXPECT_FALSE(mapi.OpenStore(nullptr));
  EXPECT_EQ(mapi.GetStore(), pBefore);
  EXPECT_EQ(OpenStoreName(mapi), L"ActiveSync");
}

TEST_F(MapiexTest, OperationsWithoutSessionOrStoreFail) {
  CMAPIEX mapi;
  EXPECT_FALSE(mapi.EnumerateStores([](const StoreListing&) { ADD_FAILURE(); }));
  EXPECT_FALSE(mapi.OpenStore(L"SMS"));
  EXPECT_EQ(mapi.OpenRootFolder(true), nullptr);
  EXPECT_EQ(mapi.GetContentsTable(), nullptr);
  // The session reports 0 when it has no current folder, unlike a folder object without a table,
  // which reports -1.
  EXPECT_EQ(mapi.GetItemCount(), 0);
  EXPECT_FALSE(mapi.SortContents(0, PR_MESSAGE_DELIVERY_TIME));
  EXPECT_FALSE(mapi.AdviseStore(nullptr, nullptr, STORE_EVENT_MASK));
  EXPECT_FALSE(mapi.AdviseSession(nullptr, nullptr, SESSION_EVENT_MASK));
  // With nothing registered there is nothing to undo, and that counts as success.
  EXPECT_TRUE(mapi.UnadviseStore());
}

}  // namespace
