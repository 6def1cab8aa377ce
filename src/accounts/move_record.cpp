// The node's record of a move in flight, slot by slot.
#include "accounts/move_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fileio/dos_handles.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"
#include "util/crc32.h"
#include "util/strings.h"

namespace {

// Keeps a node's moves of minutes on disk in 512-byte slots, so that a move cut short can be found
// again. Opening sorts the slots into the live move, the moves left and the highest sequence.
// Writing, clearing and adding then change the file first and that picture in memory after it, so
// both stay in step. They need a file that OpenMoveRecord has opened with code 0.
constexpr char kMagic[4] = {'V', 'M', 'O', 'V'};
constexpr uint8_t kFormat = 1;
constexpr std::size_t kCrcAt = kMoveSlotSize - 4;
// Must equal the balance offset in account_record.cpp, since UndoImage changes the balance there
// without decoding the record.
constexpr std::size_t kBalanceAt = 47;  // in an account record
constexpr uint32_t kSlotsARead = 64;    // slots a read of the record takes

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t Get32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

bool SameMove(const MoveRecord& a, const MoveRecord& b) {
  // The state is not compared: a move still marked kMoving must match its stored kLeft copy, or
  // AddLeftMove would add it twice.
  return a.node == b.node && a.sequence == b.sequence && a.minutes == b.minutes &&
         a.index == b.index && a.after == b.after;
}

}  // namespace

std::string MoveRecordName(uint8_t node) {
  char name[16];
  std::snprintf(name, sizeof name, "VORTAN.%03u", unsigned{node});
  return name;
}

std::string WorkFileName(uint8_t node, uint32_t sequence) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.%03u", sequence, unsigned{node});
  return name;
}

std::string WorkFileName(const MoveRecord& record) {
  return WorkFileName(record.node, record.sequence);
}

AccountBytes UndoImage(const MoveRecord& record) {
  AccountBytes undo = record.after;
  const uint32_t balance = Get32(undo.data() + kBalanceAt);
  // Unsigned arithmetic wraps, so a withdrawal is undone too: a balance of 15 with minutes -5
  // gives 15 + 5 = 20.
  Put32(undo.data() + kBalanceAt, balance - static_cast<uint32_t>(record.minutes));
  return undo;
}

void EncodeMoveSlot(const MoveRecord& record, uint8_t* slot) {
  // Zeroing first gives the unused ends of the name and path fixed bytes, so equal records give
  // equal slots and CRCs.
  std::memset(slot, 0, kMoveSlotSize);
  std::memcpy(slot, kMagic, sizeof kMagic);
  slot[4] = kFormat;
  slot[5] = static_cast<uint8_t>(record.state);
  slot[6] = record.inPlace ? 1 : 0;
  slot[7] = record.node;
  Put32(slot + 8, record.sequence);
  Put32(slot + 12, static_cast<uint32_t>(record.minutes));
  Put32(slot + 16, record.index);
  slot[20] = record.appended ? 1 : 0;
  std::memcpy(slot + 21, record.before.data(), kAccountRecordSize);
  std::memcpy(slot + 72, record.after.data(), kAccountRecordSize);
  const std::size_t nameLength = std::min(record.name.size(), kAccountNameMax);
  slot[123] = static_cast<uint8_t>(nameLength);
  std::memcpy(slot + 124, record.name.data(), nameLength);
  const std::size_t pathLength = std::min(record.workDirectory.size(), kWorkDirectoryMax);
  Put16(slot + 154, static_cast<uint16_t>(pathLength));
  std::memcpy(slot + 156, record.workDirectory.data(), pathLength);
  // This comes last because the CRC covers the bytes filled in above.
  Put32(slot + kCrcAt, Crc32(slot, kCrcAt));
}

bool DecodeMoveSlot(const uint8_t* slot, MoveRecord& record) {
  // The lengths are checked as well as the CRC, so the copies below stay inside their fields, and
  // a state above 2 never becomes a MoveState. On false, `record` is unchanged.
  if (std::memcmp(slot, kMagic, sizeof kMagic) != 0 || slot[4] != kFormat ||
      Get32(slot + kCrcAt) != Crc32(slot, kCrcAt) || slot[5] > 2 || slot[123] > kAccountNameMax ||
      Get16(slot + 154) > kWorkDirectoryMax) {
    return false;
  }
  record = MoveRecord{};
  record.state = static_cast<MoveState>(slot[5]);
  record.inPlace = slot[6] != 0;
  record.node = slot[7];
  record.sequence = Get32(slot + 8);
  record.minutes = static_cast<int32_t>(Get32(slot + 12));
  record.index = Get32(slot + 16);
  record.appended = slot[20] != 0;
  std::memcpy(record.before.data(), slot + 21, kAccountRecordSize);
  std::memcpy(record.after.data(), slot + 72, kAccountRecordSize);
  record.name.assign(reinterpret_cast<const char*>(slot + 124), slot[123]);
  record.workDirectory.assign(reinterpret_cast<const char*>(slot + 156), Get16(slot + 154));
  return true;
}

uint16_t OpenMoveRecord(std::string_view name, bool create, MoveRecordFile& f) {
  f = MoveRecordFile{};
  AssignRecordFile(f.file, name, kMoveSlotSize);
  // No program puts a new file under a node's record: each writes it in place.
  f.file.replaceable = false;
  SetShareMode(ShareReadWrite);
  uint16_t rc = OpenRecordFile(f.file);
  if (rc == platform::kFileNotFound && create) {
    f.file.handle = HandleCreateNew(ToAsciiz(f.file.name).c_str());
    if (f.file.handle != -1) {
      CommitRecordFileEntry(f.file);
      // A new file has no slots, so the freshly reset `f` already describes it.
      return 0;
    }
    rc = LastDosError;
    // Another door of the node made it a moment ago: its own move holds it.
    if (rc == platform::kFileExists) rc = OpenRecordFile(f.file);
  }
  if (rc != 0) return rc;
  // Every slot, read to the end of the file: a live one and some left for
  // the sysop come in one read.
  std::vector<uint8_t> bytes;
  SeekRecord(f.file, 0);
  for (;;) {
    // Makes room for 64 more slots. The resize may move the buffer, so the read's target is worked
    // out anew each round.
    bytes.resize((std::size_t{f.slots} + kSlotsARead) * kMoveSlotSize);
    const uint32_t got =
        ReadRecordsUpTo(f.file, bytes.data() + std::size_t{f.slots} * kMoveSlotSize, kSlotsARead);
    f.slots += got;
    // A short read marks the end: 70 slots come as 64, then 6, while exactly 64 take a second read
    // that gives 0.
    if (got < kSlotsARead) break;
  }
  for (uint32_t i = 0; i < f.slots; ++i) {
    MoveRecord record;
    // A slot that does not decode is skipped but still counted in `f.slots`, so AddLeftMove writes
    // after it, not over it.
    if (!DecodeMoveSlot(bytes.data() + std::size_t{i} * kMoveSlotSize, record)) continue;
    // Cleared slots count too, so a sequence already used stays known.
    f.lastSequence = std::max(f.lastSequence, record.sequence);
    if (i == 0) {
      f.live = record;
    } else if (record.state == MoveState::kLeft) {
      f.left.push_back(record);
    }
  }
  return 0;
}

void WriteLiveMove(MoveRecordFile& f, const MoveRecord& record, bool commit) {
  uint8_t slot[kMoveSlotSize];
  EncodeMoveSlot(record, slot);
  SeekRecord(f.file, 0);
  WriteRecord(f.file, slot);
  if (commit) CommitRecordFile(f.file);
  f.live = record;
  // Writing slot 0 of an empty file makes its first slot; a longer file keeps its count.
  f.slots = std::max<uint32_t>(f.slots, 1);
  f.lastSequence = std::max(f.lastSequence, record.sequence);
}

void ClearLiveMove(MoveRecordFile& f, bool commit) {
  MoveRecord cleared = f.live;
  cleared.state = MoveState::kNone;
  WriteLiveMove(f, cleared, commit);
}

void AddLeftMove(MoveRecordFile& f, const MoveRecord& record) {
  for (const MoveRecord& there : f.left) {
    if (SameMove(there, record)) return;
  }
  MoveRecord left = record;
  left.state = MoveState::kLeft;
  uint8_t slot[kMoveSlotSize];
  EncodeMoveSlot(left, slot);
  // Slot 0 is kept for the live move: with no slots yet, the left move goes to slot 1 and the
  // count becomes 2.
  const uint32_t at = std::max<uint32_t>(f.slots, 1);
  SeekRecord(f.file, at);
  WriteRecord(f.file, slot);
  CommitRecordFile(f.file);
  f.slots = at + 1;
  f.left.push_back(left);
}

void CloseMoveRecord(MoveRecordFile& f) {
  if (f.file.handle != -1) CloseRecordFile(f.file);
}
