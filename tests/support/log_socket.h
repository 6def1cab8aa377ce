// Test support: a datagram socket of the test's own where the program's
// messages to the host's log (VORTAN_SYSLOG) arrive, and the messages
// taken off it. Header-only, for the unit and the end-to-end tests alike.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace support {

// A datagram socket bound at `path`; -1 when it cannot be made.
inline int BindLogSocket(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return -1;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Closes a socket BindLogSocket made.
inline void CloseLogSocket(int fd) { close(fd); }

// One message, waiting up to `waitMs` for it; false when none came.
inline bool TakeLogMessage(int fd, int waitMs, std::string& message) {
  pollfd wait = {fd, POLLIN, 0};
  if (poll(&wait, 1, waitMs) <= 0) return false;
  char buffer[8192];
  const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
  if (got < 0) return false;
  message.assign(buffer, static_cast<std::size_t>(got));
  return true;
}

// Every message waiting now.
inline std::vector<std::string> TakeLogMessages(int fd) {
  std::vector<std::string> messages;
  std::string message;
  while (TakeLogMessage(fd, 0, message)) messages.push_back(message);
  return messages;
}

}  // namespace support
