// Damage to a store file's folders that no program of ours writes: the account's folders loop
// back to its top folder through a second folder falsely marked as the top.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// The top folder of strAccount becomes the child of its folder strFolder, which is marked as a
// top folder too: top -> ... -> strFolder -> top. No connection may be writing meanwhile.
inline void LoopFoldersThroughFalseTop(const std::string& path, const std::string& strAccount,
                                       const std::string& strFolder) {
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &pDb), SQLITE_OK);
  const std::string store = "(SELECT id FROM stores WHERE name = '" + strAccount + "')";
  const std::string sql = "UPDATE folders SET parent_id = (SELECT id FROM folders WHERE name = '" +
                          strFolder + "' AND store_id = " + store +
                          ") WHERE role = 1 AND parent_id IS NULL AND store_id = " + store +
                          "; UPDATE folders SET role = 1 WHERE name = '" + strFolder +
                          "' AND store_id = " + store + ";";
  char* pszError = nullptr;
  EXPECT_EQ(sqlite3_exec(pDb, sql.c_str(), nullptr, nullptr, &pszError), SQLITE_OK)
      << (pszError != nullptr ? pszError : "");
  sqlite3_free(pszError);
  EXPECT_EQ(sqlite3_changes(pDb), 1);
  sqlite3_close(pDb);
}
