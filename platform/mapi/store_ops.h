// The store's operations on the database. Each runs in one write transaction together with
// the change-log rows that announce it (nested calls join the caller's transaction).
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/props.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_rows.h"

struct StoreInfo {
  int64_t nId = 0;
  std::string strName;
  std::string strEmail;  // "Name <address>"; empty for the platform's stores
  bool bPlatform = false;
  bool bDefault = false;
};

struct FolderInfo {
  int64_t nId = 0;
  int64_t nStoreId = 0;
  int64_t nParentId = 0;  // 0 for the IPM subtree
  std::string strName;
  ULONG ulFolderType = 0;
  int nRole = kRoleUser;
};

// ---- Stores ----------------------------------------------------------------------------
// An e-mail store: announced with a created and then a modified event.
HRESULT CreateStore(CStoreDb& db, const std::string& name, const std::string& email,
                    int64_t* storeId);
HRESULT DeleteStore(CStoreDb& db, int64_t storeId);
HRESULT SetStoreProps(CStoreDb& db, int64_t storeId, const std::vector<PropVal>& props,
                      std::vector<ULONG>* failedTags);
bool LoadStore(CStoreDb& db, int64_t storeId, StoreInfo* info);
std::vector<StoreInfo> ListStores(CStoreDb& db);
bool FindStoreByName(CStoreDb& db, const std::string& name, StoreInfo* info);
int64_t FolderOfRole(CStoreDb& db, int64_t storeId, int role);
PropVal StoreProp(CStoreDb& db, const StoreInfo& store, ULONG tag);

// ---- Folders ---------------------------------------------------------------------------
bool LoadFolder(CStoreDb& db, int64_t folderId, FolderInfo* info);
std::vector<FolderInfo> ChildFolders(CStoreDb& db, int64_t parentId);
// No real folder tree nests this deep; a deeper one is a damaged store.
constexpr int kMaxFolderDepth = 256;
struct FolderNode {
  FolderInfo info;
  int nDepth = 0;  // 0 for the children of the walk's root
};
// Every folder below rootId, depth first, children in id order, read in one statement.
// MAPI_E_CORRUPT_STORE when the parent links of the file loop back into the walk or nest
// deeper than kMaxFolderDepth; nodes then hold the rest, what can still be shown.
HRESULT FolderSubtree(CStoreDb& db, int64_t rootId, std::vector<FolderNode>* nodes);
// How far below the store's top folder a folder lies (its top folder's children: 1), by the
// parent links; -1 when they do not lead to the top within kMaxFolderDepth steps.
int FolderLevel(CStoreDb& db, int64_t folderId);
// Whether height levels of folders may be put below parentId (a new folder: 1): reading refuses
// a tree deeper than kMaxFolderDepth, so making or moving one is refused too
// (MAPI_E_TOO_BIG); MAPI_E_CORRUPT_STORE when parentId does not lead to the top.
HRESULT CheckFolderNesting(CStoreDb& db, int64_t parentId, int height);
// A child of that name is opened instead when openIfExists, else MAPI_E_COLLISION.
HRESULT CreateFolder(CStoreDb& db, int64_t parentId, const std::string& name, bool openIfExists,
                     int64_t* folderId);
// Many folders made in one write, for an import of a whole tree: each the child of an existing
// folder (nParentId) or of one made before it in the list (nParentIndex). One of that name
// already there is taken instead. Every parent's children are read once, not once per folder.
// MAPI_E_TOO_BIG, and nothing made, when a folder would lie deeper than kMaxFolderDepth below
// its store's top.
struct NewFolder {
  int64_t nParentId = 0;  // used when nParentIndex < 0
  int nParentIndex = -1;
  std::string strName;
};
HRESULT CreateFolders(CStoreDb& db, const std::vector<NewFolder>& folders,
                      std::vector<int64_t>* folderIds);
HRESULT CopyFolder(CStoreDb& db, int64_t parentId, int64_t folderId, int64_t destId,
                   const std::string& newName, ULONG flags);
HRESULT DeleteFolder(CStoreDb& db, int64_t parentId, int64_t folderId, ULONG flags);
HRESULT EmptyFolder(CStoreDb& db, int64_t folderId);
HRESULT SetFolderProps(CStoreDb& db, int64_t folderId, const std::vector<PropVal>& props,
                       std::vector<ULONG>* failedTags);
PropVal FolderProp(CStoreDb& db, const FolderInfo& folder, ULONG tag);
int64_t CountMessages(CStoreDb& db, int64_t folderId, bool unreadOnly);

// ---- Messages --------------------------------------------------------------------------
// The SQL expression of a message property for a query on "messages m"; the text "?"
// marks where the tag itself is bound. Null for properties the service computes.
const char* MessageColumnSql(ULONG tag, bool* bindsTag);
// Whether the service computes the property rather than storing it (MessageColumnSql gives
// null for exactly these).
bool IsComputedMessageTag(ULONG tag);
// The message table's own columns: their number, and each one's tag and name, in the order
// LoadMessageProps reads them.
size_t MessageColumnCount();
ULONG MessageColumnTag(size_t index);
const char* MessageColumnName(size_t index);
// Every stored property of a message (fixed columns by their own tags, and the others).
bool LoadMessageProps(CStoreDb& db, int64_t messageId, int64_t* storeId, int64_t* folderId,
                      std::vector<PropVal>* props);
PropVal ComputedMessageProp(ULONG tag, int64_t messageId, int64_t storeId, int64_t folderId);
// The same into a value already there, reusing its storage (a table hands out row after row).
void ComputedMessagePropInto(ULONG tag, int64_t messageId, int64_t storeId, int64_t folderId,
                             PropVal* prop);
HRESULT InsertMessage(CStoreDb& db, int64_t folderId, const std::vector<PropVal>& props,
                      int64_t* messageId);
HRESULT UpdateMessage(CStoreDb& db, int64_t messageId, const std::vector<PropVal>& props,
                      std::vector<ULONG>* failedTags);
HRESULT DeleteMessageProps(CStoreDb& db, int64_t messageId, const std::vector<ULONG>& tags);
// Moves or copies those messages of srcFolder; others are skipped (a partial completion).
HRESULT CopyMessages(CStoreDb& db, int64_t srcFolderId, const std::vector<int64_t>& ids,
                     int64_t destFolderId, bool move);
HRESULT DeleteMessages(CStoreDb& db, int64_t folderId, const std::vector<int64_t>& ids);
