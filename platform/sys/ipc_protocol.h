// The instance endpoint's wire format: one request and one reply per connection, fixed
// little-endian fields, every length checked before use.
//   request: magic "MVRQ", kind, payload length (all u32), then the payload
//     find:        the class name in UTF-8 (1..1024 bytes)
//     send, post:  window u64, target u32, message u32, wParam u64, lParam i64 (32 bytes)
//     foreground:  window u64 (8 bytes; the lowest bit asks for the last active popup)
//   reply: magic "MVRP", status u32 (0 answered, 1 refused), result i64
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/types.h"

enum IpcKind : uint32_t { IPC_FIND = 1, IPC_SEND = 2, IPC_POST = 3, IPC_FOREGROUND = 4 };
// Which window of the instance a message is for.
enum IpcTarget : uint32_t { IPC_TARGET_FRAME = 0, IPC_TARGET_MAIN_WINDOW = 1 };
enum IpcStatus : uint32_t { IPC_ANSWERED = 0, IPC_REFUSED = 1 };

const uint32_t kIpcRequestMagic = 0x5152564Du;  // "MVRQ"
const uint32_t kIpcReplyMagic = 0x5052564Du;    // "MVRP"
const size_t kIpcHeaderSize = 12;
const size_t kIpcReplySize = 16;
const uint32_t kIpcMaxClassNameBytes = 1024;

struct IpcRequest {
  IpcKind kind = IPC_FIND;
  std::wstring strClassName;  // find
  uint64_t window = 0;        // send, post, foreground
  IpcTarget target = IPC_TARGET_FRAME;
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

struct IpcReply {
  IpcStatus status = IPC_REFUSED;
  int64_t result = 0;
};

// The messages other processes may send or post: to the frame UM_FOLDER_CHOSEN (1134),
// UM_START_REQUEST (1138) and UM_PICK_FOLDER_ROW (1149); to the main window
// UM_START_REQUEST and UM_CLOSE_DROPDOWNS (1146).
bool IsAcceptedRemoteMessage(IpcTarget target, uint32_t message);

std::vector<uint8_t> EncodeRequest(const IpcRequest& request);
// Reads the header: false when the magic, kind or length is wrong for the kind.
bool DecodeRequestHeader(const uint8_t* header, IpcKind* kind, uint32_t* payloadLength);
bool DecodeRequestPayload(IpcKind kind, const std::vector<uint8_t>& payload, IpcRequest* request);

// Collects one request from a peer's bytes as they arrive, in pieces of any size.
class CIpcRequestReader {
 public:
  enum State { kNeedMore, kComplete, kMalformed };
  // Takes the next bytes; the state after them. Bytes past a whole request are malformed.
  State Feed(const uint8_t* data, size_t size);
  State GetState() const { return m_state; }
  const IpcRequest& Request() const { return m_request; }

 private:
  State m_state = kNeedMore;
  std::vector<uint8_t> m_bytes;
  IpcKind m_kind = IPC_FIND;
  uint32_t m_nPayload = 0;
  bool m_bHeader = false;
  IpcRequest m_request;
};

std::vector<uint8_t> EncodeReply(const IpcReply& reply);
bool DecodeReply(const uint8_t* bytes, IpcReply* reply);
