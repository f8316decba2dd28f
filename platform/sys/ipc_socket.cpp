/*
 * Opens Unix stream sockets by file path and moves exact byte counts over them. Listening and
 * connecting build the address first and answer -1, with nothing left open, when a step fails; on
 * success the caller owns the descriptor. The read and write loops carry on after short transfers
 * and interrupted calls. When they answer false, some of the bytes may already have moved, so the
 * connection cannot be picked up again at a known point.
 */
#include "platform/sys/ipc_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// The path must fit with its terminator: sun_path has 108 bytes on Linux, so 107 is the longest
// that passes.
bool MakeAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

void SetSocketTimeouts(int fd, int timeoutMs) {
  timeval tv;
  tv.tv_sec = timeoutMs / 1000;
  // 2500 ms becomes 2 s and 500000 us.
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());  // a socket left by an ended owner; the caller holds the name's lock
  // The mask makes the socket file 0600 from the moment bind creates it. It belongs to the whole
  // process, so the old one goes back at once.
  mode_t old = umask(0177);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(old);
  if (!bound || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int ConnectTo(const std::string& path, int timeoutMs) {
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before connect, since on Linux the send timeout also bounds the wait for a full backlog.
  SetSocketTimeouts(fd, timeoutMs);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadExact(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = recv(fd, data + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadExactWithin(int fd, uint8_t* data, size_t size, int totalMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
  size_t done = 0;
  while (done < size) {
    // Each poll gets only what is left: with 1000 ms in all and bytes arriving after 600, the next
    // wait is at most 400.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd = {fd, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Readiness from poll can prove false, and a blocking recv could then outlast the deadline;
    // EAGAIN goes round again instead.
    ssize_t n = recv(fd, data + done, size - done, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteExact(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    // Without MSG_NOSIGNAL a peer that has closed would raise SIGPIPE, which ends the process by
    // default.
    ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool PeerUserId(int fd, uid_t* uid) {
  ucred credentials;
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  *uid = credentials.uid;
  return true;
}
