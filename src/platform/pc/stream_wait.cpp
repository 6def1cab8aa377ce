// What the idle wait watches for a stream line: its descriptor for input
// while the UART wants a byte or the held line reads ahead (only for the
// far end's hang-up while the pace holds the next byte back), and for room
// while bytes wait for the far end; nothing otherwise.
#include <poll.h>

#include "platform/pc/stream_line.h"

namespace platform::pc {

LineWatch StreamWatch(const Com& com, const StreamLine& stream) {
  short events = 0;
  if (!StreamReceiving(com, stream)) {
  } else if (!stream.modemLines && FlowLowered(com.uart.mcr)) {
    if (StreamHeldBytes(stream.in) < kMostReadAhead) events |= POLLIN;  // held: reads ahead
  } else if (!UartReceiverFull(com.uart)) {
    events |= stream.in.heldBackUntilUs != 0 ? POLLRDHUP : POLLIN;
  }
  if (stream.open && stream.out.length > 0) events |= POLLOUT;
  return LineWatch{events != 0 ? stream.fd : -1, events};
}

void StreamReady(StreamLine& stream) {
  stream.in.readyHint = true;
  stream.in.reported = true;
  stream.out.writeBlocked = false;
}

}  // namespace platform::pc
