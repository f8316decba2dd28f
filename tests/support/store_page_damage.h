// Damage to a store file as a failing disk leaves it: a page of the messages table
// overwritten with garbage, in the middle of the file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

// Overwrites a leaf page of the messages table in the middle of the file with garbage; the
// table's last page stays whole, so the folder opens and the damage is met while reading. No
// connection may hold the file open meanwhile.
inline void DamageMessagesPage(const std::string& path) {
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &pDb), SQLITE_OK);
  sqlite3_exec(pDb, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  std::vector<int> pages;
  int nPageSize = 0;
  sqlite3_stmt* pStmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(pDb,
                               "SELECT pageno, pgsize FROM dbstat WHERE name = 'messages' AND "
                               "pagetype = 'leaf' ORDER BY pageno",
                               -1, &pStmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(pDb);
  while (sqlite3_step(pStmt) == SQLITE_ROW) {
    pages.push_back(sqlite3_column_int(pStmt, 0));
    nPageSize = sqlite3_column_int(pStmt, 1);
  }
  sqlite3_finalize(pStmt);
  sqlite3_close(pDb);
  ASSERT_GE(pages.size(), 3u);
  std::vector<char> garbage(static_cast<size_t>(nPageSize), '\x5a');
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  off_t offset = static_cast<off_t>(pages[pages.size() / 2] - 1) * nPageSize;
  ASSERT_EQ(pwrite(fd, garbage.data(), garbage.size(), offset),
            static_cast<ssize_t>(garbage.size()));
  close(fd);
}
