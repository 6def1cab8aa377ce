// vortan-board serve DIR --port N: telnet callers on the loopback, one node
// per connection, until SIGINT or SIGTERM.
#pragma once

#include "board/board_options.h"

namespace board {

// Serves until stopped; gives 0, or 1 when the port cannot be had.
int RunServe(const BoardOptions& options);

}  // namespace board
