// The board's side of a telnet connection before the door takes it: the
// board's own offer (IAC WILL ECHO, IAC WILL SGA), answers to what the
// client asks, and reading the caller's name with the board echoing.
#pragma once

#include <string>

namespace board {

// Sends the board's offer. False when the connection has gone.
bool OfferTelnetOptions(int fd);

// Shows `prompt` and reads one line of at most `maxLength` printable
// characters, echoed, with backspace; telnet commands are answered and
// left out. A CR LF or CR NUL pair is taken whole, so that nothing the
// caller types after the line is read here. False when the connection ends
// or nothing arrives for `idleSeconds`.
bool ReadTelnetLine(int fd, const std::string& prompt, std::size_t maxLength, int idleSeconds,
                    std::string& line);

// Sends `text` whole. False when the connection has gone (the door may
// have hung it up).
bool SendToCaller(int fd, const std::string& text);

}  // namespace board
