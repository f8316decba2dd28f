/*
 * Lets this process find and message windows of another process through the Unix sockets in the
 * runtime folder. RemoteFindWindow asks the sockets in turn and records a hit in a proxy table,
 * whose index becomes a tagged window handle. The other calls turn such a handle back into a
 * socket path and remote window, then make one connection per request through Exchange. The table
 * is shared by all threads under its own lock, which is not held during socket traffic.
 */
#include "platform/sys/ipc.h"

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/instance_endpoint.h"
#include "platform/sys/ipc_protocol.h"
#include "platform/sys/ipc_socket.h"
#include "platform/sys/paths.h"

namespace {

// Proxies live in a range no user-space pointer reaches; bit 0 stays free for the
// "last active popup" form and bits 1-3 are clear.
const uintptr_t kProxyTag = static_cast<uintptr_t>(0xA11Cull << 48);
const uintptr_t kProxyTagMask = static_cast<uintptr_t>(0xFFFFull << 48);

struct Proxy {
  std::string strSocketPath;
  uint64_t remoteWindow;
  IpcTarget target;
};

std::mutex g_proxyLock;
// Entries are appended and not removed or reordered, so the index inside a handle stays valid for
// the life of the process.
std::vector<Proxy>& Proxies() {
  static std::vector<Proxy>* proxies = new std::vector<Proxy>;
  return *proxies;
}

// Reuses the entry when path, window and target all match, so finding the same window twice gives
// equal handles. The index sits above the four low bits: entry 3 becomes the tag with 0x30 in its
// low part.
HWND ProxyHandle(const Proxy& proxy) {
  std::lock_guard<std::mutex> hold(g_proxyLock);
  std::vector<Proxy>& proxies = Proxies();
  size_t index = 0;
  for (; index < proxies.size(); ++index) {
    const Proxy& p = proxies[index];
    if (p.strSocketPath == proxy.strSocketPath && p.remoteWindow == proxy.remoteWindow &&
        p.target == proxy.target)
      break;
  }
  if (index == proxies.size()) proxies.push_back(proxy);
  return reinterpret_cast<HWND>(kProxyTag | (static_cast<uintptr_t>(index) << 4));
}

bool LookupProxy(HWND hwnd, Proxy* proxy) {
  // Bit 0 is masked off first, so a handle ending in 0x31 finds entry 3 just as 0x30 does. One
  // ending in 0x32 is rejected, because bits 1-3 must be clear.
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd) & ~static_cast<uintptr_t>(1);
  if ((value & kProxyTagMask) != kProxyTag || (value & 0xE) != 0) return false;
  size_t index = (value & ~kProxyTagMask) >> 4;
  std::lock_guard<std::mutex> hold(g_proxyLock);
  // A value can carry the tag without having come from ProxyHandle, so the index is checked before
  // use.
  if (index >= Proxies().size()) return false;
  *proxy = Proxies()[index];
  return true;
}

// One request, one reply; false when the peer is not ours, refuses, or does not answer.
bool Exchange(const std::string& socketPath, const IpcRequest& request, int64_t* result) {
  int fd = ConnectTo(socketPath, kRemoteRequestTimeoutMs);
  if (fd < 0) return false;
  uid_t peer = 0;
  std::vector<uint8_t> bytes = EncodeRequest(request);
  uint8_t answer[kIpcReplySize];
  IpcReply reply;
  // The chain stops at its first failure, so nothing is sent until the peer's user id is known to
  // match ours. Shutting down the write side marks the end of the request while leaving the socket
  // open for the reply. Whatever the outcome, the descriptor is closed below, and the result is
  // written only on success.
  bool ok = PeerUserId(fd, &peer) && peer == getuid() &&
            WriteExact(fd, bytes.data(), bytes.size()) && shutdown(fd, SHUT_WR) == 0 &&
            ReadExact(fd, answer, sizeof answer) && DecodeReply(answer, &reply) &&
            reply.status == IPC_ANSWERED;
  close(fd);
  if (ok) *result = reply.result;
  return ok;
}

// The instance sockets of the folder, the one named after the class first.
std::vector<std::string> CandidateSockets(const std::string& dir, const std::wstring& className) {
  std::vector<std::string> found;
  std::string preferred = EscapeObjectName(className) + ".sock";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      // The size test leaves out a file named just ".sock", which has no instance name.
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) found.push_back(name);
    }
    closedir(d);
  }
  std::sort(found.begin(), found.end());
  auto it = std::find(found.begin(), found.end(), preferred);
  // Moves the preferred name to the front and keeps the others sorted: with c preferred, a, b, c
  // becomes c, a, b. This must come before the folder is prefixed, since the search compares bare
  // file names.
  if (it != found.end()) std::rotate(found.begin(), it, it + 1);
  for (std::string& name : found) name = dir + "/" + name;
  return found;
}

IpcRequest MessageRequest(IpcKind kind, const Proxy& proxy, UINT msg, WPARAM w, LPARAM l) {
  IpcRequest request;
  request.kind = kind;
  request.window = proxy.remoteWindow;
  request.target = proxy.target;
  request.message = msg;
  request.wParam = w;
  request.lParam = l;
  return request;
}

}  // namespace

HWND RemoteFindWindow(LPCWSTR className) {
  // While the UI thread is looking up a window for another process, the search stays local;
  // otherwise one lookup could set off further lookups between instances.
  if (className == nullptr || className[0] == 0 || InEndpointLookup()) return nullptr;
  std::string dir = PlatformRuntimeDir();
  if (dir.empty()) return nullptr;
  IpcRequest request;
  request.kind = IPC_FIND;
  request.strClassName = className;
  for (const std::string& path : CandidateSockets(dir, className)) {
    if (IsOwnEndpointPath(path)) continue;
    int64_t window = 0;
    // An answer of 0 means that instance has no such window, so the search moves on to the next
    // socket, as it does after a failed exchange.
    if (Exchange(path, request, &window) && window != 0)
      return ProxyHandle(Proxy{path, static_cast<uint64_t>(window), IPC_TARGET_FRAME});
  }
  return nullptr;
}

bool IsRemoteWindow(HWND hwnd) {
  Proxy proxy;
  return LookupProxy(hwnd, &proxy);
}

HWND RemoteMainWindow(HWND frameProxy) {
  Proxy proxy;
  if (!LookupProxy(frameProxy, &proxy) || proxy.target != IPC_TARGET_FRAME) return nullptr;
  // Only the target changes: the entry still holds the frame's window value, and the request's
  // target field tells the other process which window is meant. The result is a separate table
  // entry with its own handle.
  proxy.target = IPC_TARGET_MAIN_WINDOW;
  return ProxyHandle(proxy);
}

LRESULT RemoteSendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Proxy proxy;
  int64_t result = 0;
  // Checked before connecting, so a message outside the accepted set costs no round trip. The
  // caller can't tell the 0 returned here from a genuine answer of 0.
  if (!LookupProxy(hwnd, &proxy) || !IsAcceptedRemoteMessage(proxy.target, msg)) return 0;
  if (!Exchange(proxy.strSocketPath, MessageRequest(IPC_SEND, proxy, msg, wParam, lParam), &result))
    return 0;
  return static_cast<LRESULT>(result);
}

BOOL RemotePostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Proxy proxy;
  int64_t result = 0;
  if (!LookupProxy(hwnd, &proxy) || !IsAcceptedRemoteMessage(proxy.target, msg)) return FALSE;
  if (!Exchange(proxy.strSocketPath, MessageRequest(IPC_POST, proxy, msg, wParam, lParam), &result))
    return FALSE;
  return result != 0 ? TRUE : FALSE;
}

BOOL RemoteSetForegroundWindow(HWND hwnd) {
  Proxy proxy;
  int64_t result = 0;
  if (!LookupProxy(hwnd, &proxy) || proxy.target != IPC_TARGET_FRAME) return FALSE;
  IpcRequest request;
  request.kind = IPC_FOREGROUND;
  // LookupProxy ignores bit 0, so it is taken from the handle again here and passed on: remote
  // window 0x1000 with a handle ending in 1 is sent as 0x1001.
  request.window = proxy.remoteWindow | (reinterpret_cast<uintptr_t>(hwnd) & 1);
  if (!Exchange(proxy.strSocketPath, request, &result)) return FALSE;
  return result != 0 ? TRUE : FALSE;
}
