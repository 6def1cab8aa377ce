// The host's calls on a socket line (line_socket.cpp).
//
// The socket is used as the board left it: every read and write asks not
// to block (MSG_DONTWAIT) and a write to a closed peer raises no SIGPIPE.
// A TCP connection sends each batch at once (TCP_NODELAY) while the door
// has it: otherwise every small answer waits for the caller's delayed
// acknowledgement of the last, some 40 ms a move. The board gets it back
// with the setting it had.
#include "platform/pc/socket_io.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc/line_io.h"

namespace platform::pc {

bool SocketUsable(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
  struct sockaddr_storage peer {};
  socklen_t peerLength = sizeof peer;
  return getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &peerLength) == 0;
}

int SocketTakeNoDelay(int fd) {
  struct sockaddr_storage own {};
  socklen_t ownLength = sizeof own;
  if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&own), &ownLength) != 0) return -1;
  if (own.ss_family != AF_INET && own.ss_family != AF_INET6) return -1;
  int before = 0;
  socklen_t length = sizeof before;
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &before, &length) != 0) return -1;
  const int on = 1;
  if (before == 0 && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return -1;
  return before;
}

void SocketGiveBackNoDelay(int fd, int before) {
  if (before == 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &before, sizeof before);
}

long SocketRead(int fd, uint8_t* bytes, size_t length) {
  const ssize_t got = recv(fd, bytes, length, MSG_DONTWAIT);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kIoWouldBlock;
  return kIoEnded;  // the peer closed (0), or the connection broke
}

long SocketWrite(int fd, const uint8_t* bytes, size_t length) {
  const ssize_t written = send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (written >= 0) return written;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kIoWouldBlock;
  return kIoEnded;
}

bool SocketPeerHungUp(int fd) {
  pollfd descriptor{fd, POLLRDHUP, 0};
  return poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void SocketHangUp(int fd) {
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

}  // namespace platform::pc
