// A caller moving minutes through the door's menu, for the benchmarks that
// keep doors moving while something else goes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door_process.h"

namespace bench {

// One move: the menu key ("1" deposit, "2" withdraw), the amount with its
// ENTER, and the menu prompt again. Gives 1 when the move was made, 0 when
// the door refused it ("The bank is busy"), -1 when the dialogue went wrong.
int MoveMinutes(Door& door, std::string_view key, std::string_view amount);

struct MovesTally {
  int moves = 0;                  // moves the door accepted
  long long net = 0;              // minutes those moves added to the account
  int refused = 0;                // moves the door refused with nothing changed
  std::vector<double> latencies;  // seconds from the menu key to the next menu prompt
  double finishedAt = 0;          // Now() after the last move
  std::string failure;            // empty when the caller's script ran to its end
};

// Deposits 2 minutes, withdraws 1, deposits 1 and withdraws 2, again and
// again, until Now() passes `until`; then quits the door.
void MoveUntil(Door& door, double until, MovesTally& tally);

}  // namespace bench
