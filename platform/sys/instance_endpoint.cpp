#include "platform/sys/instance_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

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
  // Accepting drains every waiting connection without blocking on the last.
  fcntl(m_listenFd, F_SETFL, fcntl(m_listenFd, F_GETFL) | O_NONBLOCK);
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

// Every peer is served at once, each with its own deadline from the moment it connected: a
// peer that holds its connection idle or writes slowly delays nobody else, and the number of
// connections held open is bounded (the oldest gives way to a newcomer).
void CInstanceEndpoint::Run() {
  struct Peer {
    int fd;
    std::chrono::steady_clock::time_point deadline;
    CIpcRequestReader reader;
  };
  std::vector<Peer> peers;
  auto drop = [&peers](size_t i, const wchar_t* why) {
    if (why) DebugLine(why);
    close(peers[i].fd);
    peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    int waitMs = -1;
    for (size_t i = peers.size(); i-- > 0;) {
      if (peers[i].deadline <= now) {
        drop(i, L"Instance endpoint: dropped a request that did not arrive in time");
        continue;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(peers[i].deadline - now);
      int ms = static_cast<int>(left.count()) + 1;
      if (waitMs < 0 || ms < waitMs) waitMs = ms;
    }
    std::vector<pollfd> fds = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
    for (const Peer& peer : peers) fds.push_back({peer.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), waitMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    // Peers first (from the back, so that dropping one leaves the indices before it valid).
    for (size_t i = peers.size(); i-- > 0;) {
      if (fds[i + 2].revents == 0) continue;
      uint8_t buffer[1024];
      ssize_t n = recv(peers[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      CIpcRequestReader::State state = n > 0 ? peers[i].reader.Feed(buffer, static_cast<size_t>(n))
                                             : CIpcRequestReader::kMalformed;
      if (state == CIpcRequestReader::kNeedMore) continue;
      if (state == CIpcRequestReader::kMalformed) {
        drop(i, L"Instance endpoint: dropped a malformed request");
        continue;
      }
      std::vector<uint8_t> reply = EncodeReply(m_handler->Handle(peers[i].reader.Request()));
      // The reply is small enough for any socket buffer; a peer that reads nothing loses it.
      send(peers[i].fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      drop(i, nullptr);
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    for (int accepted = 0; accepted < kMaxPeers; ++accepted) {
      int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      uid_t peer = 0;
      if (!PeerUserId(fd, &peer) || peer != m_allowedUid) {
        DebugLine(L"Instance endpoint: refused a peer of user " + std::to_wstring(peer));
        close(fd);
        continue;
      }
      if (peers.size() >= static_cast<size_t>(kMaxPeers)) drop(0, nullptr);
      peers.push_back(
          Peer{fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_requestTimeoutMs),
               CIpcRequestReader()});
    }
  }
  for (const Peer& peer : peers) close(peer.fd);
}

namespace {

std::atomic<InstanceRequestHandlerMaker> g_handlerMaker{nullptr};

class CRefusingRequestHandler : public IInstanceRequestHandler {
 public:
  IpcReply Handle(const IpcRequest&) override { return IpcReply(); }
};

}  // namespace

void PlatformSetInstanceRequestHandlerMaker(InstanceRequestHandlerMaker maker) {
  g_handlerMaker.store(maker);
}

std::unique_ptr<IInstanceRequestHandler> MakeInstanceRequestHandler(unsigned long uiThreadId) {
  InstanceRequestHandlerMaker maker = g_handlerMaker.load();
  if (maker == nullptr) return std::make_unique<CRefusingRequestHandler>();
  return maker(uiThreadId);
}

bool& InEndpointLookup() {
  static thread_local bool inLookup = false;
  return inLookup;
}
