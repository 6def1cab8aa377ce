// The one move of minutes through the board's door file, the node's
// record and the account file, and what ends the program in the middle
// of it.
#include "door/move_minutes.h"

#include <algorithm>
#include <limits>
#include <string>

#include "accounts/account_file.h"
#include "accounts/move_record.h"
#include "accounts/unfinished_move.h"
#include "caller/caller_output.h"
#include "caller/minutes_left.h"
#include "cmdlog/activity_log.h"
#include "door/bank_state.h"
#include "fileio/dos_handles.h"
#include "host/door_file_replace.h"
#include "host/door_info.h"
#include "host/return_time.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/wait.h"
#include "util/strings.h"

namespace {

// The move on its way, for the exit step: what it holds and how far it is.
struct Flight {
  bool active = false;    // between the claim and the end of the move
  bool recorded = false;  // the record says moving: the account may hold the move
  DoorFileClaim door;
  MoveRecordFile record;
  AccountChange account;
};

Flight Move;
bool RecordWaits = false;  // the node's record holds a move nobody could settle yet

void BoardRefused() {
  SendText("The board cannot take this change - nothing was changed.\r\n");
  LogLine(".   Board door file not writable - no change made");
}

// `file` is the file that refused: the account file, or the node's record.
void AccountRefused(uint16_t result, std::string_view file = kAccountFileName) {
  if (AccountFileBusy(result)) {
    SendText("The bank is busy - nothing was changed.\r\n");
    LogLine(".   User file busy - no change made");
  } else {
    SendText("The bank cannot be reached - nothing was changed.\r\n");
    LogLine(".   User file not opened - no change made");
    LogOpenFailure(file, result);
  }
}

void BalanceChanged() {
  SendText("Your balance changed on another node - nothing was changed.\r\n");
  LogLine(".   Balance changed on another node - no change made");
}

void LogSettled(const SettledMove& settled) {
  const std::string line = SettlementLogLine(settled);
  if (!line.empty()) LogLine(line);
}

// Gives up what a move holds before its record is written: the new door
// file, the claim, the account file, the record.
void GiveUp() {
  ReleaseDoorFile(Move.door);
  CloseAccountChange(Move.account);
  CloseMoveRecord(Move.record);
  Move.active = false;
}

// A move's own failure after the account took it: settled as an earlier
// door's would be, with what this door knows of its door file. The account
// file opened afresh (the move's own is closed by now).
SettledMove SettleOwnMove() {
  SettledMove settled;
  settled.outcome = Settlement::kBankBusy;
  AccountChange account;
  if (OpenAccountChange(account, false) != 0) return settled;
  settled = SettleLiveMove(Move.record, account.file,
                           Move.door.touched ? DoorFileKnown::kFromDisk : DoorFileKnown::kUntouched);
  CloseAccountChange(account);
  return settled;
}

void FinishMoveAtExit() {
  if (Move.active) {
    // A handle the failing step left open would keep the settling's open out.
    if (Move.account.file.handle != -1) HandleClose(Move.account.file.handle);
    Move.account.file.handle = -1;
    if (Move.recorded) {
      const SettledMove settled = SettleOwnMove();
      LogSettled(settled);
      RecordWaits = settled.outcome == Settlement::kBankBusy;
      platform::LeaveHeldReplacement(Move.door.replacement);
    } else {
      platform::AbandonHeldReplacement(Move.door.replacement);
    }
    if (Move.door.claim >= 0) HandleClose(Move.door.claim);
    if (Move.record.file.handle != -1) HandleClose(Move.record.file.handle);
    Move = Flight{};
    while (platform::StopSignalsHeld()) platform::ReleaseStopSignals();
  }
  if (!RecordWaits) platform::ClearWorkDirectories();
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The claim, the record and the new door file, before the account: false,
// with the caller told and nothing held, when one of them cannot be had.
bool PrepareMove(int32_t toAccount) {
  const uint16_t claimed = ClaimDoorFile(-toAccount, DoorInfo.HostPath, Move.door);
  if (claimed != 0) {
    Move.active = false;
    BoardRefused();
    return false;
  }
  const std::string recordName = MoveRecordName(DoorInfo.nodeNumber);
  const uint16_t opened = OpenMoveRecord(recordName, true, Move.record);
  if (opened != 0) {
    GiveUp();
    AccountRefused(opened, recordName);
    return false;
  }
  const std::string workName = WorkFileName(DoorInfo.nodeNumber, Move.record.lastSequence + 1);
  if (PrepareDoorFile(Move.door, workName, kWorkDirectoryMax) != 0) {
    GiveUp();
    BoardRefused();
    return false;
  }
  return true;
}

// The account file opened and the change worked out: false, with the
// caller told and nothing held, when it is refused.
bool PlanMove(int32_t toAccount) {
  const uint16_t opened = OpenAccountChange(Move.account, toAccount > 0);
  if (opened == platform::kFileNotFound) {
    // No file holds no minutes; nor is one made for a refusal.
    GiveUp();
    CurrentAccount.Balance = 0;
    BalanceChanged();
    return false;
  }
  if (opened != 0) {
    GiveUp();
    AccountRefused(opened);
    return false;
  }
  if (Move.record.live.state == MoveState::kMoving) {
    // An earlier door's move on this node, settled under the same open.
    LogSettled(SettleLiveMove(Move.record, Move.account.file, DoorFileKnown::kFromDisk));
    RecordWaits = false;
  }
  const uint16_t planned = PlanAccountChange(Move.account, static_cast<int16_t>(toAccount),
                                             CurrentAccount.Name, true, MaxBalance);
  if (planned == kStoredBalanceTooLow || planned == kStoredBalanceTooHigh) {
    // Another node moved minutes meanwhile: the caller sees what is there now.
    CurrentAccount.Balance = Move.account.storedBalance;
    GiveUp();
    BalanceChanged();
    return false;
  }
  if (planned != 0) {
    GiveUp();
    AccountRefused(planned);
    return false;
  }
  return true;
}

MoveRecord RecordOfTheMove(int32_t toAccount) {
  MoveRecord move;
  move.state = MoveState::kMoving;
  move.inPlace = Move.door.inPlace;
  move.node = DoorInfo.nodeNumber;
  move.sequence = Move.record.lastSequence + 1;
  move.minutes = toAccount;
  move.index = Move.account.index;
  move.appended = Move.account.appended;
  move.before = Move.account.before;
  move.after = Move.account.after;
  move.name = CutText(CurrentAccount.Name, kAccountNameMax);
  move.workDirectory = Move.door.replacement.directory;
  return move;
}

// The door file could not be put in place: the move is settled by what
// the door knows and the disk says. True when it stands all the same.
bool TakenBack(int32_t toAccount, const std::string& minutes) {
  const SettledMove settled = SettleOwnMove();
  RecordWaits = settled.outcome == Settlement::kBankBusy;
  // The settling took the new file away where it was done with it; where
  // the move waits, the file stays to tell the next start.
  platform::LeaveHeldReplacement(Move.door.replacement);
  ReleaseDoorFile(Move.door);
  CloseMoveRecord(Move.record);
  Move.active = false;
  platform::ReleaseStopSignals();
  switch (settled.outcome) {
    case Settlement::kStands:
      return false;
    case Settlement::kUndone:
    case Settlement::kCleared:
      BoardRefused();
      return true;
    default:
      // The account keeps the change, so the balance stays with it.
      CurrentAccount.Balance += toAccount;
      LogLine(".   Account and board differ by " + minutes + " minutes");
      SendText("Please tell the sysop: the bank and the board differ by " + minutes +
               " minutes.\r\n");
      return true;
  }
}

}  // namespace

void MoveMinutes(int32_t toAccount) {
  if (NameMarksFreeSlot(DoorInfo.userName)) {
    SendText("Sorry, a name that begins with ? cannot hold an account.\r\n");
    LogLine(".   Name begins with ? - no account made");
    return;
  }
  const int64_t timeAdjusted = int64_t{TimeAdjustSeconds} - int64_t{toAccount} * 60;
  if (timeAdjusted != ClampToInt32(timeAdjusted)) {
    BoardRefused();
    return;
  }
  const std::string minutes = NumberText(toAccount < 0 ? -toAccount : toAccount);
  // Before anything is held: a caller who holds output back keeps no file.
  SendText("\r\n\r\n");
  Move = Flight{};
  Move.active = true;
  if (!PrepareMove(toAccount) || !PlanMove(toAccount)) return;

  // From the record to the end of the door file's rewrite a stop waits:
  // nothing in between waits for the caller or for another node.
  platform::HoldStopSignals();
  const bool inPlace = Move.door.inPlace;
  WriteLiveMove(Move.record, RecordOfTheMove(toAccount), true);
  Move.recorded = true;
  WriteAccountChange(Move.account);
  if (CompleteDoorFile(Move.door) != 0) {
    if (TakenBack(toAccount, minutes)) return;
    platform::HoldStopSignals();
  } else {
    ClearLiveMove(Move.record, inPlace);
    CloseMoveRecord(Move.record);
    Move = Flight{};
  }
  // The move is whole: a stop that came meanwhile ends the door after its
  // log line, as one that comes later would.
  CurrentAccount.Balance += toAccount;
  TimeAdjustSeconds = static_cast<int32_t>(timeAdjusted);
  LogLine((toAccount > 0 ? ".   Deposited " : ".   Withdrew ") + minutes + " minutes");
  platform::ReleaseStopSignals();
}

void InitMoves() {
  Move = Flight{};
  RecordWaits = false;
  platform::AddExitStep(FinishMoveAtExit);
}

void SettleNodeMove() {
  const SettledMove settled =
      SettleRecordedMove(MoveRecordName(DoorInfo.nodeNumber), kAccountFileName);
  RecordWaits = settled.outcome == Settlement::kBankBusy;
  LogSettled(settled);
}
