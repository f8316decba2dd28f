// Unix stream sockets for the instance endpoint: connect, listen, timed whole reads and
// writes, and the peer's user id.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A listening socket at `path` (an old file there is replaced), mode 0600; -1 on failure.
int ListenAt(const std::string& path);
// Connected socket or -1. Reads and writes on it time out after `timeoutMs`.
int ConnectTo(const std::string& path, int timeoutMs);
void SetSocketTimeouts(int fd, int timeoutMs);
// False on error, timeout or end of stream before `size` bytes.
bool ReadExact(int fd, uint8_t* data, size_t size);
bool WriteExact(int fd, const uint8_t* data, size_t size);
// As ReadExact, but all of it within `totalMs`, however slowly the peer trickles bytes in.
bool ReadExactWithin(int fd, uint8_t* data, size_t size, int totalMs);
// The user id of the process at the other end, or false.
bool PeerUserId(int fd, uid_t* uid);
