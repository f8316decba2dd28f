// Fuzz entry: bytes from a peer of the instance endpoint, in the pieces the listener's reads
// would give them. The first byte chooses the piece size.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/sys/ipc_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 64;
  CIpcRequestReader reader;
  for (size_t at = 1; at < size && reader.GetState() == CIpcRequestReader::kNeedMore; at += piece)
    reader.Feed(data + at, std::min(piece, size - at));
  if (reader.GetState() == CIpcRequestReader::kComplete) {
    // What the listener does next with a whole request: check the message and answer.
    const IpcRequest& request = reader.Request();
    IsAcceptedRemoteMessage(request.target, request.message);
    IpcReply reply;
    reply.result = static_cast<int64_t>(request.window);
    EncodeReply(reply);
  }
  return 0;
}
