// The socket backend: a stream line on a socket (socket_io.cpp), one
// record for each COM port.
#include "platform/pc/line_socket.h"

#include <array>

#include "platform/pc/socket_io.h"
#include "platform/pc/stream_line.h"

namespace platform::pc {

namespace {

struct SocketLine {
  StreamLine stream;
  int noDelayBefore = -1;  // a TCP connection's TCP_NODELAY as the board left it (-1: not TCP)
};

std::array<SocketLine, 4> Sockets;

SocketLine& SocketOf(const Com& com) { return *static_cast<SocketLine*>(com.line.context); }
StreamLine& StreamOf(const Com& com) { return SocketOf(com).stream; }

long Read(Com& com, uint8_t* bytes, size_t length) { return SocketRead(StreamOf(com).fd, bytes, length); }
long Write(Com& com, const uint8_t* bytes, size_t length) { return SocketWrite(StreamOf(com).fd, bytes, length); }

bool HungUp(Com& com) { return SocketPeerHungUp(StreamOf(com).fd); }

constexpr StreamHost kHost = {&Read, &Write, &HungUp, nullptr, nullptr};

bool Pump(Com& com) { return StreamPump(com, StreamOf(com)); }

void HangUp(Com& com) {
  StreamLine& stream = StreamOf(com);
  if (!stream.open) return;
  StreamWriteOut(com, stream);  // what was sent before the hang-up goes first
  SocketHangUp(stream.fd);
  StreamHungUp(com, stream);
}

bool Flush(Com& com) { return StreamFlush(com, StreamOf(com)); }
LineWatch Watch(const Com& com) { return StreamWatch(com, StreamOf(com)); }
void Ready(Com& com) { StreamReady(StreamOf(com)); }
LineQuiet QuietUntil(const Com& com) { return StreamQuietUntil(com, StreamOf(com)); }

void Close(Com& com) {
  SocketLine& socket = SocketOf(com);
  if (socket.stream.open) SocketGiveBackNoDelay(socket.stream.fd, socket.noDelayBefore);
  socket = SocketLine{};
}

constexpr LineBackend kSocketLine = {
    .pump = &Pump,
    .lineControl = nullptr,
    .modemOutputs = nullptr,
    .hangUp = &HangUp,
    .lookAtModemInputs = nullptr,
    .flush = &Flush,
    .watch = &Watch,
    .ready = &Ready,
    .quietUntil = &QuietUntil,
    .close = &Close,
};

}  // namespace

bool AttachSocket(Com& com, int fd, bool telnet) {
  if (!SocketUsable(fd)) return false;
  SocketLine& socket = Sockets[com.number - 1];
  AttachLine(com, kSocketLine, &socket);  // whatever was there is closed first
  com.line.idleUntilTouched = true;  // unpaced: nothing of its own moves inside a handler
  socket = SocketLine{};
  socket.noDelayBefore = SocketTakeNoDelay(fd);
  StreamLine& stream = socket.stream;
  stream.host = &kHost;
  stream.fd = fd;
  stream.telnet = telnet;
  StreamStart(com, stream);
  return true;
}

}  // namespace platform::pc
