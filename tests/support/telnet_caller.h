// The caller's end of a telnet connection to the board simulator's service
// (`vortan-board serve`), for the tests and the benchmark of many callers:
// what came from the board, with its telnet commands taken out (IAC and
// the option after WILL, WONT, DO or DONT, SB .. SE; IAC IAC is a data
// byte 255).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TelnetCaller {
  int fd = -1;
  std::string seen;       // the data received so far
  std::size_t taken = 0;  // how far ReadUntil has consumed `seen`
  bool ended = false;     // the board closed the connection
  int state = 0;          // the filter's place in a command
};

// Connects to 127.0.0.1:`port`; false when it cannot.
bool ConnectCaller(TelnetCaller& caller, int port);
void CloseCaller(TelnetCaller& caller);
// What the caller types, sent whole unless the connection has gone.
void TypeAsCaller(TelnetCaller& caller, std::string_view keys);
// Reads until `text` comes after what earlier reads took; `part` gets what
// came up to its end (or all that came, on failure). False when the
// connection ended or `seconds` passed first.
bool ReadUntil(TelnetCaller& caller, std::string_view text, std::string& part, double seconds = 60);
// Waits up to `seconds` for the board to close the connection.
bool WaitForEnd(TelnetCaller& caller, double seconds = 60);
// The data among `count` raw bytes from the board, into `caller.seen`.
void TakeTelnetData(TelnetCaller& caller, const char* bytes, std::size_t count);
