// The turn of a writer that waits for a file (platform::SetTurnWait).
//
// A writing open that the sharing rules refuse keeps the descriptor it was
// refused on and places the turn marker there (share_locks.h), held across
// the writer's tries. The kept turn goes when the writer's open of that
// file is granted, when the wait is set to kNone, or with the process.
#pragma once

#include <sys/stat.h>

#include "platform/files.h"

namespace platform::internal {

// What an open of `mode` makes of the turn, as SetTurnWait set it.
struct TurnClaim {
  bool marks = false;    // a refusal marks the opener's turn (a writer)
  bool givesWay = false;  // another's turn refuses it (a reader just begun)
};
TurnClaim TurnClaimFor(uint8_t mode);

// The writing open on `fd` of the file `st` was refused by the sharing
// rules: unless this writer's turn on that file is marked already, places
// the turn marker on `fd` and keeps `fd`. True when `fd` was kept (the
// caller must not close it).
bool KeepTurn(int fd, const struct stat& st);

// An open of the file `st` was granted: its opener's turn is over.
void EndTurnOn(const struct stat& st);

// Drops a kept turn and sets the wait to kNone (ResetFiles).
void ForgetOpenTurns();

}  // namespace platform::internal
