// Every node's record of a move in flight, found in one listing of the
// bank's directory, and settled under the bank's open.
#include "admin/move_records.h"

#include <span>
#include <vector>

#include "accounts/move_record.h"
#include "accounts/unfinished_move.h"
#include "admin/admin_log.h"
#include "admin/admin_session.h"
#include "platform/dos_codes.h"
#include "platform/files.h"

namespace {

constexpr int kNodes = 256;  // the node numbers line 24 of the door file can hold

// What settling would do, or did, in the words of check.
const char* Verdict(Settlement outcome) {
  switch (outcome) {
    case Settlement::kUndone:
      return "the board never took it: settling undoes it";
    case Settlement::kStands:
      return "the board took it: it stands";
    case Settlement::kCleared:
      return "it never reached the account: settling clears it";
    default:
      return "nothing tells whether the board took it: left as it is";
  }
}

std::string MoveText(const MoveRecord& move) {
  return move.name + " " + SignedMinutes(move.minutes) + " (record " +
         std::to_string(move.index) + ")";
}

// `recordName` is a record that exists: what it holds, settled with
// `repair`.
void CheckOne(uint8_t node, const std::string& recordName, Bank& bank, bool repair,
              MoveRecordsFound& found) {
  const std::string label = "node " + std::to_string(node) + " (" + MoveRecordName(node) + ")";
  MoveRecordFile record;
  if (OpenMoveRecord(recordName, false, record) != 0) {
    found.said += label + ": held by a door that runs; its move is its own\n";
    return;
  }
  const MoveRecord live = record.live;
  if (live.state == MoveState::kMoving) {
    const Settlement would = SettlementOf(live, bank.file, DoorFileKnown::kFromDisk);
    found.said += "found: " + label + ": a move in flight, " + MoveText(live) + ": " +
                  Verdict(would) + "\n";
    if (repair) {
      BeginChange();  // the settling and its log line in one piece
      const SettledMove settled = SettleLiveMove(record, bank.file, DoorFileKnown::kFromDisk);
      std::string line = SettlementLogLine(settled);
      if (line.empty()) line = ".   Unfinished move cleared: " + settled.name + " " +
                               SignedMinutes(settled.minutes);
      const std::string what = label + ": " + line.substr(4);
      LogAdminChange(what);
      found.said += "repaired: " + what + "\n";
      ++found.repaired;
      if (settled.outcome == Settlement::kLeft) ++found.faults;
    } else {
      ++found.faults;
    }
  }
  for (const MoveRecord& left : record.left) {
    found.said += "found: " + label + ": a move left for the sysop, " + MoveText(left) + "\n";
    ++found.faults;
  }
  CloseMoveRecord(record);
}

}  // namespace

MoveRecordsFound CheckMoveRecords(std::string_view dir, Bank& bank, bool repair) {
  MoveRecordsFound found;
  // The directory as BankFileName spells VORTAN.DAT in it.
  const std::string bankName = BankFileName(dir);
  const std::string prefix = bankName.substr(0, bankName.size() - 10);
  std::vector<std::string> names;
  for (int node = 0; node < kNodes; ++node) {
    names.push_back(prefix + MoveRecordName(static_cast<uint8_t>(node)));
  }
  std::vector<platform::FoundFile> files;
  std::vector<uint16_t> codes;
  platform::FindFirstOfEach(std::span<const std::string>(names), files, codes);
  for (int node = 0; node < kNodes; ++node) {
    if (codes[static_cast<std::size_t>(node)] != 0) continue;
    CheckOne(static_cast<uint8_t>(node), names[static_cast<std::size_t>(node)], bank, repair,
             found);
  }
  return found;
}
