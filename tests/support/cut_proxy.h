// A TCP relay on a free port of 127.0.0.1 in front of a server, for tests that cut a
// connection at a chosen moment: after a budget of bytes from the server, both sides are
// closed. One connection at a time; runs on a thread of its own until destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class CCutProxy {
 public:
  explicit CCutProxy(int serverPort);
  ~CCutProxy();
  CCutProxy(const CCutProxy&) = delete;
  CCutProxy& operator=(const CCutProxy&) = delete;

  int Port() const { return m_nPort; }
  // The next connections are cut once the server has sent this many bytes (-1: never).
  void CutAfter(int64_t bytes) { m_nBudget = bytes; }
  // Bytes the server sent on the connections since the last call.
  int64_t TakeRelayed() { return m_nRelayed.exchange(0); }

 private:
  void Serve();
  void Relay(int client);

  int m_nServerPort;
  int m_nPort = 0;
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  std::atomic<int64_t> m_nBudget{-1};
  std::atomic<int64_t> m_nRelayed{0};
  std::thread m_thread;
};
