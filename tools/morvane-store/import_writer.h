// Delivery of imported messages into one store: in batches, each one transaction, so that a
// killed import leaves whole messages only; messages the store already has are passed over.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/mapi/props.h"
#include "platform/mapi/store_db.h"

// The Internet message identifier, kept with imported mail to recognise it again.
constexpr ULONG kTagInternetMessageId = 0x1035001Fu;
// The digest of an imported message's content (see CImportWriter::MailKey), kept with it: the
// stored texts may be cut, the digest is of the whole.
constexpr ULONG kTagImportDigest = 0x67A0001Fu;

struct ImportSummary {
  long long nImported = 0;
  long long nDuplicates = 0;
  long long nSkipped = 0;
  long long nMms = 0;
  std::map<std::string, long long> byFolder;  // imported per folder path
};

// What tells a message again. With a Message-ID, that decides; else the content.
struct ImportKey {
  std::string strMessageId;
  std::string strContent;
  std::string strOlder;  // mail: the content key of imports before the body counted
};

class CImportWriter {
 public:
  CImportWriter(CStoreDb& db, int64_t storeId, size_t batch = 500);
  ~CImportWriter();
  // The keys of the messages the store holds now; false when the store cannot be read.
  bool LoadKnownKeys();
  // A mail: its Message-ID, else sender, time, subject and the whole body.
  static ImportKey MailKey(const std::string& messageId, const std::string& address, int64_t time,
                           const std::string& subject, const std::string& body);
  // A text message: number, time and the whole text.
  static ImportKey TextKey(const std::string& address, int64_t time, const std::string& text);
  // Delivers a message (unless its key is known: a duplicate). False when the store fails.
  bool Deliver(int64_t folderId, const std::string& folderPath, const ImportKey& key,
               std::vector<PropVal> props);
  // Commits what is pending; false when that fails.
  bool Finish();
  const ImportSummary& Summary() const { return m_summary; }
  ImportSummary& Summary() { return m_summary; }
  const std::string& Error() const { return m_strError; }

 private:
  struct Digest {
    uint64_t a, b;
    bool operator==(const Digest& o) const { return a == o.a && b == o.b; }
  };
  struct DigestHash {
    size_t operator()(const Digest& d) const { return static_cast<size_t>(d.a ^ (d.b * 31)); }
  };
  static Digest DigestOf(const std::string& key);
  static std::string HexOf(const Digest& digest);
  static bool ParseHex(const std::string& text, Digest* digest);
  bool IsKnown(const ImportKey& key, const Digest& content);
  bool IsOlderCopy(const ImportKey& key, const Digest& content);

  CStoreDb& m_db;
  int64_t m_nStoreId;
  size_t m_nBatch;
  size_t m_nPending = 0;
  std::unique_ptr<CWriteTxn> m_pTxn;
  std::unordered_set<Digest, DigestHash> m_known;
  // Mail stored without a content digest (by an import before bodies were part of the key),
  // by the digest of sender, time and subject: its body is read when a message matches those.
  std::unordered_multimap<Digest, int64_t, DigestHash> m_older;
  ImportSummary m_summary;
  std::string m_strError;
};
