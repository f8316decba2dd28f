// Messages read whole by a contents table, waiting for their opens (the inbox reads a table,
// then opens the message of each row).
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/mapi/props.h"
#include "platform/sys/types.h"

struct PrefetchedMessage {
  int64_t nStoreId = 0;
  int64_t nFolderId = 0;
  std::vector<PropVal> props;  // every stored property but the body, which is read on demand
  uint64_t nGeneration = 0;    // CStoreDb::ChangeGeneration() when its read began
  DWORD dwReadTick = 0;        // GetTickCount() when its read began
};

// How long, in milliseconds of the platform's clock, a read message may wait for its open (a
// change of another process that no sink has heard of yet shows no later than this).
constexpr DWORD kPrefetchLifetimeMs = 50;

// The messages read ahead of their opens. An open takes its message out and gives it back
// when it is done with it; what is given back lends its storage (the property list and its
// texts) to the messages read next, so that reading a large folder makes and frees next to
// nothing on the heap per message. Safe from any thread.
class CPrefetchCache {
 public:
  typedef std::vector<std::pair<int64_t, std::shared_ptr<PrefetchedMessage>>> ReadMessages;

  // Messages given back, to fill again: added to spares until it holds `count` or none are
  // left.
  void TakeSpares(size_t count, std::vector<std::shared_ptr<PrefetchedMessage>>* spares);
  // Keeps the messages of a read at once, leaving `read` empty.
  void KeepAll(ReadMessages* read);
  // The message read for this id if it is still current: read since the store's change
  // generation became `generation`, and not too long ago. A stale one makes all stale.
  std::shared_ptr<PrefetchedMessage> Take(int64_t messageId, uint64_t generation);
  void GiveBack(std::shared_ptr<PrefetchedMessage> message);

 private:
  typedef std::unordered_map<int64_t, std::shared_ptr<PrefetchedMessage>> KeptMap;
  void DropAllLocked();
  void GiveBackLocked(std::shared_ptr<PrefetchedMessage> message);

  std::mutex m_lock;
  KeptMap m_kept;
  std::vector<KeptMap::node_type> m_spareNodes;
  std::vector<std::shared_ptr<PrefetchedMessage>> m_spare;
};
