// Messages: their columns and properties, creating, changing, moving, copying and deleting them.
#include "platform/mapi/store_ops.h"
#include "platform/mapi/store_ops_common.h"
#include "platform/mapi/text.h"

using namespace storeops;

// Goes by property id and ignores the type. These tags are kept out of both tables: IsStoredProp
// rejects them on writing, and MessageColumnSql offers no SQL for them.
bool IsComputedMessageTag(ULONG tag) {
  ULONG id = PROP_ID(tag);
  return id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_PARENT_ENTRYID) ||
         id == PROP_ID(PR_STORE_ENTRYID) || id == PROP_ID(PR_OBJECT_TYPE) ||
         id == PROP_ID(PR_ACCESS_LEVEL);
}

namespace {
// Ties a property tag, in its natural type, to the column of the messages table that holds it.
struct MessageColumn {
  ULONG ulTag;
  const char* pszColumn;
};
// The order matters: InsertMessageRows binds by position in this table, and LoadMessageProps reads
// its result by it. A new entry must also be added at the same place in the SELECT of
// LoadMessageProps, and to both column lists of CopyMessageRow, or copies would lose the value.
const MessageColumn kMessageColumns[] = {
    {PR_MESSAGE_FLAGS, "flags"},
    {PR_MSG_STATUS, "status"},
    {PR_SENDER_NAME_W, "sender_name"},
    {PR_SENDER_EMAIL_ADDRESS_W, "sender_addr"},
    {PR_SUBJECT_W, "subject"},
    {PR_MESSAGE_CLASS_W, "class"},
    {PR_MESSAGE_DELIVERY_TIME, "delivery_time"},
    {PR_LAST_MODIFICATION_TIME, "mod_time"},
    {PR_CREATION_TIME, "creation_time"},
    {PR_MESSAGE_SIZE, "size"},
    {PR_SIM_INDEX, "sim_index"},
    {PR_BODY_W, "body"},
    {PR_DISPLAY_TO_W, "display_to"},
};

// A Unicode column also answers to the 8-bit string type, but not the other way round.
// PR_SUBJECT_A therefore finds the subject column, while the subject's id with type PT_LONG does
// not and is treated as a separate property.
bool SameIdAcceptedType(ULONG natural, ULONG tag) {
  if (PROP_ID(natural) != PROP_ID(tag)) return false;
  ULONG want = PROP_TYPE(tag);
  if (want == PROP_TYPE(natural) || want == PT_UNSPECIFIED) return true;
  return PROP_TYPE(natural) == PT_UNICODE && want == PT_STRING8;
}

// The result points into kMessageColumns, so subtracting the start of the table gives the column's
// position.
const MessageColumn* FindMessageColumn(ULONG tag) {
  for (const auto& column : kMessageColumns)
    if (SameIdAcceptedType(column.ulTag, tag)) return &column;
  return nullptr;
}

// A property a write stores: not one the service computes, nor an error or a type-less tag.
bool IsStoredProp(const PropVal& prop) {
  return !IsComputedMessageTag(prop.ulTag) && !prop.IsError() &&
         PROP_TYPE(prop.ulTag) != PT_UNSPECIFIED;
}

// The folder (and store) a message is filed in; false when it is gone.
bool FindMessageOwner(CStoreDb& db, int64_t messageId, int64_t* storeId, int64_t* folderId) {
  CStatement stmt = db.Prepare("SELECT store_id, folder_id FROM messages WHERE id = ?");
  stmt.Bind(1, messageId);
  if (stmt.Step() != SQLITE_ROW) return false;
  *storeId = stmt.Int(0);
  *folderId = stmt.Int(1);
  return true;
}
}  // namespace

// ---- Messages --------------------------------------------------------------------------
size_t MessageColumnCount() {
  return sizeof kMessageColumns / sizeof kMessageColumns[0];
}
// The index must be below MessageColumnCount(), as neither this function nor MessageColumnName
// checks it.
ULONG MessageColumnTag(size_t index) {
  return kMessageColumns[index].ulTag;
}
const char* MessageColumnName(size_t index) {
  return kMessageColumns[index].pszColumn;
}

// Has three outcomes: null for a computed tag, a plain column name for a fixed column, or a
// subquery on the property table. When *bindsTag is true, the caller must bind the tag to the
// subquery's placeholder, and its own query must name the messages table m.
const char* MessageColumnSql(ULONG tag, bool* bindsTag) {
  *bindsTag = false;
  if (IsComputedMessageTag(tag)) return nullptr;
  if (const MessageColumn* column = FindMessageColumn(tag)) return column->pszColumn;
  *bindsTag = true;
  return "(SELECT value FROM message_props WHERE message_id = m.id AND tag = ?)";
}

// Builds the value from the ids passed in, without touching the database, and converts it to the
// requested type. Tags outside the cases, PR_ACCESS_LEVEL among them, give MAPI_E_NOT_FOUND.
PropVal ComputedMessageProp(ULONG tag, int64_t messageId, int64_t storeId, int64_t folderId) {
  PropVal stored;
  switch (PROP_ID(tag)) {
    case PROP_ID(PR_ENTRYID):
      stored = PropVal::Binary(PR_ENTRYID, MessageEid(messageId));
      break;
    case PROP_ID(PR_PARENT_ENTRYID):
      stored = PropVal::Binary(PR_PARENT_ENTRYID, FolderEid(folderId));
      break;
    case PROP_ID(PR_STORE_ENTRYID):
      stored = PropVal::Binary(PR_STORE_ENTRYID, StoreEid(storeId));
      break;
    case PROP_ID(PR_OBJECT_TYPE):
      stored = PropVal::Long(PR_OBJECT_TYPE, MAPI_MESSAGE);
      break;
    default:
      return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }
  return ConvertForRequest(stored, tag);
}

void ComputedMessagePropInto(ULONG tag, int64_t messageId, int64_t storeId, int64_t folderId,
                             PropVal* prop) {
  // The identifiers, asked for as bytes: made in place. Anything else the general way.
  ULONG kind = 0;
  int64_t id = 0;
  switch (PROP_ID(tag)) {
    case PROP_ID(PR_ENTRYID):
      kind = MAPI_MESSAGE, id = messageId;
      break;
    case PROP_ID(PR_PARENT_ENTRYID):
      kind = MAPI_FOLDER, id = folderId;
      break;
    case PROP_ID(PR_STORE_ENTRYID):
      kind = MAPI_STORE, id = storeId;
      break;
  }
  ULONG type = PROP_TYPE(tag);
  // A kind of 0 means the tag is not an identifier. An id of 0 also takes the general way, because
  // FolderEid gives empty bytes for folder 0 instead of encoding it.
  if (kind == 0 || id == 0 || (type != PT_BINARY && type != PT_UNSPECIFIED)) {
    *prop = ComputedMessageProp(tag, messageId, storeId, folderId);
    return;
  }
  // The caller may pass a prop that still holds an earlier value, so it is cleared before being
  // filled.
  prop->Reset();
  // A request without a type gets its answer tagged as binary, the natural type of an entry id.
  prop->ulTag = PROP_TAG(PT_BINARY, PROP_ID(tag));
  EncodeEntryIdInto(kind, id, &prop->bin);
}

// The LEFT JOIN keeps a message that has no other properties: it still yields one row, with a null
// tag. A message with three yields three rows, each repeating the fixed columns, which are read
// from the first row alone. When the message is not found, the outputs are left as they were.
bool LoadMessageProps(CStoreDb& db, int64_t messageId, int64_t* storeId, int64_t* folderId,
                      std::vector<PropVal>* props) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  // One statement: the message's row, repeated once for each of its other properties.
  CStatement stmt = db.Prepare(
      "SELECT m.store_id, m.folder_id, m.flags, m.status, m.sender_name, m.sender_addr,"
      " m.subject, m.class, m.delivery_time, m.mod_time, m.creation_time, m.size, m.sim_index,"
      " m.body, m.display_to, p.tag, p.value"
      " FROM messages m LEFT JOIN message_props p ON p.message_id = m.id WHERE m.id = ?");
  stmt.Bind(1, messageId);
  if (stmt.Step() != SQLITE_ROW) return false;
  *storeId = stmt.Int(0);
  *folderId = stmt.Int(1);
  props->clear();
  // Columns 0 and 1 are the store and folder ids. The 13 fixed columns fill 2 to 14, which leaves
  // the tag at 15 and its value at 16.
  int col = 2;
  for (const auto& column : kMessageColumns) {
    PropVal prop = PropFromColumn(stmt.Raw(), col++, column.ulTag);
    // A column that gives no usable value is left out, so the list holds no error entries.
    if (!prop.IsError()) props->push_back(std::move(prop));
  }
  const int tagColumn = col;
  // The first row has already been fetched, so the loop handles it before stepping on.
  do {
    // In a do loop, continue jumps to the condition, so the next row is still fetched.
    if (stmt.IsNull(tagColumn)) continue;
    PropVal prop =
        PropFromColumn(stmt.Raw(), tagColumn + 1, static_cast<ULONG>(stmt.Int(tagColumn)));
    if (!prop.IsError()) props->push_back(std::move(prop));
  } while (stmt.Step() == SQLITE_ROW);
  return true;
}

namespace {
// A property that cannot be stored is no failure: the result is S_OK with *written false, and the
// caller decides whether to report it.
HRESULT WriteMessageProp(CStoreDb& db, int64_t messageId, const PropVal& prop, bool* written) {
  *written = false;
  if (!IsStoredProp(prop)) return S_OK;
  if (const MessageColumn* column = FindMessageColumn(prop.ulTag)) {
    // A column name cannot be a bound parameter, so it is put into the text. It comes from
    // kMessageColumns, not from the caller, and the value itself is bound.
    std::string sql = std::string("UPDATE messages SET ") + column->pszColumn + " = ? WHERE id = ?";
    CStatement stmt = db.Prepare(sql.c_str());
    BindPropValue(stmt, 1, prop);
    stmt.Bind(2, messageId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  } else {
    // The full tag, type included, is the key, so the same property id stored with two types makes
    // two entries.
    CStatement stmt =
        db.Prepare("INSERT OR REPLACE INTO message_props(message_id, tag, value) VALUES(?, ?, ?)");
    stmt.Bind(1, messageId).Bind(2, static_cast<int64_t>(prop.ulTag));
    BindPropValue(stmt, 3, prop);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  }
  *written = true;
  return S_OK;
}

// Writes in list order, so the last value given for a property stays. The caller may pass null for
// failedTags if it has no use for the skipped tags. The first database error ends the loop, and
// the surrounding transaction undoes what was written.
HRESULT WriteMessageProps(CStoreDb& db, int64_t messageId, const std::vector<PropVal>& props,
                          std::vector<ULONG>* failedTags) {
  bool timeGiven = false;
  for (const PropVal& prop : props) {
    bool written = false;
    HRESULT hr = WriteMessageProp(db, messageId, prop, &written);
    if (FAILED(hr)) return hr;
    if (!written && failedTags) failedTags->push_back(prop.ulTag);
    if (PROP_ID(prop.ulTag) == PROP_ID(PR_LAST_MODIFICATION_TIME)) timeGiven = true;
  }
  // A change stamps the modification time unless the caller supplied one, which must not be
  // overwritten.
  if (!timeGiven) {
    CStatement stmt = db.Prepare("UPDATE messages SET mod_time = ? WHERE id = ?");
    stmt.Bind(1, FileTimeNow()).Bind(2, messageId);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  }
  return S_OK;
}
}  // namespace

// The one INSERT of a new message: every fixed column, in the order of kMessageColumns.
const std::string& InsertMessageSql() {
  // Built once, on the first call, and kept for the life of the program. There are 15
  // placeholders: the store, the folder and the 13 fixed columns.
  static const std::string sql = [] {
    std::string columns = "store_id, folder_id", values = "?, ?";
    for (const auto& column : kMessageColumns) {
      columns += std::string(", ") + column.pszColumn;
      values += ", ?";
    }
    return "INSERT INTO messages(" + columns + ") VALUES(" + values + ")";
  }();
  return sql;
}

namespace {
// A new message's row with every fixed column, and its other properties.
HRESULT InsertMessageRows(CStoreDb& db, int64_t storeId, int64_t folderId,
                          const std::vector<PropVal>& props, int64_t* messageId) {
  // The value each fixed column takes: the last one given for it, as writing the properties
  // one after another would leave it; the others go to the property table.
  constexpr size_t kColumns = sizeof kMessageColumns / sizeof kMessageColumns[0];
  // Both lists point into props and copy nothing, so props must stay unchanged until the last
  // bind. A null entry means that no value was given for that column.
  const PropVal* column[kColumns] = {};
  std::vector<const PropVal*> others;
  for (const PropVal& prop : props) {
    if (!IsStoredProp(prop)) continue;
    if (const MessageColumn* fixed = FindMessageColumn(prop.ulTag))
      column[fixed - kMessageColumns] = &prop;
    else
      others.push_back(&prop);
  }
  // Read once, so that a message given neither time gets equal creation and modification times.
  int64_t now = FileTimeNow();
  CStatement insert = db.Prepare(InsertMessageSql().c_str());
  insert.Bind(1, storeId).Bind(2, folderId);
  for (size_t c = 0; c < kColumns; ++c) {
    // Parameters 1 and 2 are the store and the folder, so table position c binds to 3 + c: the
    // subject, at position 4, is parameter 7.
    int index = static_cast<int>(3 + c);
    // Without a given value, the flags become 0 and the two times become now. Every other column
    // is bound to null.
    ULONG tag = kMessageColumns[c].ulTag;
    if (column[c] != nullptr)
      BindPropValue(insert, index, *column[c]);
    else if (tag == PR_MESSAGE_FLAGS)
      insert.Bind(index, static_cast<int64_t>(0));
    else if (tag == PR_LAST_MODIFICATION_TIME || tag == PR_CREATION_TIME)
      insert.Bind(index, now);
    else
      insert.BindNull(index);
  }
  if (!StepDone(insert)) return MAPI_E_DISK_ERROR;
  *messageId = db.LastInsertId();
  // These rows need the new message's id, so they can be written only after the message row. If a
  // tag occurs twice, both are written in order.
  for (const PropVal* prop : others) {
    CStatement stmt =
        db.Prepare("INSERT OR REPLACE INTO message_props(message_id, tag, value) VALUES(?, ?, ?)");
    stmt.Bind(1, *messageId).Bind(2, static_cast<int64_t>(prop->ulTag));
    BindPropValue(stmt, 3, *prop);
    if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
  }
  return S_OK;
}
}  // namespace

// The store is taken from the folder's row, so message and folder agree on it. Properties that
// cannot be stored are dropped without notice, unlike in UpdateMessage, which can report them.
HRESULT InsertMessage(CStoreDb& db, int64_t folderId, const std::vector<PropVal>& props,
                      int64_t* messageId) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    CStatement folder = db.Prepare("SELECT store_id FROM folders WHERE id = ?");
    folder.Bind(1, folderId);
    if (folder.Step() != SQLITE_ROW) return MAPI_E_NOT_FOUND;
    int64_t storeId = folder.Int(0);
    HRESULT hr = InsertMessageRows(db, storeId, folderId, props, messageId);
    if (FAILED(hr)) return hr;
    log.Note(fnevObjectCreated, MAPI_MESSAGE, storeId, MessageEid(*messageId), FolderEid(folderId));
    return S_OK;
  });
}

namespace {

// A change of one message's properties: write() changes them, and the change-log record tells
// the message's folder. MAPI_E_OBJECT_DELETED when the message is gone.
template <typename Write>
HRESULT ModifyMessage(CStoreDb& db, int64_t messageId, Write write) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    int64_t storeId = 0, folderId = 0;
    // The owner is looked up before write() runs, so a missing message is refused before anything
    // is written for it. The ids found here also fill the change record.
    if (!FindMessageOwner(db, messageId, &storeId, &folderId)) return MAPI_E_OBJECT_DELETED;
    HRESULT hr = write();
    if (FAILED(hr)) return hr;
    log.Note(fnevObjectModified, MAPI_MESSAGE, storeId, MessageEid(messageId), FolderEid(folderId));
    return S_OK;
  });
}

}  // namespace

// Tags that could not be stored are listed in failedTags, and the update still returns S_OK.
HRESULT UpdateMessage(CStoreDb& db, int64_t messageId, const std::vector<PropVal>& props,
                      std::vector<ULONG>* failedTags) {
  return ModifyMessage(db, messageId,
                       [&] { return WriteMessageProps(db, messageId, props, failedTags); });
}

// Clears a fixed column by setting it to null and removes other properties from the property
// table. Tags the message does not have are passed over without an error.
HRESULT DeleteMessageProps(CStoreDb& db, int64_t messageId, const std::vector<ULONG>& tags) {
  return ModifyMessage(db, messageId, [&]() -> HRESULT {
    for (ULONG tag : tags) {
      const MessageColumn* column = FindMessageColumn(tag);
      // Flags, modification time and creation time are the columns InsertMessageRows fills even
      // when no value is given. A request to delete one of them is ignored, so they do not become
      // null.
      if (column && column->ulTag != PR_MESSAGE_FLAGS &&
          column->ulTag != PR_LAST_MODIFICATION_TIME && column->ulTag != PR_CREATION_TIME) {
        std::string sql =
            std::string("UPDATE messages SET ") + column->pszColumn + " = NULL WHERE id = ?";
        CStatement stmt = db.Prepare(sql.c_str());
        stmt.Bind(1, messageId);
        if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
      } else if (!column) {
        // Matches the whole tag, so the type must be the one the property was stored with. A
        // computed tag also comes here and finds nothing, since the writers do not store such
        // tags.
        CStatement stmt = db.Prepare("DELETE FROM message_props WHERE message_id = ? AND tag = ?");
        stmt.Bind(1, messageId).Bind(2, static_cast<int64_t>(tag));
        if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
      }
    }
    return S_OK;
  });
}

// Ids that are gone or not in the source folder are skipped, and the rest still go through. A
// database error, by contrast, undoes the whole batch.
HRESULT CopyMessages(CStoreDb& db, int64_t srcFolderId, const std::vector<int64_t>& ids,
                     int64_t destFolderId, bool move) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    FolderInfo src, dest;
    if (!LoadFolder(db, srcFolderId, &src) || !LoadFolder(db, destFolderId, &dest))
      return MAPI_E_NOT_FOUND;
    bool skipped = false;
    for (int64_t id : ids) {
      int64_t storeId = 0, folderId = 0;
      // In a move, an id listed twice is skipped the second time, because its message is by then
      // in the destination: {7, 7} moves message 7 once and reports a partial completion.
      if (!FindMessageOwner(db, id, &storeId, &folderId) || folderId != srcFolderId) {
        skipped = true;
        continue;
      }
      if (!move) {
        int64_t copyId = 0;
        if (FAILED(CopyMessageRow(db, id, dest.nStoreId, destFolderId, &copyId)))
          return MAPI_E_DISK_ERROR;
        log.Note(fnevObjectCopied, MAPI_MESSAGE, dest.nStoreId, MessageEid(copyId),
                 FolderEid(destFolderId), MessageEid(id), FolderEid(srcFolderId));
        continue;
      }
      // Moving within one folder changes nothing and is not announced, but copying within it does
      // make a second message.
      if (srcFolderId == destFolderId) continue;
      // The message keeps its id, so its rows in message_props stay attached and need no change.
      CStatement stmt = db.Prepare("UPDATE messages SET folder_id = ?, store_id = ? WHERE id = ?");
      stmt.Bind(1, destFolderId).Bind(2, dest.nStoreId).Bind(3, id);
      if (!StepDone(stmt)) return MAPI_E_DISK_ERROR;
      log.Note(fnevObjectMoved, MAPI_MESSAGE, dest.nStoreId, MessageEid(id),
               FolderEid(destFolderId), MessageEid(id), FolderEid(srcFolderId));
      // A move between stores is announced to the sinks of both.
      if (src.nStoreId != dest.nStoreId)
        log.Note(fnevObjectMoved, MAPI_MESSAGE, src.nStoreId, MessageEid(id),
                 FolderEid(destFolderId), MessageEid(id), FolderEid(srcFolderId));
    }
    // The partial result is a success code, so StoreWrite still commits the messages that were
    // handled.
    return skipped ? MAPI_W_PARTIAL_COMPLETION : S_OK;
  });
}

// folderId guards against deleting a message that has since been moved elsewhere: such an id is
// skipped, as is one already gone. An id listed twice is deleted once and then counts as skipped.
HRESULT DeleteMessages(CStoreDb& db, int64_t folderId, const std::vector<int64_t>& ids) {
  return StoreWrite(db, [&](CChangeLog& log) -> HRESULT {
    bool skipped = false;
    for (int64_t id : ids) {
      int64_t storeId = 0, ownerId = 0;
      if (!FindMessageOwner(db, id, &storeId, &ownerId) || ownerId != folderId) {
        skipped = true;
        continue;
      }
      // Properties and row are removed in one transaction, so a failure of either leaves the
      // message whole.
      CStatement props = db.Prepare("DELETE FROM message_props WHERE message_id = ?");
      props.Bind(1, id);
      CStatement row = db.Prepare("DELETE FROM messages WHERE id = ?");
      row.Bind(1, id);
      if (!StepDone(props) || !StepDone(row)) return MAPI_E_DISK_ERROR;
      log.Note(fnevObjectDeleted, MAPI_MESSAGE, storeId, MessageEid(id), FolderEid(folderId));
    }
    return skipped ? MAPI_W_PARTIAL_COMPLETION : S_OK;
  });
}
