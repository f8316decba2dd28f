/*
 * Checks that EnumerateAccounts appends a row for each message store, with its title, detail,
 * unread count and entry identifier, and that it fails and adds nothing without a session. The
 * caller has to log on and initialize the CMAPIEX first, and ends with Logout and then
 * Uninitialize.
 */
#include "app/list/account_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/store/mapi_folder.h"
#include "app/store/mapiex.h"
#include "tests/support/store_test_support.h"

namespace {

class AccountRowsTest : public StoreTest {};

TEST_F(AccountRowsTest, OneRowPerStoreTitledAsTheInboxShowsIt) {
  CreateThreeAccountsWithUnread();

  CMAPIEX mapi;
  ASSERT_TRUE(mapi.Logon());
  ASSERT_TRUE(mapi.Initialize());
  std::vector<MessageItem> accounts(1);  // rows are appended after what is there
  accounts[0].strName = L"earlier";
  EXPECT_TRUE(EnumerateAccounts(mapi, accounts));
  // The name stays the store's own, while the title may differ: SMS is shown as Messages, but Work
  // Mail keeps its name.
  const struct {
    const wchar_t* name;
    const wchar_t* title;
    const wchar_t* detail;
    LONG unread;
  } expected[] = {
      {L"SMS", L"Messages", L"", 1},
      {L"ActiveSync", L"Outlook E-mail", L"", 0},
      {L"Work Mail", L"Work Mail", L"ann@example.com", 2},
  };
  // One earlier row plus three stores; asserted because the loop below reads up to accounts[3].
  ASSERT_EQ(accounts.size(), 4u);
  EXPECT_EQ(accounts[0].strName, L"earlier");
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    const MessageItem& row = accounts[i + 1];
    EXPECT_EQ(row.strName, expected[i].name);
    EXPECT_EQ(row.strTitle, expected[i].title);
    EXPECT_EQ(row.strDetail, expected[i].detail);
    EXPECT_EQ(row.nCount, expected[i].unread);
    EXPECT_TRUE(StoreEntryID(expected[i].name).Equals(row.cbEntryID(), row.lpEntryID()));
    // Nothing else of a new record changes.
    EXPECT_EQ(row.dwFlags, 0u);
    EXPECT_EQ(row.dwStatus, 0u);
    EXPECT_EQ(row.nSimIndex, 0);
    EXPECT_TRUE(row.strAddress.empty());
    EXPECT_TRUE(row.strTime.empty());
    EXPECT_TRUE(row.strSubject.empty());
    EXPECT_TRUE(row.strClass.empty());
  }
  // The last account's store and inbox stay open.
  ASSERT_NE(mapi.GetCurrentFolder(), nullptr);
  EXPECT_TRUE(mapi.GetCurrentFolder()->GetEntryID().Equals(
      SpecialFolderID(L"Work Mail", PR_STORE_INBOX_ENTRYID)));
  mapi.Logout();
  mapi.Uninitialize();
}

TEST_F(AccountRowsTest, NoSessionNoRows) {
  // Neither Logon nor Initialize is called on it.
  CMAPIEX mapi;
  std::vector<MessageItem> accounts;
  EXPECT_FALSE(EnumerateAccounts(mapi, accounts));
  EXPECT_TRUE(accounts.empty());
}

}  // namespace
