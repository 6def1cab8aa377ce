// set, add, rename and delete: one account changed under the door's
// exclusive update open, all or nothing.
#include <string>
#include <vector>

#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_rules.h"
#include "util/strings.h"

namespace {

// The typed minutes as a number; false with the usage error said.
bool MinutesOperand(const std::string& text, int32_t& minutes, int& code) {
  if (ParseMinutes(text, minutes)) return true;
  code = Refuse(kAdminUsage, "MINUTES must be a whole number of minutes within the 32-bit range, "
                             "not \"" + text + "\"");
  return false;
}

// The typed name as stored; false with the refusal said. A name that finds
// an account may be empty, as the door's name for a caller without one; a
// name an account is to take (`newName`) may not.
bool NameOperand(const std::string& text, bool newName, std::string& name, int& code) {
  std::string error;
  if (newName ? NameFromText(text, name, error) : StoredNameFromText(text, name, error)) return true;
  code = Refuse(kAdminRefused, error);
  return false;
}

// Opens the bank for a change and finds the typed name's account; false
// with the refusal said (and the bank closed again).
bool OpenAccount(const AdminRequest& request, const std::string& typed, Bank& bank,
                 int64_t& index, int& code) {
  if (!OpenForCommand(request, BankAccess::kChanging, MissingBank::kRefused, true, bank, code)) {
    return false;
  }
  std::string name;
  if (AccountNamed(bank, typed, name, index, code)) return true;
  CloseBank(bank);
  return false;
}

// The record at `index` replaced by `changed` (or, at the end, added),
// written and logged.
void CommitOne(Bank& bank, int64_t index, const AccountRecord& changed, const std::string& logLine) {
  std::vector<AccountRecord> records = bank.records;
  const auto k = static_cast<uint32_t>(index);
  if (k == records.size()) records.emplace_back();
  records[k] = changed;
  int unused = 0;  // a change of one record always stands
  CommitChange(bank, records, k, k + 1, {logLine}, unused);
}

// Where a new account named `name` goes, as the door places its first
// deposit: the first free slot, else the end.
int64_t NewAccountIndex(const Bank& bank) {
  for (std::size_t k = 0; k < bank.records.size(); ++k) {
    if (IsFreeSlot(bank.records[k])) return static_cast<int64_t>(k);
  }
  return static_cast<int64_t>(bank.records.size());
}

// Opens the bank for a change of the named account's balance and finds it;
// with --create, a name without an account gets a new one (`index` then
// where it goes, `created` true), and a missing VORTAN.DAT is made, unless
// a new account could not take the change (`newBalance` out of range).
// False with the refusal said (and the bank closed again).
bool OpenBalance(const AdminRequest& request, int64_t newBalance, Bank& bank, int64_t& index,
                 bool& created, int& code) {
  const std::string& typed = request.operands[0];
  created = false;
  if (!request.create) return OpenAccount(request, typed, bank, index, code);
  std::string name;
  if (!NameOperand(typed, true, name, code)) return false;
  const MissingBank missing =
      BalanceInRange(newBalance) ? MissingBank::kCreated : MissingBank::kRefused;
  if (!OpenForCommand(request, BankAccess::kChanging, missing, true, bank, code)) return false;
  index = FindAccount(bank, name);
  if (index >= 0) return true;
  index = NewAccountIndex(bank);
  created = true;
  return true;
}

// Sets (`relative` false) or adds to the balance of the named account.
int ChangeBalance(const AdminRequest& request, bool relative) {
  int code = kAdminDone;
  std::string name;
  int32_t minutes = 0;
  if (!NameOperand(request.operands[0], false, name, code)) return code;
  if (!MinutesOperand(request.operands[1], minutes, code)) return code;
  if (!relative && !BalanceInRange(minutes)) {
    return Refuse(kAdminRefused, BalanceOutOfRange(request.operands[0], minutes));
  }
  Bank bank;
  int64_t index = -1;
  bool created = false;
  if (!OpenBalance(request, minutes, bank, index, created, code)) return code;
  AccountRecord r = created ? NewAccountRecord() : bank.records[static_cast<std::size_t>(index)];
  if (created) r.Name = name;
  const int32_t before = r.Balance;
  const int64_t after = relative ? int64_t{before} + minutes : int64_t{minutes};
  if (!BalanceInRange(after)) {
    CloseBank(bank);
    return Refuse(kAdminRefused, BalanceOutOfRange(ShownName(r.Name), after) +
                                     " - nothing was changed");
  }
  r.Balance = static_cast<int32_t>(after);
  StampAccountRecord(r);
  const std::string change =
      created  ? " created with " + std::to_string(after) + " minutes"
      : relative ? " added " + std::to_string(minutes) + " minutes, " + std::to_string(before) +
                     " to " + std::to_string(after)
               : " set from " + std::to_string(before) + " to " + std::to_string(after) +
                     " minutes";
  CommitOne(bank, index, r, r.Name + change);
  Say(ShownName(r.Name) + change + "\n");
  return kAdminDone;
}

}  // namespace

int RunSet(const AdminRequest& request) { return ChangeBalance(request, false); }

int RunAdd(const AdminRequest& request) { return ChangeBalance(request, true); }

int RunRename(const AdminRequest& request) {
  int code = kAdminDone;
  std::string oldName, newName;
  if (!NameOperand(request.operands[0], false, oldName, code)) return code;
  if (!NameOperand(request.operands[1], true, newName, code)) return code;
  Bank bank;
  int64_t index = -1;
  if (!OpenAccount(request, request.operands[0], bank, index, code)) return code;
  const int64_t taken = FindAccount(bank, newName);
  if (taken >= 0 && taken != index) {
    CloseBank(bank);
    return Refuse(kAdminRefused, "the name \"" + request.operands[1] +
                                     "\" is in the bank already (record " +
                                     std::to_string(taken) + ") - nothing was changed");
  }
  AccountRecord r = bank.records[static_cast<std::size_t>(index)];
  const std::string stored = r.Name;
  if (stored == newName) {
    CloseBank(bank);
    Say(ShownName(stored) + " keeps its name\n");
    return kAdminDone;
  }
  r.Name = newName;
  CommitOne(bank, index, r, stored + " renamed to " + newName);
  Say(ShownName(stored) + " renamed to " + ShownName(newName) + "\n");
  return kAdminDone;
}

int RunDelete(const AdminRequest& request) {
  int code = kAdminDone;
  std::string name;
  if (!NameOperand(request.operands[0], false, name, code)) return code;
  Bank bank;
  int64_t index = -1;
  if (!OpenAccount(request, request.operands[0], bank, index, code)) return code;
  AccountRecord r = bank.records[static_cast<std::size_t>(index)];
  const std::string what = r.Name + " deleted with " + std::to_string(r.Balance) + " minutes";
  const std::string shown = ShownName(r.Name) + " deleted with " + std::to_string(r.Balance) +
                            " minutes\n";
  FreeAccountSlot(r);
  CommitOne(bank, index, r, what);
  Say(shown);
  return kAdminDone;
}
