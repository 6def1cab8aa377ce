// import FILE [--replace]: accounts from another board's export (or from a
// backup), all or nothing, into free slots first and then at the end, as
// the door places new accounts.
//
// The import is worked out against the bank as read under the read hold
// that doors may share, and made under the exclusive hold only after the
// bank has been read again there: unchanged, the plan stands; changed by a
// door meanwhile, it is worked out again against what the hold found. Each
// plan looks names up in an index of the bank, so an import costs n log n.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_backup.h"
#include "admin/bank_rules.h"
#include "admin/import_rows.h"
#include "admin/input_file.h"

namespace {

// The import worked out against one reading of the bank.
struct ImportPlan {
  std::vector<AccountRecord> records;  // the bank's records with the import made
  uint32_t first = UINT32_MAX;         // the records it changes: [first, end)
  uint32_t end = 0;
  std::vector<std::string> logLines;
  std::size_t added = 0;
  std::size_t replaced = 0;
  std::string refusal;  // why the import cannot be made, or ""
};

// The first account of each name in `bank`, as the door finds names.
std::unordered_map<std::string, uint32_t> AccountIndex(const Bank& bank) {
  std::unordered_map<std::string, uint32_t> index;
  index.reserve(bank.records.size());
  for (uint32_t k = 0; k < bank.records.size(); ++k) {
    const AccountRecord& r = bank.records[k];
    if (!IsFreeSlot(r)) index.emplace(NameKey(r.Name), k);
  }
  return index;
}

// `where` names a row's place in the file ("line" in csv, "record" in a
// backup).
ImportPlan PlanImport(const Bank& bank, const std::vector<ImportRow>& rows, bool replace,
                      const std::string& fileName, const std::string& where) {
  ImportPlan plan;
  plan.records = bank.records;
  const std::unordered_map<std::string, uint32_t> index = AccountIndex(bank);
  std::size_t nextFree = 0;
  for (const ImportRow& row : rows) {
    const auto found = index.find(NameKey(row.account.Name));
    uint32_t k = 0;
    if (found != index.end()) {
      if (!replace) {
        plan.refusal = fileName + " " + where + " " + std::to_string(row.line) + ": \"" +
                       ShownName(row.account.Name) + "\" is in the bank already (record " +
                       std::to_string(found->second) +
                       "; --replace replaces it) - nothing was imported";
        return plan;
      }
      k = found->second;
      AccountRecord& r = plan.records[k];
      plan.logLines.push_back(r.Name + " replaced by import: " + std::to_string(r.Balance) +
                              " to " + std::to_string(row.account.Balance) + " minutes");
      AccountRecord account = row.account;
      account.Name = r.Name;  // the stored name keeps its form
      r = account;
      ++plan.replaced;
    } else {
      while (nextFree < bank.records.size() && !IsFreeSlot(bank.records[nextFree])) ++nextFree;
      if (nextFree < bank.records.size()) {
        k = static_cast<uint32_t>(nextFree++);
        plan.records[k] = row.account;
      } else {
        k = static_cast<uint32_t>(plan.records.size());
        plan.records.push_back(row.account);
      }
      plan.logLines.push_back(row.account.Name + " imported with " +
                              std::to_string(row.account.Balance) + " minutes");
      ++plan.added;
    }
    plan.first = std::min(plan.first, k);
    plan.end = std::max(plan.end, k + 1);
  }
  return plan;
}

bool SameBank(const Bank& a, const Bank& b) {
  return a.size == b.size && a.bytes == b.bytes;
}

}  // namespace

int RunImport(const AdminRequest& request) {
  int code = kAdminDone;
  const std::string& fileName = request.operands[0];
  std::string text;
  if (!ReadInputFile(fileName, text, code)) return code;
  std::vector<ImportRow> rows;
  const bool backup = LooksLikeBackup(text);
  const std::string where = backup ? "record" : "line";
  std::string error;
  if (backup) {
    rows = BackupRows(text);
  } else if (!ReadImportRows(text, rows, error)) {
    return Refuse(kAdminRefused, fileName + " " + error + " - nothing was imported");
  }

  // The plan against the bank as doors may read it meanwhile. A bank that
  // cannot be read so is left to the changing open below to report.
  Bank seen;
  if (ReadBank(request.bank, seen) != 0) seen = Bank{};
  ImportPlan plan = PlanImport(seen, rows, request.replace, fileName, where);
  if (!plan.refusal.empty()) return Refuse(kAdminRefused, plan.refusal);

  Bank bank;
  if (!OpenForCommand(request, BankAccess::kChanging, MissingBank::kCreated, true, bank, code)) {
    return code;
  }
  if (!SameBank(seen, bank)) {
    plan = PlanImport(bank, rows, request.replace, fileName, where);
    if (!plan.refusal.empty()) {
      CloseBank(bank);
      return Refuse(kAdminRefused, plan.refusal);
    }
  }
  if (plan.logLines.empty()) {
    CloseBank(bank);
  } else {
    if (!CommitChange(bank, plan.records, plan.first, plan.end, plan.logLines, code)) return code;
  }
  Say("imported " + std::to_string(rows.size()) + (rows.size() == 1 ? " account" : " accounts") +
      " from " + fileName + ": " + std::to_string(plan.added) + " new, " +
      std::to_string(plan.replaced) + " replaced\n");
  return kAdminDone;
}
