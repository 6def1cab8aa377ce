// purge: every account whose last change is at least N days old becomes a
// free slot, in one change.
#include <string>
#include <vector>

#include "admin/account_forms.h"
#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_rules.h"
#include "admin/calendar_days.h"
#include "platform/clock.h"
#include "util/strings.h"

int RunPurge(const AdminRequest& request) {
  int code = kAdminDone;
  Bank bank;
  // A dry run changes nothing, so it only reads and takes a missing bank as empty; a real purge
  // holds the bank for changing and refuses a missing one.
  const BankAccess access = request.dryRun ? BankAccess::kReading : BankAccess::kChanging;
  const MissingBank missing = request.dryRun ? MissingBank::kEmpty : MissingBank::kRefused;
  if (!OpenForCommand(request, access, missing, true, bank, code)) return code;
  const platform::DosDate today = platform::GetDate();
  const int64_t todayNumber = DayNumber(today.year, today.month, today.day);

  // Slots are freed in this copy, so bank.records stays as it was read until the commit.
  std::vector<AccountRecord> records = bank.records;
  std::vector<std::string> logLines;
  std::string said;
  // These bound the changed records, end being one past the last: freeing records 0 and 1 gives 0
  // and 2. UINT32_MAX means none is freed yet.
  uint32_t first = UINT32_MAX, end = 0;
  for (uint32_t k = 0; k < records.size(); ++k) {
    AccountRecord& r = records[k];
    if (IsFreeSlot(r)) continue;
    const int64_t age = todayNumber - DayNumber(r.Year, r.Month, r.Day);
    if (age < request.unusedDays) continue;
    // The text is made before the slot is freed, since freeing clears the balance and renews the
    // stamp.
    const std::string what = " with " + std::to_string(r.Balance) + " minutes, last changed " +
                             ChangeStamp(r);
    said += (request.dryRun ? "would purge " : "purged ") + ShownName(r.Name) + what + "\n";
    logLines.push_back(r.Name + " purged" + what);
    FreeAccountSlot(r);
    if (first == UINT32_MAX) first = k;
    end = k + 1;
  }
  const std::string count = std::to_string(logLines.size()) +
                            (logLines.size() == 1 ? " account" : " accounts");
  if (request.dryRun) {
    CloseIfOpen(bank);
    Say(said + count + " unused for " + std::to_string(request.unusedDays) +
        " days or more would be purged (a dry run: nothing was changed)\n");
    return kAdminDone;
  }
  if (logLines.empty()) {
    CloseBank(bank);
  } else {
    // The "purged" lines are said only once the commit has succeeded; when it fails, its code is
    // returned instead.
    if (!CommitChange(bank, records, first, end, logLines, code)) return code;
  }
  Say(said + count + " unused for " + std::to_string(request.unusedDays) +
      " days or more purged\n");
  return kAdminDone;
}
