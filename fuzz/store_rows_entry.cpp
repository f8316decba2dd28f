// Fuzz entry: the rows of a valid store changed. A store is built once (the tool's demo, a
// second account with nested folders, an imported mbox, queued mail, a filled SIM); each input
// is read as a short program of row changes (values of any type set into any column, rows
// deleted, folders, properties and SIM rows added, folders linked to others) applied to a fresh
// copy of it. Then the inbox's store access runs over it (the accounts, the folder tree, every
// folder's contents sorted by each key both ways, message opens, copies to the SIM and back,
// moves, copies and deletes of messages, a folder moved to Deleted Items, Empty Deleted Items,
// the SIM card), and then the tool's reading and writing commands.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/list/account_rows.h"
#include "app/list/sim_copy.h"
#include "app/store/folder_tree.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_message.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"
#include "app/store/store_session.h"
#include "platform/mapi/mapi.h"
#include "platform/sim/sim.h"
#include "platform/sys/debug.h"
#include "platform/win/shellui/msgbox.h"
#include "tools/morvane-store/store_tool.h"

namespace {

// These bounds keep one input's run short: the later passes cost roughly accounts times folders
// times messages times sort orders, so raising one multiplies the rest.
constexpr int kMaxChanges = 24;
constexpr size_t kMaxAccounts = 4;
constexpr size_t kMaxFolders = 12;
constexpr int kMaxMessages = 6;
// Integers at and beside the edges of the 32-bit and 64-bit ranges, where narrowing or arithmetic
// on a stored value goes wrong first. BindValue indexes this modulo its length, so adding an entry
// changes what existing inputs mean.
const int64_t kExtremes[] = {std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max(),
                             -1,
                             0,
                             1,
                             2147483647,
                             -2147483648LL,
                             4294967296LL,
                             116444736000000000LL,
                             0x7FFFFFFFFFFFFFFFLL - 1};
// 0.5 stays a real even in an INTEGER column, while SQLite stores 3.0 there as the integer 3. The
// two huge values lie outside the int64 range.
const double kReals[] = {0.5, -1e300, 1e300, 3.0, -0.0};

struct Table {
  std::string strName;
  std::string strKey;  // the columns that pick one row
  std::vector<std::string> columns;
};

// The pristine store is kept as bytes in memory, so each input starts from the same rows whatever
// the previous one did to strPath.
struct Template {
  std::string strDir;
  std::string strPath;  // the copy each input changes
  // strWal stays empty when the finished store has no WAL beside it.
  std::string strDb, strWal;
  std::vector<Table> tables;
};

// The side files must go with the database: a WAL or journal left by the previous input could
// otherwise be applied to the next copy. A file that does not exist is simply passed over.
void RemoveFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".bell"})
    unlink((path + suffix).c_str());
}

// A missing file reads as an empty string, which is how Store() notices that there is no WAL.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// The tool's messages are not wanted on the terminal: only that the commands end.
int Tool(std::vector<std::string> args, const std::string& path) {
  // The store option goes in front of the command, so callers name only the command and its
  // arguments.
  args.insert(args.begin(), {"--store", path});
  // Flushing on both sides of the switch keeps earlier text on the real stderr and the tool's text
  // in /dev/null. The descriptor is put back afterwards so that a crash report still reaches the
  // terminal.
  fflush(stderr);
  int saved = dup(2);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  close(null);
  int rc = RunStoreTool(args);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  return rc;
}

// Takes tables and columns from the finished store itself, so a schema change needs no edit here.
// The fixed name order matters: inputs choose tables by index.
std::vector<Table> ReadTables(const std::string& path) {
  std::vector<Table> tables;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) abort();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name, sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE type ="
                     " 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     -1, &stmt, nullptr);
  // The names are copied out first because SQLite's text pointers last only until the next step,
  // and stmt is reused for the column queries below.
  std::vector<std::pair<std::string, bool>> names;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    names.push_back({reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     sqlite3_column_int(stmt, 1) != 0});
  sqlite3_finalize(stmt);
  for (const auto& name : names) {
    Table table;
    table.strName = name.first;
    std::string key;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + name.first + ")").c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      table.columns.push_back(column);
      // Two key columns a and b give "a, b", a list that RowOf can put on both sides of its IN.
      if (sqlite3_column_int(stmt, 5) > 0) key += (key.empty() ? "" : ", ") + column;
    }
    sqlite3_finalize(stmt);
    // A WITHOUT ROWID table has no rowid to select by, but must have a primary key, so the key is
    // never empty there.
    table.strKey = name.second ? key : "rowid";
    tables.push_back(table);
  }
  sqlite3_close(db);
  return tables;
}

// Builds the template on the first call and returns the same one afterwards. It is never freed,
// because the exit handler still needs its paths.
const Template& Store() {
  static Template* made = [] {
    auto* t = new Template;
    // In memory where it can be: every input's writes sync the file many times.
    char pattern[] = "/dev/shm/morvane-fuzz-rows-XXXXXX";
    char fallback[] = "/tmp/morvane-fuzz-rows-XXXXXX";
    // mkdtemp fills in the pattern in place and returns a pointer to that local array, so the path
    // is copied into strDir before the array goes away.
    const char* dir = mkdtemp(pattern);
    if (!dir && !(dir = mkdtemp(fallback))) abort();
    t->strDir = dir;
    t->strPath = t->strDir + "/store.db";
    if (!freopen("/dev/null", "w", stdout)) abort();
    PlatformSetDebugSink([](const std::wstring&) {});
    const std::string base = t->strDir + "/template.db";
    const std::string mbox = t->strDir + "/mail.mbox";
    WriteFile(mbox,
              "From ann@example.com Mon Jan  1 10:00:00 2024\nFrom: Ann <ann@example.com>\n"
              "Subject: First\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\nHello\n\n"
              "From bob@example.com Tue Jan  2 11:00:00 2024\nFrom: Bob <bob@example.com>\n"
              "Subject: Second\nDate: Tue, 2 Jan 2024 11:00:00 +0000\nMessage-ID: <b@x>\n\n"
              "Again\n");
    // The order matters: Projects, 2008 and Old each name the folder before as parent, giving a
    // chain three deep under Inbox, and Archive is added before the import that fills it.
    const std::vector<std::vector<std::string>> steps = {
        {"demo"},
        {"add-account", "Second", "--email", "second@example.com"},
        {"add-folder", "Second", "Projects", "--parent", "Inbox"},
        {"add-folder", "Second", "2008", "--parent", "Inbox/Projects"},
        {"add-folder", "Second", "Old", "--parent", "Inbox/Projects/2008"},
        {"add-folder", "Second", "Archive"},
        {"import", "Second", mbox, "Archive", "--quiet"},
        {"deliver-mail", "Second", "--from", "Eve <eve@example.com>", "--subject", "Hi", "--body",
         "Text"},
        {"queue", "Second", "--from", "Eve <eve@example.com>", "--subject", "Later", "--body",
         "Soon"},
        {"deliver-sms", "--from", "+441234", "--text", "On the card", "--sim"},
        {"sim", "--fill"},
    };
    // A failed step stops the whole run; otherwise every later input would quietly test a poorer
    // store.
    for (const auto& step : steps)
      if (Tool(step, base) != 0) abort();
    // Committed rows may still be only in the WAL, so both files are kept. They are read together
    // before ReadTables opens the store: closing the last connection can move the WAL into the
    // database and delete it, and halves from either side of that would not match.
    t->strDb = ReadFile(base);
    t->strWal = ReadFile(base + "-wal");
    t->tables = ReadTables(base);
    RemoveFiles(base);
    unlink(mbox.c_str());
    // rmdir needs an empty directory, which is why the template and the mbox were removed above.
    // The lambda captures nothing, as atexit takes a plain function; it reaches made because that
    // is static.
    std::atexit([] {
      RemoveFiles(made->strPath);
      rmdir(made->strDir.c_str());
    });
    return t;
  }();
  return *made;
}

// The input, read a few bytes at a time; past its end every read gives 0.
class CReader {
 public:
  // Keeps only the pointer, so the input must outlive the reader.
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool AtEnd() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // The first byte is the highest: seven zero bytes and then 5 give 5, while a lone 1 at the end
  // of the input gives 1 shifted left by 56. Shifting unsigned keeps the top bit from overflowing
  // a signed type.
  int64_t Int64() {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | Byte();
    return static_cast<int64_t>(value);
  }
  // The length byte is taken modulo max + 1, so max itself can occur: with max 32, a byte of 40
  // gives length 7. At the end of the input the string is cut short, not padded with zeros.
  std::string Bytes(size_t max) {
    size_t n = Byte() % (max + 1);
    std::string bytes;
    while (n-- > 0 && !AtEnd()) bytes += static_cast<char>(Byte());
    return bytes;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// One value of any type, bound at index i.
void BindValue(CReader& in, sqlite3_stmt* stmt, int i) {
  // The first byte picks the kind, and each kind then takes its own number of bytes. Past the end
  // of the input the byte is 0, so the remaining values become NULL.
  switch (in.Byte() % 9) {
    case 0:
      sqlite3_bind_null(stmt, i);
      break;
    case 1:
      // One signed byte, -128 to 127: 255 becomes -1.
      sqlite3_bind_int64(stmt, i, static_cast<int8_t>(in.Byte()));
      break;
    case 2:
      sqlite3_bind_int64(stmt, i, kExtremes[in.Byte() % (sizeof kExtremes / sizeof *kExtremes)]);
      break;
    case 3:
      sqlite3_bind_int64(stmt, i, in.Int64());
      break;
    case 4: {
      std::string text = in.Bytes(32);
      // SQLITE_TRANSIENT makes SQLite copy the bytes now; the string is gone by the time the
      // statement runs. The text may hold zero bytes or invalid UTF-8.
      sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case 5: {
      // 70000 characters are more than a 16-bit length can hold (65535), and cost only one byte of
      // input.
      std::string text(70000, static_cast<char>('a' + in.Byte() % 26));
      sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case 6: {
      std::string blob = in.Bytes(64);
      // An empty string still has a non-null data pointer, so this binds a blob of length zero,
      // not NULL.
      sqlite3_bind_blob(stmt, i, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      break;
    }
    case 7:
      sqlite3_bind_double(stmt, i, kReals[in.Byte() % (sizeof kReals / sizeof *kReals)]);
      break;
    default:
      sqlite3_bind_int64(stmt, i, in.Byte() % 64);  // an id of some row, likely
      break;
  }
}

// Runs sql with its "?" bound from the input in order; a change SQLite refuses is skipped.
void Change(sqlite3* db, CReader& in, const std::string& sql, int nRowPicks) {
  sqlite3_stmt* stmt = nullptr;
  // The SQL names columns directly, so a statement that does not fit the schema is dropped here,
  // before it takes any bytes from the input.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
  int params = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= params; ++i) {
    // Row picks are the last nRowPicks parameters. For "SET c = ?" followed by RowOf, with one
    // pick, parameter 1 is a free value and parameter 2 an offset of 0 to 255. An offset past the
    // last row selects nothing, and the statement changes nothing.
    if (i > params - nRowPicks)
      sqlite3_bind_int64(stmt, i, in.Byte());  // which row: its place in key order
    else
      BindValue(in, stmt, i);
  }
  // The result is ignored on purpose: a broken constraint is an ordinary outcome, and the next
  // change goes ahead.
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

// Adds exactly one "?", the offset, at the end of the statement, so callers pass 1 for nRowPicks.
// Comparing a column list with IN works for a rowid and for a key of several columns alike.
std::string RowOf(const Table& table) {
  return " WHERE (" + table.strKey + ") IN (SELECT " + table.strKey + " FROM " + table.strName +
         " ORDER BY " + table.strKey + " LIMIT 1 OFFSET ?)";
}

void ApplyChanges(CReader& in, const Template& store) {
  sqlite3* db = nullptr;
  // A plain connection is used because SQLite by default does not enforce foreign keys on it, so
  // rows can be left pointing at nothing. A failed open still hands back a handle that must be
  // closed.
  if (sqlite3_open(store.strPath.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  // Each round takes a table byte and a kind byte, even for kinds that ignore the table. Without a
  // transaction around the loop, every change commits by itself and a refused one undoes none of
  // the others.
  for (int n = 0; n < kMaxChanges && !in.AtEnd(); ++n) {
    const Table& table = store.tables[in.Byte() % store.tables.size()];
    // Column updates own two of the seven values, so they come up twice as often as any other
    // kind.
    switch (in.Byte() % 7) {
      case 0:
      case 1: {
        const std::string& column = table.columns[in.Byte() % table.columns.size()];
        Change(db, in, "UPDATE " + table.strName + " SET " + column + " = ?" + RowOf(table), 1);
        break;
      }
      case 2:
        Change(db, in, "DELETE FROM " + table.strName + RowOf(table), 1);
        break;
      case 3:
        // No row picks here: every column, the store and parent ids included, can get a value of
        // any type.
        Change(db, in,
               "INSERT INTO folders(store_id, parent_id, name, folder_type, role)"
               " VALUES(?, ?, ?, ?, ?)",
               0);
        break;
      case 4:
        // OR REPLACE lets a row with an existing key overwrite the old one where a plain INSERT
        // would be refused.
        Change(db, in,
               "INSERT OR REPLACE INTO message_props(message_id, tag, value) VALUES(?, ?, ?)", 0);
        break;
      case 5:
        Change(db, in,
               "INSERT OR REPLACE INTO sim_messages(slot, address, address_type, num_plan,"
               " receive_time, header, text) VALUES(?, ?, ?, ?, ?, ?, ?)",
               0);
        break;
      // The first offset picks the new parent and the second the folder that moves. Equal offsets
      // make a folder its own parent.
      default:
        // One folder made the child of another: loops and false tops.
        Change(db, in,
               "UPDATE folders SET parent_id = (SELECT id FROM folders ORDER BY id LIMIT 1 OFFSET"
               " ?) WHERE id = (SELECT id FROM folders ORDER BY id LIMIT 1 OFFSET ?)",
               2);
        break;
    }
  }
  sqlite3_close(db);
}

// Stands in for the message box of the SIM copy code, so that no run waits for a user.
int AnswerOk(HWND, LPCWSTR, LPCWSTR, UINT) {
  return IDOK;
}

// Every entry of the tree, opened or not, up to a bound.
void CollectFolders(CFolderNode* pNode, std::vector<FOLDERENTRY*>* pFolders) {
  // Goes depth first, a parent before its children. The pointers refer into the tree's own
  // entries, so they hold only until the tree is changed or cleared. Each level adds an entry
  // before going deeper, so the bound limits the depth too.
  for (FOLDERENTRY& entry : pNode->entries) {
    if (pFolders->size() >= kMaxFolders) return;
    pFolders->push_back(&entry);
    if (entry.pChild) CollectFolders(entry.pChild.get(), pFolders);
  }
}

// A folder's contents as the list reads them, in each of its orders.
std::vector<MessageItem> ReadContents(CMAPIEX& mapi) {
  static const ULONG kKeys[] = {PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME_W, PR_SUBJECT_W,
                                PR_MESSAGE_CLASS_W};
  std::vector<MessageItem> rows;
  if (mapi.GetContentsTable() == nullptr) return rows;
  mapi.GetItemCount();
  // Four keys in two orders make eight passes of at most kMaxMessages rows.
  for (ULONG key : kKeys) {
    for (ULONG order : {TABLE_SORT_DESCEND, TABLE_SORT_ASCEND}) {
      if (!mapi.SortContents(order, key)) continue;
      CMapiMessage message;
      std::vector<MessageItem> read;
      for (int n = 0; n < kMaxMessages && mapi.NextMessage(message, false); ++n) {
        MessageItem item;
        item.strName = message.GetDisplayName();
        item.strSubject = message.GetSubject();
        item.strTime = message.GetTimeText();
        item.strAddress = message.GetSenderAddress();
        item.strClass = message.GetMessageClass();
        item.dwFlags = static_cast<DWORD>(message.GetMessageFlags());
        item.nSimIndex = message.GetSimIndex();
        // Called only to run the conversion on a changed time value; the text is not kept.
        message.GetModificationTimeText();
        const CEntryID& id = message.GetEntryID();
        item.SetEntryID(id.Size(), id.Bytes());
        read.push_back(std::move(item));
      }
      // Each pass replaces the one before, so the caller gets the rows of the last order that
      // could be sorted, not the same messages eight times.
      rows.swap(read);
    }
  }
  return rows;
}

// Opens as the viewer and the SIM copy do, copies to the SIM and back.
void OpenMessages(CMAPIEX& mapi, const std::wstring& strAccount,
                  const std::vector<MessageItem>& rows) {
  CStoreSession session(strAccount.c_str());
  for (const MessageItem& row : rows) {
    // After row changes an id that was just listed may no longer open, so this is skipped and not
    // treated as an error.
    if (FAILED(session.OpenEntry(row.cbEntryID(), row.lpEntryID()))) continue;
    std::wstring strText;
    SYSTEMTIME st;
    session.GetStringProperty(PR_SENDER_EMAIL_ADDRESS_W, strText);
    session.GetStringProperty(PR_BODY_W, strText);
    session.GetTimeProperty(PR_MESSAGE_DELIVERY_TIME, st);
    session.GetTimeProperty(PR_LAST_MODIFICATION_TIME, st);
  }
  if (rows.empty()) return;
  // The request only points to the rows and the session object, so both must stay alive through
  // the copies. Selection 0 is the first row.
  SimCopyRequest request;
  request.pRows = &rows;
  request.nSelection = 0;
  request.strAccountName = strAccount;
  request.pMapi = &mapi;
  CopyToSim(request);
  // The index was read before CopyToSim ran, so it is the message's original one; 0 counts as not
  // on the SIM for the delete below.
  CopyToPhone(request, rows[0].nSimIndex);
  if (rows[0].nSimIndex != 0) DeleteFromSim(rows[0].nSimIndex);
}

// Moves the first message to another folder, copies the second, deletes the third.
void MoveCopyDelete(CMAPIEX& mapi, const std::vector<MessageItem>& rows, const CEntryID& destID) {
  // The source is the folder that RunInbox opened last with true, which made it the current one.
  // It belongs to mapi and is not freed here, unlike the destination, which is opened with false
  // and owned by dest.
  CMapiFolder* pCurrent = mapi.GetCurrentFolder();
  IMAPIFolder* pFrom = pCurrent != nullptr ? pCurrent->GetFolder() : nullptr;
  if (pFrom == nullptr || rows.empty()) return;
  std::unique_ptr<CMapiFolder> dest(mapi.OpenFolder(destID.Size(), destID.Bytes(), false));
  IMAPIFolder* pTo = dest ? dest->GetFolder() : nullptr;
  // Each message goes in a list of its own, so a failure on one does not hold back the others.
  // When the destination cannot be opened, all three are deleted instead.
  for (size_t i = 0; i < rows.size() && i < 3; ++i) {
    SBinary bin = {rows[i].cbEntryID(), const_cast<BYTE*>(rows[i].lpEntryID())};
    ENTRYLIST list = {1, &bin};
    if (i == 2 || pTo == nullptr)
      pFrom->DeleteMessages(&list, 0, nullptr, 0);
    else
      pFrom->CopyMessages(&list, nullptr, pTo, 0, nullptr, i == 0 ? MESSAGE_MOVE : 0);
  }
}

void RunInbox(const std::string& path) {
  // The path is process-wide and has to be set before the session logs on; it is cleared on the
  // way out so nothing carries over to the next input.
  PlatformSetStorePath(path.c_str());
  SetSimCopyMessageBox(&AnswerOk);
  std::vector<std::wstring> accounts;
  {
    CMAPIEX mapi;
    mapi.Initialize();
    if (!mapi.Logon()) {
      PlatformSetStorePath(nullptr);
      return;
    }
    std::vector<MessageItem> rows;
    // The names are collected before any store is opened, since the work below changes the rows
    // they come from.
    EnumerateAccounts(mapi, rows);
    for (const MessageItem& row : rows)
      if (!row.strName.empty() && accounts.size() < kMaxAccounts) accounts.push_back(row.strName);
    for (const std::wstring& strAccount : accounts) {
      if (!mapi.OpenStore(strAccount.c_str())) continue;
      CFolderNode tree;
      // A root opened with false belongs to the caller. It is needed only while the tree is built,
      // so it is freed at once.
      if (CMapiFolder* pRoot = mapi.OpenRootFolder(false)) {
        BuildFolderTree(pRoot, &tree);
        delete pRoot;
      }
      CountVisibleFolders(&tree);
      std::vector<FOLDERENTRY*> folders;
      CollectFolders(&tree, &folders);
      for (size_t f = 0; f < folders.size(); ++f) {
        const CEntryID& id = folders[f]->entryID;
        if (mapi.OpenFolder(id.Size(), id.Bytes(), true) == nullptr) continue;
        std::vector<MessageItem> rows = ReadContents(mapi);
        OpenMessages(mapi, strAccount, rows);
        // The destination is the next folder, wrapping round: with three folders 0 goes to 1, 1 to
        // 2 and 2 to 0. A single folder is its own destination.
        MoveCopyDelete(mapi, rows, folders[(f + 1) % folders.size()]->entryID);
      }
      // A folder moved to Deleted Items as the folder dialog deletes one, then Empty Deleted
      // Items as the main window does it.
      CStoreSession session(strAccount.c_str());
      // Opening Deleted Items this way also makes it the session's folder, which is the
      // destination of the move below and what EmptyFolder works on.
      const CEntryID deletedID = session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
      if (!folders.empty() && !deletedID.IsEmpty()) {
        std::unique_ptr<CMapiFolder> root(mapi.OpenRootFolder(false));
        const CEntryID& last = folders.back()->entryID;
        if (root && root->GetFolder() != nullptr && session.GetFolder() != nullptr)
          root->GetFolder()->CopyFolder(last.Size(), AsEntryID(last.Bytes()), nullptr,
                                        session.GetFolder(), nullptr, 0, nullptr, FOLDER_MOVE);
      }
      session.EmptyFolder();
      // Comes last, because folders still points into the tree until here.
      ClearFolderTree(&tree);
    }
    mapi.Logout();
    mapi.Uninitialize();
  }
  // The SIM is opened after the inbox session has ended. Slots 1 to 4 are read before slot 1 is
  // deleted, so the reads see whatever the inbox left.
  HSIM sim = nullptr;
  if (SUCCEEDED(SimInitialize(0, nullptr, 0, &sim))) {
    DWORD used = 0, total = 0;
    SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
    SIMMESSAGE message = {};
    message.cbSize = sizeof message;
    for (DWORD slot = 1; slot <= 4; ++slot) SimReadMessage(sim, SIM_SMSSTORAGE_SIM, slot, &message);
    SimDeleteMessage(sim, SIM_SMSSTORAGE_SIM, 1);
    SimDeinitialize(sim);
  }
  SetSimCopyMessageBox(nullptr);
  PlatformSetStorePath(nullptr);
}

std::vector<std::string> StoreNames(const std::string& path) {
  std::vector<std::string> names;
  sqlite3* db = nullptr;
  // Read-only, so that listing the names leaves the store as the inbox left it.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // Fails when the query does not fit the store, which leaves the list empty. A NULL name comes
    // back as a null pointer and is skipped; finalize accepts the null statement of a failed
    // prepare.
    if (sqlite3_prepare_v2(db, "SELECT name FROM stores ORDER BY id LIMIT 4", -1, &stmt, nullptr) ==
        SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const unsigned char* text = sqlite3_column_text(stmt, 0))
          names.push_back(reinterpret_cast<const char*>(text));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return names;
}

// The reading commands on every account; the writing ones on one the input picks.
void RunTool(const std::string& path, uint8_t pick) {
  // The names are read once, before any command writes. Exit codes are ignored throughout, since a
  // command may rightly refuse a damaged store.
  std::vector<std::string> names = StoreNames(path);
  Tool({"accounts"}, path);
  Tool({"sim"}, path);
  Tool({"queue"}, path);
  for (const std::string& name : names) {
    // An empty name, or one starting with a dash, could be taken for something other than an
    // account on the command line.
    if (name.empty() || name[0] == '-') continue;
    Tool({"folders", name}, path);
    Tool({"--json", "list", name}, path);
  }
  if (names.empty()) return;
  // The list cannot be empty here, so the modulo is defined: a pick of 6 among 4 names takes index
  // 2.
  const std::string& name = names[pick % names.size()];
  if (name.empty() || name[0] == '-') return;
  Tool({"list", name, "Drafts"}, path);
  Tool({"mark", name, "--read", "--all"}, path);
  Tool({"add-folder", name, "Fuzzed", "--parent", "Inbox"}, path);
  Tool({"deliver-mail", name, "--from", "Al <al@example.com>", "--subject", "S", "--body", "B"},
       path);
  Tool({"deliver-sms", "--from", "+1", "--text", "t", "--sim"}, path);
  // Deleting the account comes last because the commands above need it.
  Tool({"delete-account", name}, path);
}

}  // namespace

// Puts a fresh copy of the template in place, changes its rows as the input says, then runs the
// inbox and the tool over the same file in turn, so the tool also meets what the inbox wrote. An
// empty input makes no changes and runs both over the template as built.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Template& store = Store();
  RemoveFiles(store.strPath);
  WriteFile(store.strPath, store.strDb);
  if (!store.strWal.empty()) WriteFile(store.strPath + "-wal", store.strWal);
  CReader in(data, size);
  ApplyChanges(in, store);
  RunInbox(store.strPath);
  // The last byte picks the account and is also part of the change program, so altering it can
  // affect both.
  RunTool(store.strPath, size > 0 ? data[size - 1] : 0);
  return 0;
}
