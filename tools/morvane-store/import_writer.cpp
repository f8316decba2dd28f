/*
 * Stores messages through write transactions and keeps a set of digests to pass over those already
 * known. LoadKnownKeys has to run before the first Deliver, or messages already in the store are
 * not recognised. Deliver opens a transaction when none is open and calls Finish once the batch is
 * full. The caller must call Finish at the end, since a partly filled batch is otherwise lost with
 * the object.
 */
#include "tools/morvane-store/import_writer.h"

#include <glib.h>

#include <cstring>

#include "platform/mapi/store_ops.h"

CImportWriter::CImportWriter(CStoreDb& db, int64_t storeId, size_t batch)
    : m_db(db), m_nStoreId(storeId), m_nBatch(batch ? batch : 1) {}

CImportWriter::~CImportWriter() = default;  // an unfinished batch rolls back

// Keeps the first 16 of the 32 SHA-256 bytes, so a known message costs a small fixed amount of
// memory however long its text is.
CImportWriter::Digest CImportWriter::DigestOf(const std::string& key) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(key.data()),
                    static_cast<gssize>(key.size()));
  guint8 bytes[32];
  gsize length = sizeof bytes;
  g_checksum_get_digest(sum, bytes, &length);
  g_checksum_free(sum);
  Digest d;
  std::memcpy(&d.a, bytes, 8);
  std::memcpy(&d.b, bytes + 8, 8);
  return d;
}

std::string CImportWriter::KeyOf(const std::string& messageId, const std::string& address,
                                 int64_t time, const std::string& text) {
  // The prefixes keep the two kinds of key from ever matching each other. Without an identifier,
  // sender Ann, time 5 and text Hi give the four lines m, Ann, 5 and Hi.
  if (!messageId.empty()) return "id\n" + messageId;
  return "m\n" + address + "\n" + std::to_string(time) + "\n" + text;
}

bool CImportWriter::LoadKnownKeys() {
  // Read through the store's own property expressions, whatever columns hold them.
  bool bindsAddr = false, bindsTime = false, bindsSubject = false, bindsId = false;
  const char* addr = MessageColumnSql(PR_SENDER_EMAIL_ADDRESS_W, &bindsAddr);
  const char* time = MessageColumnSql(PR_MESSAGE_DELIVERY_TIME, &bindsTime);
  const char* subject = MessageColumnSql(PR_SUBJECT_W, &bindsSubject);
  const char* id = MessageColumnSql(kTagInternetMessageId, &bindsId);
  if (!addr || !time || !subject || !id) {
    m_strError = "the store cannot list its messages";
    return false;
  }
  std::string sql = std::string("SELECT coalesce(") + addr + ", ''), coalesce(" + time +
                    ", 0), coalesce(" + subject + ", ''), " + id +
                    " FROM messages m WHERE m.store_id = ?";
  std::lock_guard<std::recursive_mutex> lock(m_db.Mutex());
  CStatement stmt = m_db.Prepare(sql.c_str());
  if (!stmt.IsValid()) {
    m_strError = "the store cannot list its messages";
    return false;
  }
  // The binding order must follow the order of the expressions in the SELECT, and an expression
  // takes a parameter only when its flag was set. If just the subject needs one, it gets index 1
  // and the store id index 2.
  int index = 1;
  if (bindsAddr) stmt.Bind(index++, static_cast<int64_t>(PR_SENDER_EMAIL_ADDRESS_W));
  if (bindsTime) stmt.Bind(index++, static_cast<int64_t>(PR_MESSAGE_DELIVERY_TIME));
  if (bindsSubject) stmt.Bind(index++, static_cast<int64_t>(PR_SUBJECT_W));
  if (bindsId) stmt.Bind(index++, static_cast<int64_t>(kTagInternetMessageId));
  stmt.Bind(index, m_nStoreId);
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    // A row goes in under its sender key and, if it has an identifier, under that as well, so an
    // imported copy can match it with or without an identifier.
    m_known.insert(DigestOf(KeyOf("", stmt.Text(0), stmt.Int(1), stmt.Text(2))));
    if (!stmt.IsNull(3)) m_known.insert(DigestOf(KeyOf(stmt.Text(3), "", 0, "")));
  }
  if (rc != SQLITE_DONE) {
    m_strError = "the store cannot list its messages";
    return false;
  }
  return true;
}

bool CImportWriter::Deliver(int64_t folderId, const std::string& folderPath, const std::string& key,
                            const std::vector<PropVal>& props) {
  Digest digest = DigestOf(key);
  if (m_known.count(digest)) {
    ++m_summary.nDuplicates;
    return true;
  }
  // Reached only for a message that will be inserted, so a run of duplicates starts no
  // transaction.
  if (!m_pTxn) {
    m_pTxn.reset(new CWriteTxn(m_db));
    if (!m_pTxn->IsOpen()) {
      m_pTxn.reset();
      m_strError = "the store stays locked";
      return false;
    }
  }
  int64_t id = 0;
  if (FAILED(InsertMessage(m_db, folderId, props, &id))) {
    m_pTxn.reset();
    m_strError = "cannot store the imported message";
    return false;
  }
  // From here on a second copy within the same import counts as a duplicate.
  m_known.insert(digest);
  ++m_nPending;
  ++m_summary.nImported;
  ++m_summary.byFolder[folderPath];
  if (m_nPending >= m_nBatch) return Finish();
  return true;
}

bool CImportWriter::Finish() {
  if (!m_pTxn) return true;
  bool ok = m_pTxn->Commit();
  m_pTxn.reset();
  if (!ok) {
    // The batch is gone: those messages were never stored.
    m_summary.nImported -= static_cast<long long>(m_nPending);
    m_strError = "cannot commit the imported messages";
  }
  m_nPending = 0;
  return ok;
}
