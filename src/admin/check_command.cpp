// check [--repair]: what is wrong with VORTAN.DAT and which moves the
// doors left in flight, and with --repair what is mended: a torn tail cut
// back to the whole records, and each unfinished move of a node whose door
// no longer runs settled as that node's next door would settle it.
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_log.h"
#include "admin/admin_session.h"
#include "admin/bank_faults.h"
#include "admin/bank_rules.h"
#include "admin/move_records.h"

namespace {

std::string Summary(const Bank& bank) {
  std::size_t accounts = 0;
  for (const AccountRecord& r : bank.records) accounts += IsFreeSlot(r) ? 0 : 1;
  const std::size_t free = bank.records.size() - accounts;
  return std::to_string(bank.size) + " bytes, " + std::to_string(bank.records.size()) +
         " whole records: " + std::to_string(accounts) + (accounts == 1 ? " account, " : " accounts, ") +
         std::to_string(free) + (free == 1 ? " free slot\n" : " free slots\n");
}

}  // namespace

int RunCheck(const AdminRequest& request) {
  int code = kAdminDone;
  Bank bank;
  const BankAccess access = request.repair ? BankAccess::kChanging : BankAccess::kReading;
  if (!OpenForCommand(request, access, MissingBank::kRefused, false, bank, code)) return code;
  const std::string fileName = BankFileName(request.bank);
  std::vector<BankFault> faults = FindBankFaults(bank);
  std::string said = fileName + ": " + Summary(bank);
  if (bank.clearedCutChange) {
    said += "settled: a change cut short had left its new bank in " + WorkingName() +
            ", never renamed onto " + std::string(kAccountFileName) + ": removed (" +
            std::string(kAccountFileName) + " is the bank as it was before that change)\n";
  }
  for (const BankFault& fault : faults) said += "found: " + fault.text + "\n";

  const bool cut = request.repair && bank.tailBytes != 0;
  if (cut) {
    const uint32_t cut = bank.tailBytes;
    const std::string what = std::string(fileName) + " cut by " + std::to_string(cut) +
                             " bytes of a torn tail to " + std::to_string(bank.records.size()) +
                             " whole records";
    BeginChange();  // the cut and its log line in one piece
    CutBankTail(bank);
    if (const uint16_t stored = CommitBank(bank)) WarnNotStored(bank, stored);
    LogAdminChange(what);
    said += "repaired: " + what + "\n";
    std::erase_if(faults, [](const BankFault& f) { return f.kind == FaultKind::kTornTail; });
  }
  const MoveRecordsFound moves = CheckMoveRecords(request.bank, bank, request.repair);
  said += moves.said;
  CloseBank(bank);
  if (request.repair && !cut && moves.repaired == 0) {
    said += "repaired: nothing (only a torn tail and unfinished moves are repaired)\n";
  }
  if (request.repair && !faults.empty()) {
    said += "left as found: " + std::to_string(faults.size()) +
            (faults.size() == 1 ? " finding" : " findings") +
            " that --repair never changes (whole records stay as they are)\n";
  }
  const std::size_t total = faults.size() + static_cast<std::size_t>(moves.faults);
  said += total == 0 ? std::string("no faults\n")
                     : std::to_string(total) + (total == 1 ? " fault\n" : " faults\n");
  Say(said);
  return total == 0 ? kAdminDone : kAdminFaults;
}
