// Delivery of imported messages into one store: in batches, each one transaction, so that a
// killed import leaves whole messages only; messages the store already has are passed over.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/mapi/props.h"
#include "platform/mapi/store_db.h"

// The Internet message identifier, kept with imported mail to recognise it again.
constexpr ULONG kTagInternetMessageId = 0x1035001Fu;

struct ImportSummary {
  long long nImported = 0;
  long long nDuplicates = 0;
  long long nSkipped = 0;
  long long nMms = 0;
  std::map<std::string, long long> byFolder;  // imported per folder path
};

class CImportWriter {
 public:
  CImportWriter(CStoreDb& db, int64_t storeId, size_t batch = 500);
  ~CImportWriter();
  // The keys of the messages the store holds now; false when the store cannot be read.
  bool LoadKnownKeys();
  // The key of a message: its Message-ID when it has one, else sender, time and text.
  static std::string KeyOf(const std::string& messageId, const std::string& address, int64_t time,
                           const std::string& text);
  // Delivers a message (unless its key is known: a duplicate). False when the store fails.
  bool Deliver(int64_t folderId, const std::string& folderPath, const std::string& key,
               const std::vector<PropVal>& props);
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

  CStoreDb& m_db;
  int64_t m_nStoreId;
  size_t m_nBatch;
  size_t m_nPending = 0;
  std::unique_ptr<CWriteTxn> m_pTxn;
  std::unordered_set<Digest, DigestHash> m_known;
  ImportSummary m_summary;
  std::string m_strError;
};
