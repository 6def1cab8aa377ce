// Results of one read or write on a line's host descriptor (a socket's or
// a tty's), beside a count of bytes.
#pragma once

namespace platform::pc {

constexpr long kIoWouldBlock = -1;  // nothing now; try later
constexpr long kIoEnded = -2;       // the far end is gone (end of file, or an error)

}  // namespace platform::pc
