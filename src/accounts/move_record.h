// The record of a move in flight: one file per node beside VORTAN.DAT,
// VORTAN.nnn for node nnn (line 24 of the door file, "VORTAN.001" for node
// 1), in which a door writes down a move of minutes before it touches the
// account, and clears it once the board's door file holds the move. A door
// that dies in between leaves it for the next start on the node to settle
// (unfinished_move.h).
//
// The file is a row of 512-byte slots, little-endian. Slot 0 is the node's
// live move, written in place; the slots after it hold moves that could
// not be settled, left for the sysop. A slot:
//
//   offset size  field
//    0     4     "VMOV"
//    4     1     format, 1
//    5     1     state: 0 none, 1 moving, 2 left for the sysop
//    6     1     layout: 0 the door file replaced by a rename, 1 rewritten in place
//    7     1     node
//    8     4     sequence of the move on this node (names its new door file)
//   12     4     minutes, signed, as the move makes them (+5 deposit, -5 withdrawal)
//   16     4     the account record's index in VORTAN.DAT
//   20     1     1 when no whole record stood there (the move adds one)
//   21    51     the account record before the move
//   72    51     the account record the move writes
//  123    31     the caller's name: length, then 30 characters
//  154     2     length of the working directory's path
//  156   352     the working directory's host path
//  508     4     CRC-32 of bytes 0 to 507
//
// A slot is one sector, so a power cut leaves it whole; a slot whose CRC
// does not match is no record. The new door file waits in the working
// directory under WorkFileName until the rename puts it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_record.h"
#include "fileio/shared_record.h"

constexpr uint32_t kMoveSlotSize = 512;
constexpr std::size_t kWorkDirectoryMax = 352;

enum class MoveState : uint8_t { kNone = 0, kMoving = 1, kLeft = 2 };

struct MoveRecord {
  MoveState state = MoveState::kNone;
  bool inPlace = false;       // no new file: the door file rewritten through its claim
  uint8_t node = 0;
  uint32_t sequence = 0;      // names the move's new door file
  int32_t minutes = 0;        // into the account: +N a deposit, -N a withdrawal
  uint32_t index = 0;         // the account record's place
  bool appended = false;      // no whole record stood at `index` before
  AccountBytes before{};      // what stood there (zeros when appended)
  AccountBytes after{};       // what the move writes there
  std::string name;           // the caller's name, at most 30 characters
  std::string workDirectory;  // host path of the working directory beside the door file
};

// "VORTAN." and the node in three digits.
std::string MoveRecordName(uint8_t node);

// The move's new door file in the working directory: the sequence in 8 hex
// digits, the node in 3 ("0000002A.001").
std::string WorkFileName(uint8_t node, uint32_t sequence);
std::string WorkFileName(const MoveRecord& record);

// The account record as a move's undo writes it: the after-image with the
// minutes taken back (its date and time those of the move).
AccountBytes UndoImage(const MoveRecord& record);

void EncodeMoveSlot(const MoveRecord& record, uint8_t* slot);
// False for a slot that is not whole (its CRC) or not a move record.
bool DecodeMoveSlot(const uint8_t* slot, MoveRecord& record);

// A node's record, open.
struct MoveRecordFile {
  SharedRecordFile file;         // the record file while open
  MoveRecord live;               // slot 0; state kNone when clear, missing or torn
  std::vector<MoveRecord> left;  // the moves left for the sysop, in order
  uint32_t slots = 0;            // whole slots in the file
  uint32_t lastSequence = 0;     // the highest sequence any slot holds
};

// Opens the record file `name` (a DOS name) with a compatibility
// read-write open, which no other process shares: a door holds its node's
// record so for the length of a move, and one try only is made, so that a
// record a running door holds is left to it. With `create`, a missing file
// is made with create-new and its directory entry committed (as
// VORTAN.DAT is made: the door's user, mode 0666 less the umask). Reads
// every slot. 0, or the open's DOS code with nothing open (kFileNotFound
// for a missing file without `create`; a held one gives a sharing code).
// A failed read after the open ends the program with the run-time error
// exit.
uint16_t OpenMoveRecord(std::string_view name, bool create, MoveRecordFile& f);

// Writes `record` as the live move (slot 0); `commit`: durable before it
// returns. A failed write or commit ends the program with the run-time
// error exit.
void WriteLiveMove(MoveRecordFile& f, const MoveRecord& record, bool commit);

// Clears the live move, keeping its sequence and working directory, so
// that the node's sequences keep rising.
void ClearLiveMove(MoveRecordFile& f, bool commit);

// Adds `record` as a move left for the sysop, after the last slot, and
// commits it; nothing when an equal one is there already.
void AddLeftMove(MoveRecordFile& f, const MoveRecord& record);

// Closes the file, when open.
void CloseMoveRecord(MoveRecordFile& f);
