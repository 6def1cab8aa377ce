// The move of minutes between the account and the call, whole across
// VORTAN.DAT and line 16 of the board's door file whatever stops the
// door: the new door file is made and the move written down in the node's
// record (accounts/move_record.h) before the account is touched, the stop
// signals wait from the record to the end of the door file's rewrite, a
// failure in between takes the account change back, and a door that died
// is settled by the next start on its node (SettleNodeMove).
#pragma once

#include <cstdint>

// Moves `toAccount` minutes (positive for a deposit, negative for a
// withdrawal) into the account and as many out of the call, all or
// nothing, in this order: the caller's name checked; the blank line pair;
// the door file claimed and read and its new line 16 worked out; the node's
// record opened; the new door file made durable beside the old one; the
// account file opened for the update (a move an earlier door left on the
// node settled first) and the change worked out under the stored balance's
// checks (0, MaxBalance); the move written down; then, the stop signals
// held, the account written and committed, the new door file put in place
// and its directory committed, the record cleared; the held balance, the
// time left and the log line. A refusal at any step before the record
// changes nothing and tells the caller why.
void MoveMinutes(int32_t toAccount);

// The move's start-up step: installs the exit step that settles a move
// the program ends inside (a run-time error exit) by what the door knows,
// and that clears the door's working directory once nothing in it is
// wanted.
void InitMoves();

// Settles a move an earlier door left on this node (line 24), unless a
// door that runs holds its record or VORTAN.DAT stays busy (the record
// then waits for the next start, or the next move); logs what it did.
void SettleNodeMove();
