// Folders: creating, moving, copying, renaming, deleting and emptying them.
#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/mapi/store_ops.h"
#include "platform/mapi/store_ops_common.h"

using namespace storeops;

namespace {
// A row of "SELECT id, store_id, coalesce(parent_id, 0), name, folder_type, role FROM folders".
FolderInfo FolderOfRow(const CStatement& stmt) {
  // Columns are read by position, so the select lists in LoadFolder, ChildFolders and
  // FolderSubtree must change together with these indexes.
  FolderInfo info;
  info.nId = stmt.Int(0);
  info.nStoreId = stmt.Int(1);
  info.nParentId = stmt.Int(2);
  info.strName = stmt.Text(3);
  info.ulFolderType = static_cast<ULONG>(stmt.Int(4));
  info.nRole = static_cast<int>(stmt.Int(5));
  return info;
}

// Gives 0 when no child has the name, so callers use the result directly as a condition.
int64_t ChildByName(CStoreDb& db, int64_t parentId, const std::string& name) {
  CStatement stmt = db.Prepare("SELECT id FROM folders WHERE parent_id = ? AND name = ?");
  stmt.Bind(1, parentId).Bind(2, name);
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

// The name itself, or "name (2)", "name (3)"... when a sibling already has it.
std::string FreeChildName(CStoreDb& db, int64_t parentId, const std::string& name) {
  std::string candidate = name;
  // With "Reports" and "Reports (2)" taken, the first pass makes "Reports (2)", the second
  // "Reports (3)", and the third lookup finds that one free and ends the loop.
  for (int n = 2; ChildByName(db, parentId, candidate); ++n)
    candidate = name + " (" + std::to_string(n) + ")";
  return candidate;
}

// S_OK when destId lies outside folderId's subtree, MAPI_E_FOLDER_CYCLE when within it, and
// MAPI_E_CORRUPT_STORE when the parent links of the file loop back before reaching the top.
HRESULT CheckOutside(CStoreDb& db, int64_t destId, int64_t folderId) {
  FolderInfo info;
  int steps = 0;
  // Climbs from destId by parent links; LoadFolder refills info before the step reads its parent
  // id, and a parent of 0 ends the climb.
  for (int64_t id = destId; id && LoadFolder(db, id, &info); id = info.nParentId) {
    // The first pass compares destId itself, so putting a folder directly into itself counts as a
    // cycle too.
    if (id == folderId) return MAPI_E_FOLDER_CYCLE;
    // A folder at the deepest level, 256, has 257 folders on its path, the top included, so 257
    // steps still pass and the 258th means a loop or a tree that is too deep.
    if (++steps > kMaxFolderDepth + 1) return MAPI_E_CORRUPT_STORE;
  }
  return S_OK;
}

// folderId and every folder below it, and how many levels they make (folderId alone: 1).
HRESULT CollectSubtree(CStoreDb& db, int64_t folderId, std::vector<int64_t>* ids,
                       int* height = nullptr) {
  std::vector<FolderNode> nodes;
  HRESULT hr = FolderSubtree(db, folderId, &nodes);
  if (FAILED(hr)) return hr;
  // Filled only after the whole walk succeeded, with a folder ahead of its descendants;
  // DeleteFolder relies on that order when it goes through the list backwards.
  ids->push_back(folderId);
  int levels = 1;
  for (const FolderNode& node : nodes) {
    ids->push_back(node.info.nId);
    // A child of folderId has depth 0 and makes two levels with it, hence the 2; a grandchild at
    // depth 1 makes three.
    levels = std::max(levels, node.nDepth + 2);
  }
  if (height) *height = levels;
  return S_OK;
}

// Removes one folder with its messages and their properties, but not its subfolders, and notes no
// record. The caller walks the subtree, announces the deletions and holds the transaction that
// undoes a failure halfway.
HRESULT DeleteFolderRows(CStoreDb& db, int64_t folderId) {
  // The properties go first because the subquery finds them through the message rows, which the
  // next statement deletes.
  CStatement props = db.Prepare(
      "DELETE FROM message_props WHERE message_id IN (SELECT id FROM messages WHERE folder_id = "
      "?)");
  props.Bind(1, folderId);
  if (props.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  CStatement messages = db.Prepare("DELETE FROM messages WHERE folder_id = ?");
  messages.Bind(1, folderId);
  if (messages.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
  CStatement folder = db.Prepare("DELETE FROM folders WHERE id = ?");
  folder.Bind(1, folderId);
  return folder.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
}

// Copies the folder's row, then its messages, then recurses into its children with the new folder
// as their destination. The recursion has no depth limit of its own: CopyFolder first proves the
// subtree to be a bounded tree.
HRESULT CopyFolderTree(CStoreDb& db, int64_t folderId, int64_t destId, int64_t destStoreId,
                       const std::string& name, bool subfolders, int64_t* newId) {
  FolderInfo source;
  if (!LoadFolder(db, folderId, &source)) return MAPI_E_NOT_FOUND;
  // The copy is an ordinary user folder whatever the source was, so copying an Inbox does not give
  // the destination store a second folder of that role.
  HRESULT hr = InsertFolderRow(db, destStoreId, destId, name, FOLDER_GENERIC, kRoleUser, newId);
  if (FAILED(hr)) return hr;
  // The ids are gathered before the first copy, so the rows that the copying adds to the message
  // table cannot turn up in this query.
  CStatement ids = db.Prepare("SELECT id FROM messages WHERE folder_id = ? ORDER BY id");
  ids.Bind(1, folderId);
  std::vector<int64_t> messages;
  while (ids.Step() == SQLITE_ROW) messages.push_back(ids.Int(0));
  for (int64_t messageId : messages) {
    int64_t copyId = 0;
    if (FAILED(hr = CopyMessageRow(db, messageId, destStoreId, *newId, &copyId))) return hr;
  }
  if (!subfolders) return S_OK;
  for (const FolderInfo& child : ChildFolders(db, folderId)) {
    // The new row is already in the table when the children are read, so it would be among them if
    // destId were folderId, and the recursion would then copy the copy.
    if (child.nId == *newId) continue;
    int64_t childCopy = 0;
    // Children keep their names without a collision check, since their new parent was made just
    // above and holds only what is copied here.
    hr = CopyFolderTree(db, child.nId, *newId, destStoreId, child.strName, true, &childCopy);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// What a batch of new folders needs to know of each parent: its store, how deep it lies and
// its children by name, each read once.
class CFolderBatch {
 public:
  explicit CFolderBatch(CStoreDb& db) : m_db(db) {}

  // Finds or makes one folder, working from the cached parent instead of querying for each name. A
  // folder that is already there is taken before the depth check and without a change record, as
  // nothing is written for it.
  HRESULT Make(const std::string& name, int64_t parentId, CChangeLog& log, int64_t* folderId) {
    if (name.empty()) return MAPI_E_INVALID_PARAMETER;
    Parent* parent = Find(parentId);
    if (!parent) return MAPI_E_NOT_FOUND;
    // A parent that exists but has no path to the top is told apart from a missing one, for which
    // Find gives null.
    if (parent->nLevel < 0) return MAPI_E_CORRUPT_STORE;
    auto known = parent->children.find(name);
    if (known != parent->children.end()) {
      *folderId = known->second;
      return S_OK;
    }
    // A parent at level 255 may still get a child, at level 256; a parent at level 256 may not.
    if (parent->nLevel + 1 > kMaxFolderDepth) return MAPI_E_TOO_BIG;
    HRESULT hr = InsertFolderRow(m_db, parent->nStoreId, parentId, name, FOLDER_GENERIC, kRoleUser,
                                 folderId);
    if (FAILED(hr)) return hr;
    log.Note(fnevObjectCreated, MAPI_FOLDER, parent->nStoreId, FolderEid(*folderId),
             FolderEid(parentId));
    // Keeps the cache in step with the table: a later entry of the batch with the same parent and
    // name gets this id instead of a second row.
    parent->children.emplace(name, *folderId);
    // A folder made here has no children yet: it needs no read when it becomes a parent.
    Parent made;
    made.nStoreId = parent->nStoreId;
    made.nLevel = parent->nLevel + 1;
    m_parents.emplace(*folderId, std::move(made));
    return S_OK;
  }

 private:
  // A folder as the batch knows it, read at first use and not read again. It stays true because
  // the batch runs inside one write transaction and Make enters its own additions.
  struct Parent {
    int64_t nStoreId = 0;
    int nLevel = 0;  // FolderLevel: -1 when the links above it do not lead to the top
    std::unordered_map<std::string, int64_t> children;
  };

  // Null when the folder does not exist. The pointer stays valid while more parents are added,
  // because an unordered_map does not move its elements when it grows.
  Parent* Find(int64_t parentId) {
    auto it = m_parents.find(parentId);
    if (it != m_parents.end()) return &it->second;
    FolderInfo info;
    if (!LoadFolder(m_db, parentId, &info)) return nullptr;
    Parent parent;
    parent.nStoreId = info.nStoreId;
    // A level of -1 is stored rather than refused here, so that Make can report the damage.
    parent.nLevel = FolderLevel(m_db, parentId);
    // Children come in id order and emplace keeps the first entry, so of two with the same name
    // the lower id is taken.
    for (const FolderInfo& child : ChildFolders(m_db, parentId))
      parent.children.emplace(child.strName, child.nId);
    return &m_parents.emplace(parentId, std::move(parent)).first->second;
  }

  CStoreDb& m_db;
  // Keyed by folder id; holds both the existing parents that were read and the folders this batch
  // made.
  std::unordered_map<int64_t, Parent> m_parents;
};

}  // namespace

// ---- Folders ---------------------------------------------------------------------------
bool LoadFolder(CStoreDb& db, int64_t folderId, FolderInfo* info) {
  // The mutex is recursive, so FolderSubtree and FolderLevel can hold it over their whole walk and
  // still call in here.
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT id, store_id, coalesce(parent_id, 0), name, folder_type, role FROM folders"
      " WHERE id = ?");
  stmt.Bind(1, folderId);
  // On false, info is left as it was.
  if (stmt.Step() != SQLITE_ROW) return false;
  *info = FolderOfRow(stmt);
  return true;
}

// Gives a finished list rather than an open query, so callers can insert, move or delete folders
// while looping over it. A null parent_id is read as 0 but does not match a parentId of 0 in the
// condition, so such top folders cannot be listed this way.
std::vector<FolderInfo> ChildFolders(CStoreDb& db, int64_t parentId) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  std::vector<FolderInfo> children;
  CStatement stmt = db.Prepare(
      "SELECT id, store_id, coalesce(parent_id, 0), name, folder_type, role FROM folders"
      " WHERE parent_id = ? ORDER BY id");
  stmt.Bind(1, parentId);
  while (stmt.Step() == SQLITE_ROW) children.push_back(FolderOfRow(stmt));
  return children;
}

HRESULT FolderSubtree(CStoreDb& db, int64_t rootId, std::vector<FolderNode>* nodes) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  FolderInfo root;
  // A missing root is not an error here: the result is S_OK with no nodes, so callers that care
  // load the folder first.
  if (!LoadFolder(db, rootId, &root)) return S_OK;
  // The store's folders in one read, linked up in memory: a tree of 100,000 folders takes one
  // statement rather than one a folder.
  std::vector<FolderInfo> folders;
  // Only folders with the root's store_id take part, which is why a move between stores must
  // rewrite that column for the whole subtree.
  CStatement stmt = db.Prepare(
      "SELECT id, store_id, coalesce(parent_id, 0), name, folder_type, role FROM folders"
      " WHERE store_id = ? ORDER BY id");
  stmt.Bind(1, root.nStoreId);
  while (stmt.Step() == SQLITE_ROW) folders.push_back(FolderOfRow(stmt));
  std::unordered_map<int64_t, std::vector<size_t>> children;  // in id order
  // Holds indexes into folders, not copies; the list no longer grows from here on, so indexes and
  // references into it stay good.
  for (size_t i = 0; i < folders.size(); ++i) children[folders[i].nParentId].push_back(i);
  HRESULT hr = S_OK;
  // The root counts as seen from the start. As a folder has a single parent link, the root is the
  // one folder a loop can lead back to, and it is not listed in nodes itself.
  std::unordered_set<int64_t> seen = {rootId};
  // Pending folders, last first, so that the walk visits children in id order.
  std::vector<std::pair<size_t, int>> pending;
  auto pushChildren = [&](int64_t parentId, int depth) {
    auto it = children.find(parentId);
    if (it == children.end()) return;
    // Children 4, 7 and 9 are pushed as 9, 7, 4, so 4 is popped first and its whole branch is
    // walked before 7.
    for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
      pending.push_back({*child, depth});
  };
  pushChildren(rootId, 0);
  while (!pending.empty()) {
    // Refers to the entry in folders, not in pending, so it outlives the pop_back below.
    const FolderInfo& info = folders[pending.back().first];
    int depth = pending.back().second;
    pending.pop_back();
    // A link back into the walk, or a nesting no real tree has: that branch is left out.
    if (!seen.insert(info.nId).second || depth >= kMaxFolderDepth) {
      // Depths 0 to 255 are kept, which below a store's top folder are levels 1 to 256. The error
      // is remembered while the other branches are still walked.
      hr = MAPI_E_CORRUPT_STORE;
      continue;
    }
    nodes->push_back({info, depth});
    pushChildren(info.nId, depth + 1);
  }
  return hr;
}

// Counts the steps up to the subtree folder of the folder's own store: that folder itself gives 0,
// its child 1. A missing folder gives -1 as well, so callers that must tell the two apart load it
// first.
int FolderLevel(CStoreDb& db, int64_t folderId) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  FolderInfo info;
  if (!LoadFolder(db, folderId, &info)) return -1;
  int64_t top = FolderOfRole(db, info.nStoreId, kRoleSubtree);
  int level = 0;
  while (info.nId != top) {
    // Counting comes first, so a loop of parent links ends after kMaxFolderDepth steps. The parent
    // id is passed by value, so LoadFolder may overwrite info while using it.
    if (++level > kMaxFolderDepth || !info.nParentId || !LoadFolder(db, info.nParentId, &info))
      return -1;
  }
  return level;
}

// With the parent at level 250, a branch of 6 levels reaches 256 and fits, while one of 7 reaches
// 257 and is refused.
HRESULT CheckFolderNesting(CStoreDb& db, int64_t parentId, int height) {
  int level = FolderLevel(db, parentId);
  if (level < 0) return MAPI_E_CORRUPT_STORE;
  return level + height > kMaxFolderDepth ? MAPI_E_TOO_BIG : S_OK;
}

HRESULT CreateFolder(CStoreDb& db, int64_t parentId, const std::string& name, bool openIfExists,
                     int64_t* folderId) {
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  // Lookup and insert share one write transaction, so no other writer can add the same name
  // between them.
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    FolderInfo parent;
    if (!LoadFolder(db, parentId, &parent)) return MAPI_E_NOT_FOUND;
    // Checked before the nesting, so opening an existing folder makes no demand on its depth; it
    // also notes no record.
    if (int64_t existing = ChildByName(db, parentId, name)) {
      if (!openIfExists) return MAPI_E_COLLISION;
      *folderId = existing;
      return S_OK;
    }
    HRESULT hr = CheckFolderNesting(db, parentId, 1);
    if (FAILED(hr)) return hr;
    hr = InsertFolderRow(db, parent.nStoreId, parentId, name, FOLDER_GENERIC, kRoleUser, folderId);
    if (FAILED(hr)) return hr;
    log.Note(fnevObjectCreated, MAPI_FOLDER, parent.nStoreId, FolderEid(*folderId),
             FolderEid(parentId));
    return S_OK;
  });
}

HRESULT CreateFolders(CStoreDb& db, const std::vector<NewFolder>& folders,
                      std::vector<int64_t>* folderIds) {
  // Results are gathered here and handed over only on success, so a failed batch, whose rows are
  // rolled back, does not leave ids of folders that do not exist.
  std::vector<int64_t> ids(folders.size(), 0);
  HRESULT hr = StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    CFolderBatch batch(db);
    for (size_t i = 0; i < folders.size(); ++i) {
      const NewFolder& folder = folders[i];
      // Only earlier entries may be parents, as their ids are already filled in. Entry 0 must
      // therefore name an existing folder, and entry 2 may point to 0 or 1.
      if (folder.nParentIndex >= static_cast<int>(i)) return MAPI_E_INVALID_PARAMETER;
      int64_t parentId = folder.nParentIndex >= 0 ? ids[folder.nParentIndex] : folder.nParentId;
      HRESULT made = batch.Make(folder.strName, parentId, log, &ids[i]);
      if (FAILED(made)) return made;
    }
    return S_OK;
  });
  if (SUCCEEDED(hr)) folderIds->swap(ids);
  return hr;
}

// Copies or moves by the same path: the checks on place, shape, depth and name all come before the
// first write, then FOLDER_MOVE decides between new rows and a changed parent link.
HRESULT CopyFolder(CStoreDb& db, int64_t parentId, int64_t folderId, int64_t destId,
                   const std::string& newName, ULONG flags) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    FolderInfo folder, dest;
    if (!LoadFolder(db, folderId, &folder) || folder.nParentId != parentId ||
        !LoadFolder(db, destId, &dest))
      return MAPI_E_NOT_FOUND;
    bool move = (flags & FOLDER_MOVE) != 0;
    // The standard folders must stay in their store, so they cannot be moved; copying them is
    // allowed.
    if (move && folder.nRole != kRoleUser) return MAPI_E_NO_ACCESS;
    // Applies to copies as well as moves, so a folder cannot be copied into its own subtree
    // either.
    HRESULT outside = CheckOutside(db, destId, folderId);
    if (FAILED(outside)) return outside;
    // The copy below recurses through the subtree, which must first be known to be a tree.
    std::vector<int64_t> subtree;
    int height = 1;
    HRESULT walked = CollectSubtree(db, folderId, &subtree, &height);
    if (FAILED(walked)) return walked;
    // A move brings the whole subtree along and so needs its full height; a copy without
    // COPY_SUBFOLDERS adds a single level.
    HRESULT nested =
        CheckFolderNesting(db, destId, move || (flags & COPY_SUBFOLDERS) != 0 ? height : 1);
    if (FAILED(nested)) return nested;
    std::string name = newName.empty() ? folder.strName : newName;
    if (ChildByName(db, destId, name)) {
      // Deleting a folder moves it to Deleted Items and then deletes what stayed behind, so
      // refusing the move there would destroy the folder and its messages for good.
      if (!move || dest.nRole != kRoleDeletedItems) return MAPI_E_COLLISION;
      name = FreeChildName(db, destId, name);
    }
    if (!move) {
      int64_t copyId = 0;
      HRESULT hr = CopyFolderTree(db, folderId, destId, dest.nStoreId, name,
                                  (flags & COPY_SUBFOLDERS) != 0, &copyId);
      if (FAILED(hr)) return hr;
      // One record stands for the whole copied tree: the new folder and its parent, then the
      // source and its parent. The folders below it get none.
      log.Note(fnevObjectCopied, MAPI_FOLDER, dest.nStoreId, FolderEid(copyId), FolderEid(destId),
               FolderEid(folderId), FolderEid(parentId));
      return S_OK;
    }
    // Only the moved folder's own link changes; its descendants hang on their parents' ids, which
    // stay the same, and come along.
    CStatement stmt = db.Prepare("UPDATE folders SET parent_id = ?, name = ? WHERE id = ?");
    stmt.Bind(1, destId).Bind(2, name).Bind(3, folderId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    // Folders and messages both carry their store's id, so crossing stores means rewriting it for
    // the moved folder and for all those collected below it.
    if (dest.nStoreId != folder.nStoreId) {
      for (int64_t id : subtree) {
        CStatement f = db.Prepare("UPDATE folders SET store_id = ? WHERE id = ?");
        f.Bind(1, dest.nStoreId).Bind(2, id);
        CStatement m = db.Prepare("UPDATE messages SET store_id = ? WHERE folder_id = ?");
        m.Bind(1, dest.nStoreId).Bind(2, id);
        if (!StepDone(f) || !StepDone(m)) return MAPI_E_DISK_ERROR;
      }
    }
    // A move keeps the folder's id, so the old and new object are the same and only the parents
    // differ.
    log.Note(fnevObjectMoved, MAPI_FOLDER, dest.nStoreId, FolderEid(folderId), FolderEid(destId),
             FolderEid(folderId), FolderEid(parentId));
    // A move between stores is announced to the sinks of both.
    if (folder.nStoreId != dest.nStoreId)
      log.Note(fnevObjectMoved, MAPI_FOLDER, folder.nStoreId, FolderEid(folderId),
               FolderEid(destId), FolderEid(folderId), FolderEid(parentId));
    return S_OK;
  });
}

// Deletes for good rather than moving to Deleted Items. Without the matching flag, subfolders or
// messages anywhere in the subtree refuse the call before anything is removed.
HRESULT DeleteFolder(CStoreDb& db, int64_t parentId, int64_t folderId, ULONG flags) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    FolderInfo folder;
    if (!LoadFolder(db, folderId, &folder) || folder.nParentId != parentId) return MAPI_E_NOT_FOUND;
    if (folder.nRole != kRoleUser) return MAPI_E_NO_ACCESS;
    std::vector<int64_t> subtree;
    HRESULT walked = CollectSubtree(db, folderId, &subtree);
    if (FAILED(walked)) return walked;
    // The list includes the folder itself, so a size of 1 means it has no subfolders.
    if (subtree.size() > 1 && !(flags & DEL_FOLDERS)) return MAPI_E_HAS_FOLDERS;
    if (!(flags & DEL_MESSAGES)) {
      for (int64_t id : subtree)
        if (CountMessages(db, id, false) > 0) return MAPI_E_HAS_MESSAGES;
    }
    // Going backwards deletes and announces descendants before their parents: a chain collected as
    // 5, 8, 9 goes as 9, 8, 5.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
      FolderInfo info;
      // The row is loaded before it is deleted because the record below needs its parent id.
      if (!LoadFolder(db, *it, &info) || FAILED(DeleteFolderRows(db, *it)))
        return MAPI_E_DISK_ERROR;
      log.Note(fnevObjectDeleted, MAPI_FOLDER, folder.nStoreId, FolderEid(*it),
               FolderEid(info.nParentId));
    }
    return S_OK;
  });
}

// Removes the messages, then the child folders, and keeps the folder itself. The log is unused
// because DeleteMessages and DeleteFolder run writes of their own, which join this transaction; a
// failure in a later child therefore restores the earlier ones too.
HRESULT EmptyFolder(CStoreDb& db, int64_t folderId) {
  return StoreWrite(db, [&](CChangeLog&) -> HRESULT {
    FolderInfo folder;
    if (!LoadFolder(db, folderId, &folder)) return MAPI_E_NOT_FOUND;
    CStatement ids = db.Prepare("SELECT id FROM messages WHERE folder_id = ? ORDER BY id");
    ids.Bind(1, folderId);
    std::vector<int64_t> messages;
    while (ids.Step() == SQLITE_ROW) messages.push_back(ids.Int(0));
    if (!messages.empty() && FAILED(DeleteMessages(db, folderId, messages)))
      return MAPI_E_DISK_ERROR;
    for (const FolderInfo& child : ChildFolders(db, folderId)) {
      // Standard folders nested here are left in place with their contents.
      if (child.nRole != kRoleUser) continue;
      HRESULT hr = DeleteFolder(db, folderId, child.nId, DEL_FOLDERS | DEL_MESSAGES);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

// The display name is the only property that can be set. Others are reported in failedTags while
// the call still succeeds, whereas a name that cannot be used fails the call and undoes it.
HRESULT SetFolderProps(CStoreDb& db, int64_t folderId, const std::vector<PropVal>& props,
                       std::vector<ULONG>* failedTags) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    FolderInfo folder;
    if (!LoadFolder(db, folderId, &folder)) return MAPI_E_NOT_FOUND;
    bool changed = false;
    for (const PropVal& prop : props) {
      // The property id and type are compared separately so that the name is accepted as Unicode
      // or 8-bit text.
      bool isName = PROP_ID(prop.ulTag) == PROP_ID(PR_DISPLAY_NAME_W) &&
                    (PROP_TYPE(prop.ulTag) == PT_UNICODE || PROP_TYPE(prop.ulTag) == PT_STRING8);
      if (!isName) {
        failedTags->push_back(prop.ulTag);
        continue;
      }
      // Comes before the role check, so a caller may write a standard folder's current name back
      // to it without an error.
      if (prop.strText == folder.strName) continue;
      if (folder.nRole != kRoleUser) return MAPI_E_NO_ACCESS;
      if (prop.strText.empty()) return MAPI_E_INVALID_PARAMETER;
      if (ChildByName(db, folder.nParentId, prop.strText)) return MAPI_E_COLLISION;
      CStatement stmt = db.Prepare("UPDATE folders SET name = ? WHERE id = ?");
      stmt.Bind(1, prop.strText).Bind(2, folderId);
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
      // Keeps the loaded copy current, so that a further name in the same list is compared with
      // the new one.
      folder.strName = prop.strText;
      changed = true;
    }
    if (changed)
      log.Note(fnevObjectModified, MAPI_FOLDER, folder.nStoreId, FolderEid(folderId),
               FolderEid(folder.nParentId));
    return S_OK;
  });
}

int64_t CountMessages(CStoreDb& db, int64_t folderId, bool unreadOnly) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  // The folder's own counts, which the message table's triggers keep.
  CStatement stmt = db.Prepare(unreadOnly ? "SELECT unread_count FROM folders WHERE id = ?"
                                          : "SELECT message_count FROM folders WHERE id = ?");
  stmt.Bind(1, folderId);
  // A missing folder counts as empty, and a negative stored count is reported as 0.
  return stmt.Step() == SQLITE_ROW ? std::max<int64_t>(stmt.Int(0), 0) : 0;
}

// Name, type and parent come from the FolderInfo passed in, as it was when loaded, while the
// counts and the subfolder flag are queried now. A property the folder lacks comes back as an
// error value under the requested tag.
PropVal FolderProp(CStoreDb& db, const FolderInfo& folder, ULONG tag) {
  PropVal stored;
  // The type is stripped from both sides, so a tag matches whichever type the caller asks for;
  // ConvertForRequest at the end turns the stored value into that type.
  switch (CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED)) {
    case CHANGE_PROP_TYPE(PR_DISPLAY_NAME_W, PT_UNSPECIFIED):
      stored = PropVal::Text(PR_DISPLAY_NAME_W, folder.strName);
      break;
    case CHANGE_PROP_TYPE(PR_ENTRYID, PT_UNSPECIFIED):
      stored = PropVal::Binary(PR_ENTRYID, FolderEid(folder.nId));
      break;
    case CHANGE_PROP_TYPE(PR_PARENT_ENTRYID, PT_UNSPECIFIED):
      // The store's top folder has no parent, so it answers with an error instead of an entry id
      // made from 0.
      if (!folder.nParentId) return PropVal::Error(tag, MAPI_E_NOT_FOUND);
      stored = PropVal::Binary(PR_PARENT_ENTRYID, FolderEid(folder.nParentId));
      break;
    case CHANGE_PROP_TYPE(PR_STORE_ENTRYID, PT_UNSPECIFIED):
      stored = PropVal::Binary(PR_STORE_ENTRYID, StoreEid(folder.nStoreId));
      break;
    case CHANGE_PROP_TYPE(PR_OBJECT_TYPE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_OBJECT_TYPE, MAPI_FOLDER);
      break;
    case CHANGE_PROP_TYPE(PR_FOLDER_TYPE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_FOLDER_TYPE, folder.ulFolderType);
      break;
    case CHANGE_PROP_TYPE(PR_CONTENT_COUNT, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_CONTENT_COUNT, CountMessages(db, folder.nId, false));
      break;
    case CHANGE_PROP_TYPE(PR_CONTENT_UNREAD, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_CONTENT_UNREAD, CountMessages(db, folder.nId, true));
      break;
    case CHANGE_PROP_TYPE(PR_SUBFOLDERS, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_SUBFOLDERS, ChildFolders(db, folder.nId).empty() ? 0 : 1);
      break;
    default:
      return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }
  return ConvertForRequest(stored, tag);
}
