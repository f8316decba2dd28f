// Messages read by contents tables for the opens that follow.
#include "platform/mapi/message_prefetch.h"

#include "platform/mapi/store_db.h"

namespace {
// A table reads at most this many messages ahead of the opens.
constexpr size_t kMostPrefetched = 4096;
}  // namespace

void CStoreDb::KeepPrefetched(int64_t messageId, std::shared_ptr<PrefetchedMessage> message) {
  if (m_prefetched.size() >= kMostPrefetched) m_prefetched.clear();
  message->nGeneration = m_nPrefetchGeneration.load();
  m_prefetched[messageId] = std::move(message);
}

std::shared_ptr<PrefetchedMessage> CStoreDb::TakePrefetched(int64_t messageId) {
  if (m_prefetched.empty()) return nullptr;
  auto it = m_prefetched.find(messageId);
  if (it == m_prefetched.end()) return nullptr;
  std::shared_ptr<PrefetchedMessage> message = std::move(it->second);
  m_prefetched.erase(it);
  if (message->nGeneration != m_nPrefetchGeneration.load() ||
      std::chrono::steady_clock::now() - message->read > kPrefetchLifetime) {
    m_prefetched.clear();  // the others are at least as old
    return nullptr;
  }
  return message;
}
