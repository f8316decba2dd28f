// Raw requests to an instance endpoint, as a peer process would write them.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/sys/ipc_protocol.h"
#include "platform/sys/ipc_socket.h"

// Sends bytes and reads a reply; false when the endpoint closed without answering.
inline bool SendRaw(const std::string& path, const std::vector<uint8_t>& bytes, IpcReply* reply) {
  int fd = ConnectTo(path, 5000);
  if (fd < 0) return false;
  uint8_t answer[kIpcReplySize];
  bool ok = WriteExact(fd, bytes.data(), bytes.size()) && shutdown(fd, SHUT_WR) == 0 &&
            ReadExact(fd, answer, sizeof answer) && DecodeReply(answer, reply);
  close(fd);
  return ok;
}

inline IpcRequest FindRequest(const std::wstring& className) {
  IpcRequest request;
  request.kind = IPC_FIND;
  request.strClassName = className;
  return request;
}

inline IpcRequest SendRequest(uint64_t window, IpcTarget target, uint32_t message, uint64_t w,
                              int64_t l) {
  IpcRequest request;
  request.kind = IPC_SEND;
  request.window = window;
  request.target = target;
  request.message = message;
  request.wParam = w;
  request.lParam = l;
  return request;
}
