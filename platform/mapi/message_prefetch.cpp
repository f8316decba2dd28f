// Messages read by contents tables for the opens that follow.
#include "platform/mapi/message_prefetch.h"

#include "platform/sys/systime.h"

namespace {
// A table reads at most this many messages ahead of the opens.
constexpr size_t kMostPrefetched = 4096;
// Given-back messages kept for reuse: a table's largest chunk.
constexpr size_t kMostSpare = 1024;
}  // namespace

void CPrefetchCache::TakeSpares(size_t count,
                                std::vector<std::shared_ptr<PrefetchedMessage>>* spares) {
  std::lock_guard<std::mutex> lock(m_lock);
  while (spares->size() < count && !m_spare.empty()) {
    spares->push_back(std::move(m_spare.back()));
    m_spare.pop_back();
  }
}

void CPrefetchCache::KeepAll(ReadMessages* read) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto& entry : *read) {
    if (m_kept.size() >= kMostPrefetched) DropAllLocked();
    auto it = m_kept.find(entry.first);
    if (it != m_kept.end()) {
      GiveBackLocked(std::move(it->second));
      it->second = std::move(entry.second);
      continue;
    }
    if (m_spareNodes.empty()) {
      m_kept.emplace(entry.first, std::move(entry.second));
      continue;
    }
    KeptMap::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    node.key() = entry.first;
    node.mapped() = std::move(entry.second);
    m_kept.insert(std::move(node));
  }
  read->clear();
}

std::shared_ptr<PrefetchedMessage> CPrefetchCache::Take(int64_t messageId, uint64_t generation) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_kept.empty()) return nullptr;
  auto it = m_kept.find(messageId);
  if (it == m_kept.end()) return nullptr;
  KeptMap::node_type node = m_kept.extract(it);
  std::shared_ptr<PrefetchedMessage> message = std::move(node.mapped());
  if (m_spareNodes.size() < kMostSpare) m_spareNodes.push_back(std::move(node));
  if (message->nGeneration != generation ||
      GetTickCount() - message->dwReadTick > kPrefetchLifetimeMs) {
    GiveBackLocked(std::move(message));
    DropAllLocked();  // the others are at least as old
    return nullptr;
  }
  return message;
}

void CPrefetchCache::GiveBack(std::shared_ptr<PrefetchedMessage> message) {
  std::lock_guard<std::mutex> lock(m_lock);
  GiveBackLocked(std::move(message));
}

void CPrefetchCache::GiveBackLocked(std::shared_ptr<PrefetchedMessage> message) {
  // One still held elsewhere is not for reuse; its texts stay for the next fill to overwrite.
  if (message && message.use_count() == 1 && m_spare.size() < kMostSpare)
    m_spare.push_back(std::move(message));
}

void CPrefetchCache::DropAllLocked() {
  while (!m_kept.empty()) {
    KeptMap::node_type node = m_kept.extract(m_kept.begin());
    GiveBackLocked(std::move(node.mapped()));
    if (m_spareNodes.size() < kMostSpare) m_spareNodes.push_back(std::move(node));
  }
}
