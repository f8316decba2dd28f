#include "platform/sys/instance_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/sys/debug.h"
#include "platform/sys/ipc_socket.h"

namespace {

std::mutex g_pathsLock;
std::set<std::string>& OwnPaths() {
  static std::set<std::string>* paths = new std::set<std::string>;
  return *paths;
}

void DebugLine(const std::wstring& text) {
  OutputDebugStringW(text.c_str());
}

// A process that ends with its endpoint still open leaves no socket behind.
void RemoveOwnSockets() {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  for (const std::string& path : OwnPaths()) unlink(path.c_str());
}

}  // namespace

bool IsOwnEndpointPath(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  return OwnPaths().count(path) != 0;
}

CInstanceEndpoint::CInstanceEndpoint(std::unique_ptr<IInstanceRequestHandler> handler,
                                     uid_t allowedUid, int requestTimeoutMs)
    : m_handler(std::move(handler)),
      m_allowedUid(allowedUid),
      m_requestTimeoutMs(requestTimeoutMs) {}

CInstanceEndpoint::~CInstanceEndpoint() {
  m_handler->Stop();  // a request waiting on this very thread gives up at once
  if (m_thread.joinable()) {
    char wake = 1;
    if (write(m_wakeFds[1], &wake, 1) < 0) {
      // the pipe cannot be full: one byte is ever written
    }
    m_thread.join();
  }
  for (int fd : m_wakeFds)
    if (fd >= 0) close(fd);
  if (m_listenFd >= 0) {
    close(m_listenFd);
    unlink(m_strPath.c_str());
    std::lock_guard<std::mutex> hold(g_pathsLock);
    OwnPaths().erase(m_strPath);
  }
}

bool CInstanceEndpoint::Start(const std::string& socketPath) {
  if (pipe2(m_wakeFds, O_CLOEXEC) != 0) return false;
  m_listenFd = ListenAt(socketPath);
  if (m_listenFd < 0) return false;
  m_strPath = socketPath;
  {
    std::lock_guard<std::mutex> hold(g_pathsLock);
    OwnPaths().insert(m_strPath);
    static bool registered = std::atexit(RemoveOwnSockets) == 0;
    (void)registered;
  }
  m_thread = std::thread([this] { Run(); });
  return true;
}

void CInstanceEndpoint::Run() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd);
    close(fd);
  }
}

// Anything but a whole, well-formed request from the same user is dropped without an answer.
void CInstanceEndpoint::Serve(int fd) {
  SetSocketTimeouts(fd, m_requestTimeoutMs);  // for the reply
  uid_t peer = 0;
  if (!PeerUserId(fd, &peer) || peer != m_allowedUid) {
    DebugLine(L"Instance endpoint: refused a peer of user " + std::to_wstring(peer));
    return;
  }
  uint8_t header[kIpcHeaderSize];
  IpcKind kind = IPC_FIND;
  uint32_t length = 0;
  std::vector<uint8_t> payload;
  IpcRequest request;
  auto start = std::chrono::steady_clock::now();
  if (!ReadExactWithin(fd, header, sizeof header, m_requestTimeoutMs) ||
      !DecodeRequestHeader(header, &kind, &length)) {
    DebugLine(L"Instance endpoint: dropped a malformed request");
    return;
  }
  payload.resize(length);
  int left =
      m_requestTimeoutMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
  if (!ReadExactWithin(fd, payload.data(), length, left) ||
      !DecodeRequestPayload(kind, payload, &request)) {
    DebugLine(L"Instance endpoint: dropped a malformed request");
    return;
  }
  std::vector<uint8_t> reply = EncodeReply(m_handler->Handle(request));
  WriteExact(fd, reply.data(), reply.size());
}
