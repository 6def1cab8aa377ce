// The telnet filter of a stream line that speaks telnet: what the client
// sends passes through it before the receive half keeps it, and its
// answers go out at once, ahead of what the UART sends next.
#include <algorithm>

#include "platform/pc/stream_line.h"

namespace platform::pc {

void StreamTakeAnswers(StreamLine& stream) {
  TelnetFilter& filter = stream.telnetFilter;
  size_t taken = 0;
  while (taken + 3 <= filter.answerLength && stream.out.length + 3 <= stream.out.bytes.size()) {
    StreamAppend(stream.out, filter.answers.data() + taken, 3);
    taken += 3;
  }
  if (taken == 0) return;
  std::copy(filter.answers.begin() + static_cast<long>(taken),
            filter.answers.begin() + static_cast<long>(filter.answerLength), filter.answers.begin());
  filter.answerLength -= taken;
}

bool StreamDecode(Com& com, StreamLine& stream, uint8_t raw, uint8_t& data) {
  if (!stream.telnet) {
    data = raw;
    return true;
  }
  TelnetFilter& filter = stream.telnetFilter;
  const bool isData = TelnetReceive(filter, raw, data);
  if (filter.answerLength > 0) {
    StreamTakeAnswers(stream);
    StreamWriteOut(com, stream);
  }
  return isData;
}

}  // namespace platform::pc
