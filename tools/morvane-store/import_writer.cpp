/*
 * Stores imported messages in batched transactions and recognises the ones seen before by digests
 * of their keys. LoadKnownKeys has to run before the first Deliver, or messages already in the
 * store are not recognised. Deliver checks the key, opens a transaction when none is open,
 * inserts, and remembers the new key, so repeats within one import are caught too. The caller must
 * end with Finish, since the last batch is usually not full and is otherwise rolled back.
 */
#include "tools/morvane-store/import_writer.h"

#include <glib.h>

#include <cstdio>
#include <cstring>

#include "platform/mapi/store_ops.h"

// A batch size of 0 is taken as 1, which commits after each message.
CImportWriter::CImportWriter(CStoreDb& db, int64_t storeId, size_t batch)
    : m_db(db), m_nStoreId(storeId), m_nBatch(batch ? batch : 1) {}

CImportWriter::~CImportWriter() = default;  // an unfinished batch rolls back

CImportWriter::Digest CImportWriter::DigestOf(const std::string& key) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(key.data()),
                    static_cast<gssize>(key.size()));
  guint8 bytes[32];
  gsize length = sizeof bytes;
  g_checksum_get_digest(sum, bytes, &length);
  g_checksum_free(sum);
  Digest d;
  // Only the first 16 of the 32 hash bytes are kept, as two 64-bit halves.
  std::memcpy(&d.a, bytes, 8);
  std::memcpy(&d.b, bytes + 8, 8);
  return d;
}

std::string CImportWriter::HexOf(const Digest& digest) {
  // Two halves of 16 digits and the terminating zero make 33 characters. The zero padding keeps
  // the length fixed, which ParseHex requires.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.a),
                static_cast<unsigned long long>(digest.b));
  return text;
}

bool CImportWriter::ParseHex(const std::string& text, Digest* digest) {
  // The strict test comes first because strtoull alone would accept blanks, signs and a partly
  // valid text. Capital digits are refused too, as HexOf does not write them.
  if (text.size() != 32 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
    return false;
  digest->a = std::strtoull(text.substr(0, 16).c_str(), nullptr, 16);
  digest->b = std::strtoull(text.substr(16).c_str(), nullptr, 16);
  return true;
}

ImportKey CImportWriter::TextKey(const std::string& address, int64_t time,
                                 const std::string& text) {
  ImportKey key;
  key.strContent = "m\n" + address + "\n" + std::to_string(time) + "\n" + text;
  return key;
}

ImportKey CImportWriter::MailKey(const std::string& messageId, const std::string& address,
                                 int64_t time, const std::string& subject,
                                 const std::string& body) {
  ImportKey key;
  key.strMessageId = messageId;
  // Sender, time and subject alone leave apart two alerts of one sender and minute.
  key.strOlder = TextKey(address, time, subject).strContent;
  // Replaces the leading "m" of the older key by "mail" and appends the body: "m\nA\n5\nHi" with
  // body B becomes "mail\nA\n5\nHi\nB". IsOlderCopy builds the same form, so the two must change
  // together.
  key.strContent = "mail" + key.strOlder.substr(1) + "\n" + body;
  return key;
}

bool CImportWriter::LoadKnownKeys() {
  // Read through the store's own property expressions, whatever columns hold them.
  const ULONG tags[] = {PR_SENDER_EMAIL_ADDRESS_W, PR_MESSAGE_DELIVERY_TIME, PR_SUBJECT_W,
                        PR_MESSAGE_CLASS_W,        kTagInternetMessageId,    kTagImportDigest};
  std::string columns;
  std::vector<ULONG> bound;
  for (ULONG tag : tags) {
    bool binds = false;
    const char* expr = MessageColumnSql(tag, &binds);
    if (!expr) {
      m_strError = "the store cannot list its messages";
      return false;
    }
    columns += std::string(", ") + expr;
    // Some column expressions contain a placeholder of their own for the tag. They are remembered
    // in column order, because the values must be bound in that order, with the store id last.
    if (binds) bound.push_back(tag);
  }
  std::string sql = "SELECT m.id" + columns + " FROM messages m WHERE m.store_id = ?";
  std::lock_guard<std::recursive_mutex> lock(m_db.Mutex());
  CStatement stmt = m_db.Prepare(sql.c_str());
  if (!stmt.IsValid()) {
    m_strError = "the store cannot list its messages";
    return false;
  }
  int index = 1;
  for (ULONG tag : bound) stmt.Bind(index++, static_cast<int64_t>(tag));
  stmt.Bind(index, m_nStoreId);
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    // Columns follow the order of tags after the message id: 1 sender address, 2 time, 3 subject,
    // 4 class, 5 Message-ID, 6 digest.
    if (!stmt.IsNull(5)) m_known.insert(DigestOf("id\n" + stmt.Text(5)));
    Digest content;
    // A digest that does not parse is treated like a missing one, and the key is rebuilt from the
    // stored fields.
    if (!stmt.IsNull(6) && ParseHex(stmt.Text(6), &content)) {
      m_known.insert(content);
      continue;
    }
    // Stored before the digest was: texts as their key was then, mail by its body on demand.
    Digest older = DigestOf(TextKey(stmt.Text(1), stmt.Int(2), stmt.Text(3)).strContent);
    if (stmt.Text(4).rfind("IPM.SMS", 0) == 0)
      m_known.insert(older);
    else
      m_older.emplace(older, stmt.Int(0));
  }
  if (rc != SQLITE_DONE) {
    m_strError = "the store cannot list its messages";
    return false;
  }
  return true;
}

bool CImportWriter::IsOlderCopy(const ImportKey& key, const Digest& content) {
  if (key.strOlder.empty()) return false;
  // Several stored mails may share sender, time and subject, so each candidate's body is loaded
  // and the full key is hashed again. A candidate that cannot be loaded is passed over.
  auto range = m_older.equal_range(DigestOf(key.strOlder));
  for (auto it = range.first; it != range.second; ++it) {
    int64_t storeId = 0, folderId = 0;
    std::vector<PropVal> props;
    if (!LoadMessageProps(m_db, it->second, &storeId, &folderId, &props)) continue;
    std::string body;
    for (const PropVal& prop : props)
      if (PROP_ID(prop.ulTag) == PROP_ID(PR_BODY_W) && !prop.IsError()) body = prop.strText;
    if (DigestOf("mail" + key.strOlder.substr(1) + "\n" + body) == content) return true;
  }
  return false;
}

bool CImportWriter::IsKnown(const ImportKey& key, const Digest& content) {
  // With a Message-ID the content is not consulted, so two mails with equal text and different
  // identifiers are both kept.
  if (!key.strMessageId.empty()) return m_known.count(DigestOf("id\n" + key.strMessageId)) != 0;
  return m_known.count(content) != 0 || IsOlderCopy(key, content);
}

bool CImportWriter::Deliver(int64_t folderId, const std::string& folderPath, const ImportKey& key,
                            std::vector<PropVal> props) {
  Digest content = DigestOf(key.strContent);
  if (IsKnown(key, content)) {
    ++m_summary.nDuplicates;
    return true;
  }
  // Opened only when there is something to insert, so a run of duplicates starts no write
  // transaction.
  if (!m_pTxn) {
    m_pTxn.reset(new CWriteTxn(m_db));
    if (!m_pTxn->IsOpen()) {
      m_pTxn.reset();
      m_strError = "the store stays locked";
      return false;
    }
  }
  props.push_back(PropVal::Text(kTagImportDigest, HexOf(content)));
  int64_t id = 0;
  if (FAILED(InsertMessage(m_db, folderId, props, &id))) {
    m_pTxn.reset();
    m_strError = "cannot store the imported message";
    return false;
  }
  // As a later import will know it: by its Message-ID and by its content.
  if (!key.strMessageId.empty()) m_known.insert(DigestOf("id\n" + key.strMessageId));
  m_known.insert(content);
  ++m_nPending;
  ++m_summary.nImported;
  ++m_summary.byFolder[folderPath];
  if (m_nPending >= m_nBatch) return Finish();
  return true;
}

bool CImportWriter::Finish() {
  // Without an open transaction there is nothing to commit, so calling this after a full batch or
  // a second time succeeds.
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
