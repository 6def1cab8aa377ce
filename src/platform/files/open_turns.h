// The turns of writers that wait for a file (platform::SetTurnWait,
// LookAtTurn, PassOverTurns).
//
// A writing open that the sharing rules refuse, made by a writer that
// waits, keeps the descriptor it was refused on and places there the turn
// after the highest turn held (share_locks.h), held across the writer's
// tries. The kept turn goes when the writer's open of that file is
// granted, when the wait is set to kNone, or with the process; a forked
// child closes its copy at once, so that it never holds its parent's turn.
#pragma once

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/files/share_locks.h"

namespace platform::internal {

// What an open of `mode` of the file `st` does with turns, as SetTurnWait
// set it: a writer gives way to the turns before its own, or, at its first
// tries, where it keeps none, to every turn; a reader that has just begun
// gives way to every turn, one that has waited long to none.
struct TurnClaim {
  bool takes = false;              // a refusal gives the writer a turn, or keeps its own
  TurnRange giveWayTo = kNoTurns;  // the turns whose writers it gives way to
};
TurnClaim TurnClaimFor(uint8_t mode, const struct stat& st);

// The open on `fd` of the file `st`, which would have held `markers`, was
// refused by the sharing rules: unless this writer keeps a turn on that
// file already, takes the turn after the highest one held, places it on
// `fd` and keeps `fd`. True when `fd` was kept (the caller must not close
// it).
bool KeepTurn(int fd, const struct stat& st, uint8_t markers);

// An open of the file `st` was granted: its opener's turn is over.
void EndTurnOn(const struct stat& st);

// Drops a kept turn and sets the wait to kNone (ResetFiles).
void ForgetOpenTurns();

}  // namespace platform::internal
