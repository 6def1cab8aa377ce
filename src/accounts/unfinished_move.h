// Settling a move that a door left unfinished: by what is on disk only,
// the account record against the two images the move wrote down, and the
// move's new door file in the working directory (still there: the board
// never saw the new line 16; gone: the rename was made). The door settles
// its node's move at its start and before a move of its own, and when a
// move of its own fails after the account took it; vortan-admin check
// --repair settles those of nodes whose doors no longer run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/move_record.h"
#include "fileio/shared_record.h"

enum class Settlement : uint8_t {
  kNothing,   // no move in flight
  kCleared,   // the move never reached the account: its record cleared
  kUndone,    // the board never took it: the account change taken back
  kStands,    // the board took it: the record cleared, the account kept
  kLeft,      // nothing tells: changed nothing, left for the sysop
  kBankBusy,  // VORTAN.DAT stayed busy: the record waits
  kDoorRuns,  // a door that runs holds the record: it is that door's
};

struct SettledMove {
  Settlement outcome = Settlement::kNothing;
  std::string name;     // the caller's name the move was for
  int32_t minutes = 0;  // as the move made them: +5 a deposit, -5 a withdrawal
};

// What the settling may take as known of the board's door file: only what
// the disk says, or (the door's own move, failed before the rewrite began)
// that it is untouched.
enum class DoorFileKnown : uint8_t { kFromDisk, kUntouched };

// What settling `move` (a live move) against `account` (VORTAN.DAT, open)
// would do, by the rules of SettleLiveMove, changing nothing: kNothing
// for a record that holds no move in flight.
Settlement SettlementOf(const MoveRecord& move, SharedRecordFile& account, DoorFileKnown known);

// Settles the live move of `record` against `account` (VORTAN.DAT, both
// open and held for the update). The account record at the move's index:
// - holds the after-image: the board's file decides. Untouched, or the new
//   file still in the working directory: the undo image (UndoImage) is
//   written and committed, kUndone. The new file gone: kStands. A door file
//   rewritten in place, or a working directory that is not there or not
//   this user's: kLeft.
// - holds the undo image: an undo that was cut off; kUndone.
// - holds the before-image (for a record the move added: no record there,
//   or another caller's): the move never reached the account; kCleared.
// - holds anything else (another node changed the record since): kLeft.
// The new file is removed wherever it is no longer wanted; kLeft adds the
// move to the record's moves left for the sysop; the live move is cleared
// in every case but kNothing. Failing reads, writes and commits end the
// program with the run-time error exit.
SettledMove SettleLiveMove(MoveRecordFile& record, SharedRecordFile& account, DoorFileKnown known);

// Opens the record file `recordName` (one try: kDoorRuns when a door holds
// it) and, when it holds a live move, the account file `accountName` for
// the update (busy results retried for ten seconds: kBankBusy when it
// stays busy or cannot be opened), settles the move and closes both.
// kNothing for a missing record file.
SettledMove SettleRecordedMove(std::string_view recordName, std::string_view accountName);

// The activity log's line for a settlement: ".   Unfinished move undone: ",
// ".   Unfinished move stands: " or ".   Unfinished move left as it is: "
// with the name, a blank and the signed minutes ("+5", "-5"); empty for
// the others.
std::string SettlementLogLine(const SettledMove& settled);

// Minutes with their sign: "+5", "-5", "0".
std::string SignedMinutes(int32_t minutes);
