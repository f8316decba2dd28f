/*
 * Listens on loopback and relays one client at a time to the server, counting the server's bytes
 * and ending the connection when a budget is spent. The constructor binds before it starts the
 * thread; Serve accepts and passes each client to Relay, which copies both ways until a side
 * closes, the budget runs out or the destructor writes to the wake pipe.
 */
#include "tests/support/cut_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}
}  // namespace

CCutProxy::CCutProxy(int serverPort) : m_nServerPort(serverPort) {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      listen(m_listen, 8) == 0 &&
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    m_nPort = ntohs(addr.sin_port);
  if (pipe(m_wake) != 0) m_wake[0] = m_wake[1] = -1;
  m_thread = std::thread([this] { Serve(); });
}

CCutProxy::~CCutProxy() {
  if (m_wake[1] >= 0 && write(m_wake[1], "x", 1) < 0) {
  }
  m_thread.join();
  close(m_listen);
  close(m_wake[0]);
  close(m_wake[1]);
}

void CCutProxy::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) return;
    // The wake byte is left unread, so the pipe stays readable: it ends Relay first and then this
    // loop.
    if (fds[1].revents) return;
    int client = accept(m_listen, nullptr, nullptr);
    if (client < 0) continue;
    Relay(client);
    close(client);
  }
}

void CCutProxy::Relay(int client) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(m_nServerPort);
  if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(server);
    return;
  }
  // Read once per connection: a later CutAfter applies from the next one.
  int64_t budget = m_nBudget.load();
  char buf[16384];
  for (;;) {
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0 || fds[2].revents) break;
    if (fds[0].revents) {
      ssize_t n = read(client, buf, sizeof buf);
      if (n <= 0 || !WriteAll(server, buf, static_cast<size_t>(n))) break;
    }
    if (fds[1].revents) {
      ssize_t n = read(server, buf, sizeof buf);
      if (n <= 0) break;
      size_t pass = static_cast<size_t>(n);
      // With a budget of 100 and reads of 60 and 60, the first leaves 40 and the second passes 40
      // bytes, then cuts. Reaching the budget exactly cuts too.
      bool cut = budget >= 0 && static_cast<int64_t>(pass) >= budget;
      if (cut) pass = static_cast<size_t>(budget);
      m_nRelayed += static_cast<int64_t>(pass);
      if (budget >= 0) budget -= static_cast<int64_t>(pass);
      if (!WriteAll(client, buf, pass) || cut) break;
    }
  }
  close(server);
}
