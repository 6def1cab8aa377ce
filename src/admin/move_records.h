// What check finds of the moves in flight beside VORTAN.DAT: each node's
// record (VORTAN.000 .. VORTAN.255) that holds a move a door left
// unfinished, or moves left for the sysop; with --repair the unfinished
// ones are settled as the node's next door would settle them.
#pragma once

#include <string>
#include <string_view>

#include "admin/bank_file.h"

struct MoveRecordsFound {
  std::string said;  // the lines to show, each with its line end
  int faults = 0;    // moves in flight and moves left that remain
  int repaired = 0;  // moves settled by --repair
};

// Looks at every node's record in the bank's directory `dir` (the request's
// --bank), against the open `bank` (held for changing with `repair`). A
// record a door holds is that door's: it is named and left alone. Each
// settlement --repair makes goes to the admin log.
MoveRecordsFound CheckMoveRecords(std::string_view dir, Bank& bank, bool repair);
