// The evidence of an unfinished move, weighed.
#include "accounts/unfinished_move.h"

#include "accounts/account_file.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "util/strings.h"

namespace {

// What the account record at the move's index holds.
enum class AccountHolds : uint8_t { kAfter, kUndo, kBefore, kOther };

// The stored name's bytes (length and characters), compared whole.
bool SameStoredName(const AccountBytes& a, const AccountBytes& b) {
  const std::size_t length = a[0] > kAccountNameMax ? kAccountNameMax : a[0];
  if (a[0] != b[0]) return false;
  for (std::size_t i = 1; i <= length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

AccountHolds WhatTheAccountHolds(const MoveRecord& move, SharedRecordFile& account) {
  AccountBytes now{};
  const bool whole = ReadAccountAt(account, move.index, now);
  if (whole && now == move.after) return AccountHolds::kAfter;
  if (whole && now == UndoImage(move)) return AccountHolds::kUndo;
  if (move.appended) {
    // Nothing there yet, or another caller's record where the move's would
    // have gone: the move's write never happened. The caller's own record
    // changed since cannot be told from one that the move never wrote.
    if (!whole || !SameStoredName(now, move.after)) return AccountHolds::kBefore;
    return AccountHolds::kOther;
  }
  return whole && now == move.before ? AccountHolds::kBefore : AccountHolds::kOther;
}

// Where the board's file stands, for an account that holds the move.
Settlement Decide(const MoveRecord& move, DoorFileKnown known) {
  if (known == DoorFileKnown::kUntouched) return Settlement::kUndone;
  if (move.inPlace) return Settlement::kLeft;
  switch (platform::FindWorkFile(move.workDirectory, WorkFileName(move))) {
    case platform::WorkFileState::kThere:
      return Settlement::kUndone;
    case platform::WorkFileState::kGone:
      return Settlement::kStands;
    case platform::WorkFileState::kUnknown:
      break;
  }
  return Settlement::kLeft;
}

}  // namespace

Settlement SettlementOf(const MoveRecord& move, SharedRecordFile& account, DoorFileKnown known) {
  if (move.state != MoveState::kMoving) return Settlement::kNothing;
  switch (WhatTheAccountHolds(move, account)) {
    case AccountHolds::kAfter:
      return Decide(move, known);
    case AccountHolds::kUndo:
      return Settlement::kUndone;
    case AccountHolds::kBefore:
      return Settlement::kCleared;
    case AccountHolds::kOther:
      break;
  }
  return Settlement::kLeft;
}

SettledMove SettleLiveMove(MoveRecordFile& record, SharedRecordFile& account, DoorFileKnown known) {
  SettledMove settled;
  const MoveRecord move = record.live;
  if (move.state != MoveState::kMoving) return settled;
  settled.name = move.name;
  settled.minutes = move.minutes;
  settled.outcome = SettlementOf(move, account, known);
  // The undo first, then the new file, then the record: cut off anywhere,
  // the next settling finds the undo image, or the after-image with the
  // new file still waiting.
  if (settled.outcome == Settlement::kUndone) WriteAccountAt(account, move.index, UndoImage(move));
  if (!move.inPlace) platform::RemoveWorkFile(move.workDirectory, WorkFileName(move));
  if (settled.outcome == Settlement::kLeft) AddLeftMove(record, move);
  ClearLiveMove(record, true);
  if (!move.inPlace) platform::RemoveEmptyWorkDirectory(move.workDirectory);
  return settled;
}

SettledMove SettleRecordedMove(std::string_view recordName, std::string_view accountName) {
  SettledMove settled;
  MoveRecordFile record;
  const uint16_t rc = OpenMoveRecord(recordName, false, record);
  if (rc == platform::kFileNotFound || rc == platform::kPathNotFound) return settled;
  if (rc != 0) {
    settled.outcome = Settlement::kDoorRuns;
    return settled;
  }
  if (record.live.state != MoveState::kMoving) {
    CloseMoveRecord(record);
    return settled;
  }
  SharedRecordFile account;
  AssignRecordFile(account, accountName, kAccountRecordSize);
  if (OpenRetrying(ShareReadWrite, RetryBounded, [&] { return OpenRecordFile(account); }) != 0) {
    settled.outcome = Settlement::kBankBusy;
    settled.name = record.live.name;
    settled.minutes = record.live.minutes;
    CloseMoveRecord(record);
    return settled;
  }
  settled = SettleLiveMove(record, account, DoorFileKnown::kFromDisk);
  CloseRecordFile(account);
  CloseMoveRecord(record);
  return settled;
}

std::string SignedMinutes(int32_t minutes) {
  return (minutes > 0 ? "+" : "") + NumberText(minutes);
}

std::string SettlementLogLine(const SettledMove& settled) {
  const char* what = nullptr;
  switch (settled.outcome) {
    case Settlement::kUndone:
      what = ".   Unfinished move undone: ";
      break;
    case Settlement::kStands:
      what = ".   Unfinished move stands: ";
      break;
    case Settlement::kLeft:
      what = ".   Unfinished move left as it is: ";
      break;
    default:
      return {};
  }
  return what + settled.name + " " + SignedMinutes(settled.minutes);
}
