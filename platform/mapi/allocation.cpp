// Property arrays and row sets handed to callers: a block from MAPIAllocateBuffer owns every
// block that MAPIAllocateMore links to it, and MAPIFreeBuffer frees them together.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/mapi/mapi.h"

namespace {
struct alignas(16) BlockHeader {
  BlockHeader* pOwner;  // null for a block of its own
  BlockHeader* pNextLinked;
  void* pReserved;
  uint32_t dwMagic;
};
constexpr uint32_t kOwnerMagic = 0x4D415042;   // an owning block
constexpr uint32_t kLinkedMagic = 0x4D41504C;  // a block linked to an owner

// Linking is rare (strings of callers' own arrays); one lock serves every block.
std::mutex g_linkLock;

BlockHeader* HeaderOf(void* buffer) {
  return static_cast<BlockHeader*>(buffer) - 1;
}

BlockHeader* NewBlock(ULONG cbSize) {
  void* raw = std::calloc(1, sizeof(BlockHeader) + (cbSize ? cbSize : 1));
  return static_cast<BlockHeader*>(raw);
}
}  // namespace

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) {
  if (!lppBuffer) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  BlockHeader* header = NewBlock(cbSize);
  if (!header) return MAPI_E_NOT_ENOUGH_MEMORY;
  header->dwMagic = kOwnerMagic;
  *lppBuffer = header + 1;
  return S_OK;
}

SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer) {
  if (!lppBuffer || !lpObject) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  BlockHeader* owner = HeaderOf(lpObject);
  if (owner->dwMagic == kLinkedMagic) owner = owner->pOwner;
  if (owner->dwMagic != kOwnerMagic) return MAPI_E_INVALID_PARAMETER;
  BlockHeader* header = NewBlock(cbSize);
  if (!header) return MAPI_E_NOT_ENOUGH_MEMORY;
  header->pOwner = owner;
  header->dwMagic = kLinkedMagic;
  {
    std::lock_guard<std::mutex> lock(g_linkLock);
    header->pNextLinked = owner->pNextLinked;
    owner->pNextLinked = header;
  }
  *lppBuffer = header + 1;
  return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
  if (!lpBuffer) return 0;
  BlockHeader* owner = HeaderOf(lpBuffer);
  if (owner->dwMagic != kOwnerMagic) return 0;  // linked blocks go with their owner
  BlockHeader* linked = owner->pNextLinked;
  while (linked) {
    BlockHeader* next = linked->pNextLinked;
    linked->dwMagic = 0;
    std::free(linked);
    linked = next;
  }
  owner->dwMagic = 0;
  std::free(owner);
  return 0;
}

void FreeProws(LPSRowSet lpRows) {
  if (!lpRows) return;
  for (ULONG i = 0; i < lpRows->cRows; ++i) MAPIFreeBuffer(lpRows->aRow[i].lpProps);
  MAPIFreeBuffer(lpRows);
}
