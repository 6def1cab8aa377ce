// The board's side of a telnet connection before the door takes it: the
// board's own offer (IAC WILL ECHO, IAC WILL SGA), answers to what the
// client asks, and reading the caller's name with the board echoing.
//
// Nothing here waits past the deadline it is given: a caller who sends
// nothing useful, or who never reads what the board sends, costs the board
// no more than that. The descriptor's own flags are left alone (the door
// takes it over), so sends ask for no wait each time instead.
#pragma once

#include <chrono>
#include <string>

namespace board {

using Deadline = std::chrono::steady_clock::time_point;

// Sends the board's offer. False when the connection has gone or the
// deadline came first.
bool OfferTelnetOptions(int fd, Deadline deadline);

enum class LineRead {
  kLine,      // a line ended by CR or LF
  kEnded,     // the connection ended (or failed) first
  kTimedOut,  // the deadline came first
};

// Shows `prompt` and reads one line of at most `maxLength` printable
// characters, echoed, with backspace; telnet commands are answered and
// left out. A CR LF or CR NUL pair is taken whole, so that nothing the
// caller types after the line is read here. Nothing the caller sends moves
// `deadline`.
LineRead ReadTelnetLine(int fd, const std::string& prompt, std::size_t maxLength,
                        Deadline deadline, std::string& line);

// Sends `text` whole, waiting for room in the connection no later than
// `deadline`. False when the connection has gone (the door may have hung
// it up) or the deadline came first.
bool SendToCaller(int fd, const std::string& text, Deadline deadline);

}  // namespace board
