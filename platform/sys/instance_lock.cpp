#include "platform/sys/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/sys/instance_endpoint.h"
#include "platform/sys/paths.h"

CInstanceLock::~CInstanceLock() {
  m_endpoint.reset();  // the socket goes before the lock that guards it
  if (m_fd >= 0) close(m_fd);
}

bool CInstanceLock::Open(const std::wstring& name) {
  std::string dir = PlatformRuntimeDir();
  if (dir.empty()) return false;
  m_strName = name;
  m_strLockPath = dir + "/" + EscapeObjectName(name) + ".lock";
  return m_strLockPath.size() < 4096;
}

bool CInstanceLock::TryAcquire(unsigned long ownerThreadId) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_fd >= 0) return true;
  int fd = open(m_strLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  m_fd = fd;
  std::string socketPath = m_strLockPath.substr(0, m_strLockPath.size() - 5) + ".sock";
  auto endpoint =
      std::make_unique<CInstanceEndpoint>(MakeInstanceRequestHandler(ownerThreadId), getuid());
  // Without its endpoint the instance still holds its name; others just cannot reach it.
  if (endpoint->Start(socketPath)) m_endpoint = std::move(endpoint);
  return true;
}
