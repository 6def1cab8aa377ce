// backup FILE and restore FILE: a consistent copy of the bank, synced to
// disk, and the bank made that copy again, whole.
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_backup.h"
#include "admin/whole_file.h"
#include "util/dos_error_text.h"

namespace {

// What a new backup file holds until the copy is renamed onto it: no
// whole records, so that a run killed in between leaves nothing that
// restore takes for a bank.
constexpr std::string_view kBackupBeingWritten = "vortan-admin backup being written\r\n";

std::string Counted(std::size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "3 records, 2 accounts, 30 minutes"
std::string Holding(const Bank& bank) {
  std::size_t accounts = 0;
  int64_t minutes = 0;
  for (const AccountRecord& r : bank.records) {
    if (IsFreeSlot(r)) continue;
    ++accounts;
    minutes += r.Balance;
  }
  return Counted(bank.records.size(), "record") + ", " + Counted(accounts, "account") + ", " +
         std::to_string(minutes) + " minutes";
}

}  // namespace

int RunBackup(const AdminRequest& request) {
  int code = kAdminDone;
  const std::string& target = request.operands[0];
  if (!SharedFileMayBeMade(target, code)) return code;
  Bank bank;
  if (!OpenForCommand(request, BankAccess::kReading, MissingBank::kRefused, false, bank, code)) {
    return code;
  }
  CloseBank(bank);  // the copy is in memory: doors go on while it is written
  const std::string copy = WholeRecordBytes(bank);
  if (const uint16_t rc = ReplaceWholeFile(target, copy, kBackupBeingWritten)) {
    return Refuse(kAdminRefused, target + " cannot be written whole: " + DosErrorText(rc) +
                                     " - it is as it was");
  }
  std::string said =
      "backed up " + BankFileName(request.bank) + " to " + target + ": " + Holding(bank) + "\n";
  if (bank.tailBytes != 0) {
    said += "left out: a torn tail of " + std::to_string(bank.tailBytes) +
            " bytes after the last whole record (see check)\n";
  }
  Say(said);
  return kAdminDone;
}

int RunRestore(const AdminRequest& request) {
  int code = kAdminDone;
  const std::string& source = request.operands[0];
  std::string bytes;
  if (!ReadBackupFile(source, bytes, code)) return code;
  Bank bank;
  if (!OpenForCommand(request, BankAccess::kChanging, MissingBank::kCreated, false, bank, code)) {
    return code;
  }
  const std::string before = Holding(bank);
  const std::string fileName = BankFileName(request.bank);
  const std::string what = std::string(kAccountFileName) + " restored from " + source + ": ";
  const Bank restored = BankOfBytes(bytes);
  const std::string after = Holding(restored);
  if (!CommitWholeBank(bank, bytes, {what + after + "; it held " + before}, code)) return code;
  Say("restored " + fileName + " from " + source + ": " + after + "; it held " + before + "\n");
  return kAdminDone;
}
