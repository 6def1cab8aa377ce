// What the idle wait watches for a stream line: its descriptor for input
// while the UART wants a byte or the held line reads ahead, and for room
// while bytes wait for the far end; nothing otherwise.
#include <poll.h>

#include "platform/pc/stream_line.h"

namespace platform::pc {

LineWatch StreamWatch(const Com& com, const StreamLine& stream) {
  short events = 0;
  if (StreamWantsByte(com, stream) || StreamReadsAhead(com, stream)) events |= POLLIN;
  if (stream.open && stream.out.length > 0) events |= POLLOUT;
  return LineWatch{events != 0 ? stream.fd : -1, events};
}

void StreamReady(StreamLine& stream) {
  stream.in.readyHint = true;
  stream.out.writeBlocked = false;
}

}  // namespace platform::pc
