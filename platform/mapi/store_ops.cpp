// Stores: e-mail accounts made, renamed and deleted; the properties of every store.
#include "platform/mapi/store_ops.h"

#include "platform/mapi/store_ops_common.h"
#include "platform/mapi/text.h"

using namespace storeops;

// ---- Stores ----------------------------------------------------------------------------
HRESULT CreateStore(CStoreDb& db, const std::string& name, const std::string& email,
                    int64_t* storeId) {
  // A name of spaces alone would show as an empty account.
  if (name.find_first_not_of(" \t\r\n") == std::string::npos) return MAPI_E_INVALID_PARAMETER;
  // Everything inside runs as one write, so the new row and its two change-log notes are kept or
  // dropped together.
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    HRESULT hr = InsertStore(db, Utf8ToWide(name), Utf8ToWide(email), false, false, storeId);
    if (FAILED(hr)) return hr;
    // InsertStore has filled storeId by now. Both entry ids are built from it, so the notes cannot
    // move above the insert or its error check.
    log.Note(fnevObjectCreated, MAPI_STORE, *storeId, StoreEid(*storeId), {});
    log.Note(fnevObjectModified, MAPI_STORE, *storeId, StoreEid(*storeId), {});
    return S_OK;
  });
}

// The store is loaded inside the same write that deletes it, so the existence and platform checks
// still hold when the first row goes. A missing store answers MAPI_E_NOT_FOUND and logs nothing.
HRESULT DeleteStore(CStoreDb& db, int64_t storeId) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    StoreInfo info;
    if (!LoadStore(db, storeId, &info)) return MAPI_E_NOT_FOUND;
    // The platform's own stores carry its text messages and its sync; they stay.
    if (info.bPlatform) return MAPI_E_NO_ACCESS;
    // The order matters: the first statement finds its rows through messages, so with messages
    // emptied first it would match nothing and leave the properties behind. Each statement takes
    // exactly one parameter, the store id, which the loop binds.
    const char* const steps[] = {
        "DELETE FROM message_props WHERE message_id IN"
        " (SELECT id FROM messages WHERE store_id = ?)",
        "DELETE FROM messages WHERE store_id = ?",
        "DELETE FROM mail_queue WHERE store_id = ?",
        "DELETE FROM folders WHERE store_id = ?",
        "DELETE FROM stores WHERE id = ?",
    };
    for (const char* sql : steps) {
      CStatement stmt = db.Prepare(sql);
      stmt.Bind(1, storeId);
      // A statement that matches no rows still counts as done, so an empty store passes through
      // all the steps.
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
    }
    // The entry id is made from the number alone, so it can still be built after the row has gone.
    log.Note(fnevObjectDeleted, MAPI_STORE, storeId, StoreEid(storeId), {});
    return S_OK;
  });
}

// Properties that cannot be set do not fail the call: their tags are appended to failedTags, which
// must not be null and is not cleared first, and the result is still S_OK. A database error stops
// the loop and fails the whole write.
HRESULT SetStoreProps(CStoreDb& db, int64_t storeId, const std::vector<PropVal>& props,
                      std::vector<ULONG>* failedTags) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    // A store another session has deleted takes no name: its sinks would hear of a change.
    StoreInfo info;
    if (!LoadStore(db, storeId, &info)) return MAPI_E_NOT_FOUND;
    bool changed = false;
    for (const PropVal& prop : props) {
      const char* sql = nullptr;
      // The tests below compare property ids only, so the 8-bit and the wide form of a tag reach
      // the same column. An empty display name is refused, while an empty address is accepted and
      // clears the old one.
      bool textOk = PROP_TYPE(prop.ulTag) == PT_UNICODE || PROP_TYPE(prop.ulTag) == PT_STRING8;
      if (PROP_ID(prop.ulTag) == PROP_ID(PR_DISPLAY_NAME_W) && textOk && !prop.strText.empty())
        sql = "UPDATE stores SET name = ? WHERE id = ?";
      else if (PROP_ID(prop.ulTag) == PROP_ID(PR_EMAIL_ADDRESS_W) && textOk)
        sql = "UPDATE stores SET email = ? WHERE id = ?";
      if (!sql) {
        failedTags->push_back(prop.ulTag);
        continue;
      }
      CStatement stmt = db.Prepare(sql);
      stmt.Bind(1, prop.strText).Bind(2, storeId);
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
      changed = true;
    }
    // One event covers the whole call: setting both name and address logs one, and a call whose
    // tags were all refused logs none.
    if (changed) log.Note(fnevObjectModified, MAPI_STORE, storeId, StoreEid(storeId), {});
    return S_OK;
  });
}

namespace {
// A row of "SELECT id, name, email, platform, is_default FROM stores".
StoreInfo StoreOfRow(const CStatement& stmt) {
  // Columns are read by position, so the queries in LoadStore and ListStores must both keep this
  // order.
  StoreInfo info;
  info.nId = stmt.Int(0);
  info.strName = stmt.Text(1);
  info.strEmail = stmt.Text(2);
  info.bPlatform = stmt.Int(3) != 0;
  info.bDefault = stmt.Int(4) != 0;
  return info;
}
}  // namespace

bool LoadStore(CStoreDb& db, int64_t storeId, StoreInfo* info) {
  // The mutex is recursive, so this also works from inside a write that already holds it. Being
  // declared before the statement, the lock outlives it, and the statement is reset while still
  // protected.
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt =
      db.Prepare("SELECT id, name, email, platform, is_default FROM stores WHERE id = ?");
  stmt.Bind(1, storeId);
  // On false, info is left as the caller passed it.
  if (stmt.Step() != SQLITE_ROW) return false;
  *info = StoreOfRow(stmt);
  return true;
}

std::vector<StoreInfo> ListStores(CStoreDb& db) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  std::vector<StoreInfo> stores;
  // Platform stores come first, then the others, each group by rising id: with 1 and 3 ordinary
  // and 2 a platform store, the order is 2, 1, 3.
  CStatement stmt = db.Prepare(
      "SELECT id, name, email, platform, is_default FROM stores ORDER BY platform DESC, id");
  while (stmt.Step() == SQLITE_ROW) stores.push_back(StoreOfRow(stmt));
  return stores;
}

// The comparison is exact, including case. When several stores share a name, the first in
// ListStores order wins, so a platform store comes before an account.
bool FindStoreByName(CStoreDb& db, const std::string& rawName, StoreInfo* info) {
  std::string name = ValidUtf8(rawName);  // as the stored names were written
  for (const StoreInfo& store : ListStores(db)) {
    if (store.strName == name) {
      *info = store;
      return true;
    }
  }
  return false;
}

// Answers 0 when the store has no folder of that role; StoreProp turns that into a not-found
// error.
int64_t FolderOfRole(CStoreDb& db, int64_t storeId, int role) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare("SELECT id FROM folders WHERE store_id = ? AND role = ?");
  stmt.Bind(1, storeId).Bind(2, static_cast<int64_t>(role));
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

PropVal StoreProp(CStoreDb& db, const StoreInfo& store, ULONG tag) {
  // The value keeps the property id that was asked for, so one folder can answer under several
  // tags, as the outbox does below.
  auto folderOf = [&](int role) {
    int64_t id = FolderOfRole(db, store.nId, role);
    return id ? PropVal::Binary(PROP_TAG(PT_BINARY, PROP_ID(tag)), FolderEid(id))
              : PropVal::Error(tag, MAPI_E_NOT_FOUND);
  };
  PropVal stored;
  // The type is stripped from both sides, so a property matches whatever type is requested:
  // 0x3001001E and 0x3001001F both become 0x30010000. The original tag then goes to
  // ConvertForRequest, which needs the requested type.
  switch (CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED)) {
    case CHANGE_PROP_TYPE(PR_DISPLAY_NAME_W, PT_UNSPECIFIED):
      return ConvertForRequest(PropVal::Text(PR_DISPLAY_NAME_W, store.strName), tag);
    case CHANGE_PROP_TYPE(PR_EMAIL_ADDRESS_W, PT_UNSPECIFIED):
      // An empty address is reported as absent rather than as empty text; platform stores have
      // none.
      if (store.strEmail.empty()) return PropVal::Error(tag, MAPI_E_NOT_FOUND);
      return ConvertForRequest(PropVal::Text(PR_EMAIL_ADDRESS_W, store.strEmail), tag);
    case CHANGE_PROP_TYPE(PR_ENTRYID, PT_UNSPECIFIED):
    case CHANGE_PROP_TYPE(PR_STORE_ENTRYID, PT_UNSPECIFIED):
      stored = PropVal::Binary(PROP_TAG(PT_BINARY, PROP_ID(tag)), StoreEid(store.nId));
      break;
    case CHANGE_PROP_TYPE(PR_OBJECT_TYPE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_OBJECT_TYPE, MAPI_STORE);
      break;
    case CHANGE_PROP_TYPE(PR_DEFAULT_STORE, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_DEFAULT_STORE, store.bDefault ? 1 : 0);
      break;
    case CHANGE_PROP_TYPE(PR_STORE_SUPPORT_MASK, PT_UNSPECIFIED):
      stored = PropVal::Long(PR_STORE_SUPPORT_MASK, STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK |
                                                        STORE_CREATE_OK | STORE_NOTIFY_OK |
                                                        STORE_SORT_OK | STORE_UNICODE_OK);
      break;
    case CHANGE_PROP_TYPE(PR_IPM_SUBTREE_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleSubtree), tag);
    case CHANGE_PROP_TYPE(PR_IPM_OUTBOX_ENTRYID, PT_UNSPECIFIED):
    case CHANGE_PROP_TYPE(PR_CE_IPM_OUTBOX_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleOutbox), tag);
    case CHANGE_PROP_TYPE(PR_IPM_WASTEBASKET_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleDeletedItems), tag);
    case CHANGE_PROP_TYPE(PR_IPM_SENTMAIL_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleSentItems), tag);
    case CHANGE_PROP_TYPE(PR_IPM_DRAFTS_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleDrafts), tag);
    case CHANGE_PROP_TYPE(PR_CE_IPM_INBOX_ENTRYID, PT_UNSPECIFIED):
      return ConvertForRequest(folderOf(kRoleInbox), tag);
    default:
      return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }
  // Only the cases that set stored and break arrive here; the others have already returned.
  return ConvertForRequest(stored, tag);
}
