// import FILE [--replace]: accounts from another board's export, all or
// nothing, into free slots first and then at the end, as the door places
// new accounts.
#include <algorithm>
#include <string>
#include <vector>

#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_rules.h"
#include "admin/import_rows.h"
#include "fileio/dos_handles.h"
#include "platform/files.h"
#include "util/dos_error_text.h"

namespace {

constexpr uint32_t kImportMaxBytes = 64u << 20;
constexpr uint8_t kReadDenyNone = 0x40;

// The whole file; false with the refusal said.
bool ReadImportFile(const std::string& name, std::string& text, int& code) {
  const int16_t handle = NameFitsAsciiz(name) ? HandleOpen(ToAsciiz(name).c_str(), kReadDenyNone) : -1;
  if (handle == -1) {
    const uint16_t rc = NameFitsAsciiz(name) ? LastDosError : uint16_t{platform::kPathNotFound};
    code = Refuse(kAdminRefused, name + " cannot be read: " + DosErrorText(rc));
    return false;
  }
  char buffer[65536];
  for (;;) {
    uint32_t got = 0;
    const uint16_t rc = HandleRead(handle, buffer, sizeof buffer, got);
    if (rc != 0 || text.size() + got > kImportMaxBytes) {
      HandleClose(handle);
      code = Refuse(kAdminRefused, name + (rc != 0 ? " cannot be read: " + DosErrorText(rc)
                                                   : std::string(" is larger than 64 MiB")));
      return false;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  HandleClose(handle);
  return true;
}

}  // namespace

int RunImport(const AdminRequest& request) {
  int code = kAdminDone;
  const std::string& fileName = request.operands[0];
  std::string text;
  if (!ReadImportFile(fileName, text, code)) return code;
  std::vector<ImportRow> rows;
  std::string error;
  if (!ReadImportRows(text, rows, error)) {
    return Refuse(kAdminRefused, fileName + " " + error + " - nothing was imported");
  }

  Bank bank;
  if (!OpenForCommand(request, BankAccess::kChanging, MissingBank::kCreated, true, bank, code)) {
    return code;
  }
  std::vector<AccountRecord> records = bank.records;
  std::vector<std::string> logLines;
  uint32_t first = UINT32_MAX, end = 0;
  std::size_t added = 0, replaced = 0;
  std::size_t nextFree = 0;
  for (const ImportRow& row : rows) {
    const int64_t index = FindAccount(bank, row.account.Name);
    uint32_t k = 0;
    if (index >= 0) {
      if (!request.replace) {
        CloseBank(bank);
        return Refuse(kAdminRefused,
                      fileName + " line " + std::to_string(row.line) + ": \"" +
                          ShownName(row.account.Name) + "\" is in the bank already (record " +
                          std::to_string(index) + "; --replace replaces it) - nothing was imported");
      }
      k = static_cast<uint32_t>(index);
      AccountRecord& r = records[k];
      logLines.push_back(r.Name + " replaced by import: " + std::to_string(r.Balance) + " to " +
                         std::to_string(row.account.Balance) + " minutes");
      AccountRecord account = row.account;
      account.Name = r.Name;  // the stored name keeps its form
      r = account;
      ++replaced;
    } else {
      while (nextFree < bank.records.size() && !IsFreeSlot(bank.records[nextFree])) ++nextFree;
      if (nextFree < bank.records.size()) {
        k = static_cast<uint32_t>(nextFree++);
        records[k] = row.account;
      } else {
        k = static_cast<uint32_t>(records.size());
        records.push_back(row.account);
      }
      logLines.push_back(row.account.Name + " imported with " +
                         std::to_string(row.account.Balance) + " minutes");
      ++added;
    }
    first = std::min(first, k);
    end = std::max(end, k + 1);
  }
  if (logLines.empty()) {
    CloseBank(bank);
  } else {
    CommitChange(bank, records, first, end, logLines);
  }
  Say("imported " + std::to_string(rows.size()) + (rows.size() == 1 ? " account" : " accounts") +
      " from " + fileName + ": " + std::to_string(added) + " new, " + std::to_string(replaced) +
      " replaced\n");
  return kAdminDone;
}
