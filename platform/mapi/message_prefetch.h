// A message read whole by a contents table, waiting for its open (see
// CStoreDb::KeepPrefetched).
#pragma once

#include <chrono>
#include <vector>

#include "platform/mapi/props.h"

struct PrefetchedMessage {
  int64_t nStoreId = 0;
  int64_t nFolderId = 0;
  std::vector<PropVal> props;  // every stored property but the body, which is read on demand
  uint64_t nGeneration = 0;
  std::chrono::steady_clock::time_point read;
};

// How long a read message may wait for its open.
constexpr std::chrono::milliseconds kPrefetchLifetime{50};
