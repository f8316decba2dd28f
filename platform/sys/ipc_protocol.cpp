/*
 * Turns requests and replies into bytes and back for the instance sockets. A request is a magic
 * number, a kind and a payload length, followed by a payload whose layout depends on the kind; a
 * reply has a fixed size. The sender uses EncodeRequest and DecodeReply, while the receiver feeds
 * arriving bytes to CIpcRequestReader, which checks the header before it collects the payload.
 * Integers are written lowest byte first whatever the machine's byte order, so each encoder and
 * its decoder must change together.
 */
#include "platform/sys/ipc_protocol.h"

#include <algorithm>

#include "platform/sys/text.h"

namespace {

// The sum of the fields EncodeRequest writes for a send or post: window 8, target 4, message 4,
// wParam 8 and lParam 8.
const uint32_t kMessagePayloadSize = 32;
const uint32_t kForegroundPayloadSize = 8;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  uint32_t v = 0;
  // Starts from the last byte, the highest, so each shift makes room for the next lower one.
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t GetU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// The list of messages that may cross between processes, kept per target: 1138 passes for both,
// 1134 and 1149 only for the frame, 1146 only for the main window. An unknown target accepts
// nothing.
bool IsAcceptedRemoteMessage(IpcTarget target, uint32_t message) {
  if (target == IPC_TARGET_FRAME) return message == 1134 || message == 1138 || message == 1149;
  if (target == IPC_TARGET_MAIN_WINDOW) return message == 1138 || message == 1146;
  return false;
}

std::vector<uint8_t> EncodeRequest(const IpcRequest& request) {
  std::vector<uint8_t> payload;
  if (request.kind == IPC_FIND) {
    std::string name = WideToUtf8(request.strClassName);
    payload.assign(name.begin(), name.end());
  } else if (request.kind == IPC_FOREGROUND) {
    PutU64(payload, request.window);
  } else {
    PutU64(payload, request.window);
    PutU32(payload, request.target);
    PutU32(payload, request.message);
    PutU64(payload, request.wParam);
    PutU64(payload, static_cast<uint64_t>(request.lParam));
  }
  std::vector<uint8_t> out;
  PutU32(out, kIpcRequestMagic);
  PutU32(out, request.kind);
  PutU32(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Bounds the declared length by kind before any payload is collected, so a peer can't make the
// reader gather more than the kind allows. The outputs are written only on success.
bool DecodeRequestHeader(const uint8_t* header, IpcKind* kind, uint32_t* payloadLength) {
  if (GetU32(header) != kIpcRequestMagic) return false;
  uint32_t k = GetU32(header + 4);
  uint32_t length = GetU32(header + 8);
  switch (k) {
    case IPC_FIND:
      if (length == 0 || length > kIpcMaxClassNameBytes) return false;
      break;
    case IPC_SEND:
    case IPC_POST:
      if (length != kMessagePayloadSize) return false;
      break;
    case IPC_FOREGROUND:
      if (length != kForegroundPayloadSize) return false;
      break;
    default:
      return false;
  }
  *kind = static_cast<IpcKind>(k);
  *payloadLength = length;
  return true;
}

bool DecodeRequestPayload(IpcKind kind, const std::vector<uint8_t>& payload, IpcRequest* request) {
  request->kind = kind;
  const uint8_t* p = payload.data();
  if (kind == IPC_FIND) {
    std::string name(payload.begin(), payload.end());
    // An embedded zero would cut the name short wherever it is later read as a C string, so such a
    // request is refused.
    if (name.find('\0') != std::string::npos) return false;
    request->strClassName = Utf8ToWide(name);
    return true;
  }
  if (kind == IPC_FOREGROUND) {
    if (payload.size() != kForegroundPayloadSize) return false;
    request->window = GetU64(p);
    return true;
  }
  if (payload.size() != kMessagePayloadSize) return false;
  request->window = GetU64(p);
  // Offsets follow EncodeRequest: window at 0, target at 8, message at 12, wParam at 16, lParam at
  // 24. The target is checked before the cast, so the enum holds only a known value.
  uint32_t target = GetU32(p + 8);
  if (target != IPC_TARGET_FRAME && target != IPC_TARGET_MAIN_WINDOW) return false;
  request->target = static_cast<IpcTarget>(target);
  request->message = GetU32(p + 12);
  request->wParam = GetU64(p + 16);
  request->lParam = static_cast<int64_t>(GetU64(p + 24));
  return true;
}

CIpcRequestReader::State CIpcRequestReader::Feed(const uint8_t* data, size_t size) {
  // A finished reader stays finished: an empty feed returns the same state, but any further byte
  // makes even a complete request malformed.
  if (m_state != kNeedMore || size == 0) {
    if (size != 0) m_state = kMalformed;
    return m_state;
  }
  // Never more than the request can hold: the header first, then its declared payload.
  size_t whole = kIpcHeaderSize + (m_bHeader ? m_nPayload : 0);
  // The stored bytes never exceed the current goal, so the subtraction can't wrap.
  size_t take = std::min(size, whole - m_bytes.size());
  m_bytes.insert(m_bytes.end(), data, data + take);
  if (!m_bHeader && m_bytes.size() == kIpcHeaderSize) {
    if (!DecodeRequestHeader(m_bytes.data(), &m_kind, &m_nPayload)) return m_state = kMalformed;
    m_bHeader = true;
    // Goes round once more for the payload, now that its length is known. If a 20-byte foreground
    // request arrives at once, the first pass takes the 12 header bytes and the second the 8 that
    // remain. With nothing left over, the call returns kNeedMore.
    return Feed(data + take, size - take);
  }
  // Bytes beyond the declared payload are an error, since a connection carries one request.
  if (take < size) return m_state = kMalformed;
  if (m_bHeader && m_bytes.size() == kIpcHeaderSize + m_nPayload) {
    std::vector<uint8_t> payload(m_bytes.begin() + kIpcHeaderSize, m_bytes.end());
    m_state = DecodeRequestPayload(m_kind, payload, &m_request) ? kComplete : kMalformed;
  }
  return m_state;
}

std::vector<uint8_t> EncodeReply(const IpcReply& reply) {
  std::vector<uint8_t> out;
  PutU32(out, kIpcReplyMagic);
  PutU32(out, reply.status);
  PutU64(out, static_cast<uint64_t>(reply.result));
  return out;
}

// The caller must supply 16 bytes: magic, status and an 8-byte result. An unknown status is
// refused, leaving the reply untouched.
bool DecodeReply(const uint8_t* bytes, IpcReply* reply) {
  if (GetU32(bytes) != kIpcReplyMagic) return false;
  uint32_t status = GetU32(bytes + 4);
  if (status != IPC_ANSWERED && status != IPC_REFUSED) return false;
  reply->status = static_cast<IpcStatus>(status);
  reply->result = static_cast<int64_t>(GetU64(bytes + 8));
  return true;
}
