// The running instance's endpoint: a listener thread on a Unix socket in the user's private
// runtime folder that answers requests of other processes of the same user.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/sys/ipc_protocol.h"

class IInstanceRequestHandler {
 public:
  virtual ~IInstanceRequestHandler() = default;
  // Runs on the listener thread; the request is well formed and from an allowed peer.
  virtual IpcReply Handle(const IpcRequest& request) = 0;
  // The endpoint is closing: requests in progress should end soon, refused.
  virtual void Stop() {}
};

class CInstanceEndpoint {
 public:
  // Peers whose user id differs from `allowedUid` are dropped unread.
  // A peer has `requestTimeoutMs` from its connection to deliver its whole request.
  CInstanceEndpoint(std::unique_ptr<IInstanceRequestHandler> handler, uid_t allowedUid,
                    int requestTimeoutMs = kRequestTimeoutMs);
  ~CInstanceEndpoint();  // stops the listener and removes the socket
  bool Start(const std::string& socketPath);
  const std::string& SocketPath() const { return m_strPath; }

  static const int kRequestTimeoutMs = 2000;
  // Connections held open at once; a newcomer beyond them closes the oldest.
  static const int kMaxPeers = 64;

 private:
  void Run();

  std::unique_ptr<IInstanceRequestHandler> m_handler;
  uid_t m_allowedUid;
  int m_requestTimeoutMs;
  std::string m_strPath;
  int m_listenFd = -1;
  int m_wakeFds[2] = {-1, -1};
  std::thread m_thread;
};

// True for the socket of an endpoint of this very process (its own windows are found
// locally, never through its own socket).
bool IsOwnEndpointPath(const std::string& path);

// The window system, above this layer, answers other processes' requests on its UI thread; it
// registers the maker of its handler at start-up. Without one every request is refused.
typedef std::unique_ptr<IInstanceRequestHandler> (*InstanceRequestHandlerMaker)(
    unsigned long uiThreadId);
void PlatformSetInstanceRequestHandlerMaker(InstanceRequestHandlerMaker maker);
// The registered handler for the UI thread `uiThreadId`, or one that refuses everything.
std::unique_ptr<IInstanceRequestHandler> MakeInstanceRequestHandler(unsigned long uiThreadId);
// Set on the UI thread while it looks up a window for another process.
bool& InEndpointLookup();
