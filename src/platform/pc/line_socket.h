// A connected stream socket behind a UART, handed over as fd:N: a stream
// line without modem lines (stream_line.h). CTS and DSR read high while
// the peer is connected, DCD until it has closed and its bytes are read.
// The hang-up shuts the socket down and closes it; a port closed with DTR
// up leaves it to the board, with TCP_NODELAY as the board left it.
#pragma once

#include "platform/pc/line.h"

namespace platform::pc {

// Plugs the socket `fd` in behind `com`; false (nothing plugged in) when
// it is not a connected stream socket.
bool AttachSocket(Com& com, int fd, bool telnet);

}  // namespace platform::pc
