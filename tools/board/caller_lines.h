// The two kinds of line a caller reaches the door over when the board
// hands the line to the door: a pty and a socket. Both descriptors of a
// pair are close-on-exec; the door gets its end through DoorStart.
#pragma once

#include <string>

namespace board {

// A pty: `callerEnd` is the master, `doorEnd` the slave, set raw (a modem
// line carries bytes unchanged). False, with `error` set, when the host
// refuses.
bool OpenPtyPair(int& callerEnd, int& doorEnd, std::string& error);

// A connected pair of stream sockets. False, with `error` set, when the
// host refuses.
bool OpenSocketPair(int& callerEnd, int& doorEnd, std::string& error);

}  // namespace board
