// vortan-board call DIR: one call, as the board runs a door for a caller.
#pragma once

#include "board/board_options.h"

namespace board {

// Runs the call that `options` describe and gives the door's exit code
// (1 when the call cannot be made).
int RunCall(const BoardOptions& options);

}  // namespace board
