// Accounts, folders and the listing of messages.
#include <cstdio>

#include "platform/mail/account_secret.h"
#include "platform/mapi/text.h"
#include "platform/sys/text.h"
#include "tools/morvane-store/tool_commands.h"

int CTool::Accounts() {
  // Both forms print from this one list, in the order ListStores gives; an empty list prints "[]"
  // in JSON and nothing in plain form.
  std::vector<StoreInfo> stores = ListStores(*m_db);
  if (m_bJson) {
    std::printf("[");
    // The text of ServersJson follows the default flag with no separator, so it must bring its own
    // leading comma or be empty.
    for (size_t i = 0; i < stores.size(); ++i)
      std::printf("%s{\"name\": %s, \"email\": %s, \"default\": %s%s}", i ? ", " : "",
                  JsonText(stores[i].strName).c_str(), JsonText(stores[i].strEmail).c_str(),
                  stores[i].bDefault ? "true" : "false", ServersJson(stores[i].nId).c_str());
    std::printf("]\n");
  } else {
    for (const StoreInfo& store : stores) std::printf("%s\n", PlainText(store.strName).c_str());
  }
  return kExitOk;
}

int CTool::AddAccount(const std::string& name, const std::string& email) {
  // Refuses a name that is empty or made only of blanks, tabs and line ends.
  if (name.find_first_not_of(" \t\r\n") == std::string::npos)
    return Usage("the account name is empty");
  StoreInfo existing;
  if (FindStoreByName(*m_db, name, &existing)) return Fail("account exists: " + name);
  // A bare address gets the account name in front and angle brackets around it. An --email value
  // that already contains "<" is taken as complete and kept unchanged.
  std::string address = email.find('<') == std::string::npos ? name + " <" + email + ">" : email;
  int64_t id = 0;
  if (FAILED(CreateStore(*m_db, name, address, &id))) return Fail("cannot add the account");
  return kExitOk;
}

int CTool::DeleteAccount(const std::string& name) {
  StoreInfo store;
  if (!FindAccount(name, &store)) return kExitFailure;
  if (store.bPlatform) return Fail("the platform's account cannot be deleted: " + name);
  if (FAILED(DeleteStore(*m_db, store.nId))) return Fail("cannot delete the account");
  // Comes after the deletion has succeeded: if DeleteStore fails, the account is still there and
  // keeps its password.
  ForgetAccountSecret(SecretKeyPath(), name);
  return kExitOk;
}

int CTool::Folders(const std::string& account) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  int64_t root = FolderOfRole(*m_db, store.nId, kRoleSubtree);
  std::vector<FolderNode> nodes;
  // The whole walk is read before anything is printed, so a damaged store gives an error and not
  // the start of a JSON array.
  if (FAILED(FolderSubtree(*m_db, root, &nodes))) return Damaged();
  if (m_bJson) std::printf("[");
  bool first = true;
  int hiddenDepth = -1;  // the search root and everything below it stay hidden from users
  for (const FolderNode& node : nodes) {
    // Relies on the walk listing a folder directly before its subtree. With the search root at
    // depth 1, hiddenDepth becomes 1 and folders at depth 2 or more are skipped; the next folder
    // at depth 1 passes this test and sets the value back to -1, unless it is a search root too.
    if (hiddenDepth >= 0 && node.nDepth > hiddenDepth) continue;
    hiddenDepth = node.info.nRole == kRoleSearchRoot ? node.nDepth : -1;
    if (hiddenDepth >= 0) continue;
    const FolderInfo& folder = node.info;
    if (m_bJson) {
      std::printf("%s{\"name\": %s, \"depth\": %d, \"messages\": %lld, \"unread\": %lld}",
                  first ? "" : ", ", JsonText(folder.strName).c_str(), node.nDepth,
                  static_cast<long long>(CountMessages(*m_db, folder.nId, false)),
                  static_cast<long long>(CountMessages(*m_db, folder.nId, true)));
    } else {
      // Two blanks for each level, so a folder at depth 2 is indented by four.
      std::printf("%s%s\n", std::string(static_cast<size_t>(node.nDepth) * 2, ' ').c_str(),
                  PlainText(folder.strName).c_str());
    }
    first = false;
  }
  if (m_bJson) std::printf("]\n");
  return kExitOk;
}

int CTool::Damaged() {
  // Shared by the folder commands, so that a loop found while listing, searching or adding is
  // reported in the same words and with the same status.
  return Fail("the message store is damaged (its folders loop back on themselves): " +
              m_db->Path());
}

int CTool::FolderRefused(HRESULT hr, const std::string& what) {
  // Damage is reported without the caller's text, because the name asked for is not the cause. For
  // the other errors that text is the message, with the depth limit added when the folder would
  // lie too deep.
  if (hr == MAPI_E_CORRUPT_STORE) return Damaged();
  if (hr == MAPI_E_TOO_BIG)
    return Fail(what + ": it would nest deeper than " + std::to_string(kMaxFolderDepth) +
                " levels");
  return Fail(what);
}

int CTool::AddFolder(const std::string& account, const std::string& name,
                     const std::string& parent) {
  // Folder paths are split at '/': a name holding one could never be reached again.
  if (name.find('/') != std::string::npos) return Usage("a folder name may not contain '/'");
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  // Without --parent the new folder goes directly under the top of the account's visible folders.
  int64_t parentId = FolderOfRole(*m_db, store.nId, kRoleSubtree);
  // The assignment inside the condition replaces the default parent only when one was named. A
  // negative result was already reported by FindFolder, so only 0 gets a message here.
  if (!parent.empty() && (parentId = FindFolder(store, parent)) <= 0)
    return parentId < 0 ? kExitFailure : Fail("no such folder: " + parent);
  int64_t id = 0;
  HRESULT hr = CreateFolder(*m_db, parentId, name, false, &id);
  // A name already taken is told apart from the other refusals, since the user can cure it by
  // choosing another name.
  if (hr == MAPI_E_COLLISION) return Fail("folder exists: " + name);
  if (FAILED(hr)) return FolderRefused(hr, "cannot add the folder " + name);
  return kExitOk;
}

int CTool::List(const std::string& account, const std::string& folderName) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  int64_t folder = FindFolder(store, folderName);
  // As in AddFolder, -1 has been reported already and 0 has not.
  if (folder <= 0) return folder < 0 ? kExitFailure : Fail("no such folder: " + folderName);
  // Held until the last row is printed, so other threads that take this mutex cannot use the store
  // between two steps of the query.
  std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
  // Newest first by delivery time, or by the last change where there is none. Messages of the same
  // time follow in id order, which keeps the listing stable from run to run.
  CStatement stmt = m_db->Prepare(
      "SELECT coalesce(sender_name, ''), coalesce(subject, ''), coalesce(delivery_time,"
      " mod_time), flags, coalesce(class, '') FROM messages WHERE folder_id = ?"
      " ORDER BY coalesce(delivery_time, mod_time) DESC, id");
  stmt.Bind(1, folder);
  if (m_bJson) std::printf("[");
  bool first = true;
  while (stmt.Step() == SQLITE_ROW) {
    bool read = (stmt.Int(3) & MSGFLAG_READ) != 0;
    std::string time = LocalTimeText(stmt.Int(2));
    // The message class appears only in the JSON form; the plain line has four fields separated by
    // tabs.
    if (m_bJson)
      std::printf("%s{\"from\": %s, \"subject\": %s, \"time\": %s, \"read\": %s, \"class\": %s}",
                  first ? "" : ", ", JsonText(stmt.Text(0)).c_str(), JsonText(stmt.Text(1)).c_str(),
                  JsonText(time).c_str(), read ? "true" : "false", JsonText(stmt.Text(4)).c_str());
    else
      std::printf("%s\t%s\t%s\t%s\n", PlainText(stmt.Text(0)).c_str(),
                  PlainText(stmt.Text(1)).c_str(), time.c_str(), read ? "read" : "unread");
    first = false;
  }
  if (m_bJson) std::printf("]\n");
  return kExitOk;
}

bool CTool::FindAccount(const std::string& name, StoreInfo* store) {
  // A failure is reported here, so callers just return kExitFailure and must not print a second
  // message.
  if (FindStoreByName(*m_db, name, store)) return true;
  Fail("no such account: " + name);
  return false;
}

// A folder by name anywhere in the store, or by path from the top ("Inbox/Work"); 0 when there
// is none, -1 (reported) when the store's folders are damaged.
int64_t CTool::FindFolder(const StoreInfo& store, const std::string& rawPath) {
  const std::string path = ValidUtf8(rawPath);  // as the stored names were written
  int64_t current = FolderOfRole(*m_db, store.nId, kRoleSubtree);
  size_t start = 0;
  bool isPath = path.find('/') != std::string::npos;
  if (!isPath) {
    std::vector<FolderNode> nodes;
    if (FAILED(FolderSubtree(*m_db, current, &nodes))) {
      Damaged();
      return -1;
    }
    // A bare name is looked for at any depth, while a path must start at the top: "Work" finds
    // Inbox/Work, but "Work/Old" needs Work to be a top folder.
    return FindByName(nodes, 0, nodes.size(), path);
  }
  // For "Inbox/Work" the first round takes characters 0 to 4 and sets start to 6; the second finds
  // no slash, takes "Work" and stops. A part that is not found makes current 0 and ends the loop.
  // After a trailing slash start equals the size, so an empty name is looked up as the last part.
  while (current && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int64_t next = 0;
    for (const FolderInfo& child : ChildFolders(*m_db, current))
      if (child.strName == part) next = child.nId;
    current = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return current;
}

// The first folder of that name among the walk's folders at the top of nodes[begin, end), then
// within each of their subtrees in turn.
int64_t CTool::FindByName(const std::vector<FolderNode>& nodes, size_t begin, size_t end,
                          const std::string& name) {
  // An empty range is normal: a folder without children leads here with begin equal to end.
  if (begin >= end) return 0;
  int depth = nodes[begin].nDepth;
  // The whole level is tested before going deeper, so a folder at the top wins over one of the
  // same name inside an earlier folder.
  for (size_t i = begin; i < end; ++i)
    if (nodes[i].nDepth == depth && nodes[i].info.strName == name) return nodes[i].info.nId;
  // Each round covers one folder and its subtree, where next is the first later folder at this
  // level. Below the top, order counts before depth: with Inbox, A, Work, Sent, Work at depths 1,
  // 2, 3, 1, 2 the Work under A is found, because the subtree of Inbox is searched completely
  // before that of Sent.
  for (size_t i = begin; i < end;) {
    size_t next = i + 1;
    while (next < end && nodes[next].nDepth > depth) ++next;
    if (int64_t found = FindByName(nodes, i + 1, next, name)) return found;
    i = next;
  }
  return 0;
}
