// The host's calls on a connected stream socket handed over as fd:N.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::pc {

bool SocketUsable(int fd);  // a connected stream socket
// kIoWouldBlock, kIoEnded (line_io.h) or the bytes moved.
long SocketRead(int fd, uint8_t* bytes, size_t length);
long SocketWrite(int fd, const uint8_t* bytes, size_t length);
void SocketHangUp(int fd);  // shut down and closed
// The peer has shut its side down or the connection has broken (what it
// sent before may still wait to be read).
bool SocketPeerHungUp(int fd);
// TCP_NODELAY on a TCP connection: gives the setting it had (0 or 1), or
// -1 for another kind of socket or a refusal; the give-back restores 0.
int SocketTakeNoDelay(int fd);
void SocketGiveBackNoDelay(int fd, int before);

}  // namespace platform::pc
