// Backups: told from csv, checked, read as import rows.
#include "admin/bank_backup.h"

#include <unordered_set>

#include "accounts/account_file.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_faults.h"
#include "admin/bank_file.h"
#include "admin/input_file.h"

// Tells whether a run of bytes is a bank's records and turns such bytes into import rows. Both
// tests go through NotABackup, which refuses a broken length before decoding anything and then
// looks for bad records alone, so repeated names and odd balances pass. BackupRows makes no such
// check itself.
std::string NotABackup(std::string_view bytes) {
  if (bytes.size() % kAccountRecordSize != 0) {
    return std::to_string(bytes.size()) + " bytes, not a whole number of " +
           std::to_string(kAccountRecordSize) + "-byte records";
  }
  const std::vector<BankFault> faults = FindBankFaults(BankOfBytes(bytes));
  const BankFault* bad = FirstBadRecord(faults);
  return bad == nullptr ? std::string() : bad->text;
}

bool ReadBackupFile(const std::string& name, std::string& bytes, int& code) {
  if (!ReadInputFile(name, bytes, code)) return false;
  const std::string why = NotABackup(bytes);
  if (why.empty()) return true;
  code = Refuse(kAdminRefused, name + " is not a backup of " + std::string(kAccountFileName) +
                                   ": " + why + " - nothing was changed");
  return false;
}

bool LooksLikeBackup(std::string_view bytes) {
  // A csv file begins with its header, or the UTF-8 byte order mark.
  const bool csv = bytes.starts_with("name,") || bytes.starts_with("\xEF\xBB\xBF");
  // Zero bytes are a whole number of records with no fault, so NotABackup accepts them and
  // emptiness is ruled out here.
  return !bytes.empty() && !csv && NotABackup(bytes).empty();
}

std::vector<ImportRow> BackupRows(std::string_view bytes) {
  const Bank backup = BankOfBytes(bytes);
  std::vector<ImportRow> rows;
  std::unordered_set<std::string> seen;
  for (std::size_t k = 0; k < backup.records.size(); ++k) {
    const AccountRecord& r = backup.records[k];
    // Free slots are tested first, so their names never enter `seen`.
    if (IsFreeSlot(r) || !seen.insert(NameKey(r.Name)).second) continue;
    rows.push_back({k, r});
  }
  return rows;
}
