// Output, the bank's open, lookups and the change in one piece.
#include "admin/admin_session.h"

#include "admin/admin_exit.h"
#include "admin/admin_log.h"
#include "admin/bank_faults.h"
#include "admin/bank_rules.h"
#include "fileio/open_retrying.h"
#include "accounts/account_file.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/wait.h"
#include "platform/tool.h"
#include "util/dos_error_text.h"
#include "util/host_path_text.h"

void Say(std::string_view text) { platform::WriteStandardOutput(text); }

void Warn(std::string_view message) {
  platform::WriteStandardError("vortan-admin: " + std::string(message) + "\n");
}

int Refuse(int code, std::string_view message) {
  Warn(message);
  return code;
}

namespace {

// A directory without VORTAN.DAT, or one that is not there, with the host
// path looked for (or the drive that has no mapping), so that a directory
// one level off is told from an empty bank.
std::string NoBankFile(const std::string& fileName) {
  return std::string("no ") + std::string(kAccountFileName) + " in the directory (host path " +
         HostPathText(fileName) + ")";
}

std::string NoDirectory(const std::string& dir) {
  return "no directory " + dir + " (host path " + HostPathText(dir) + ")";
}

// True when every record of the bank is an account record; otherwise false
// with the refusal said and `code` set.
bool HoldsAccounts(const Bank& bank, const std::string& fileName, int& code) {
  BankFault bad;
  if (!FindBadRecord(bank, bad)) return true;
  code = Refuse(kAdminRefused, fileName + " is not an account file: " + bad.text + " (see check)");
  return false;
}

// What a command makes of the result `rc` of opening (or reading) the bank:
// true when it may go on, otherwise false with the reason said and `code`
// set (see OpenForCommand).
bool Opened(uint16_t rc, const AdminRequest& request, MissingBank missing, bool wantAccounts,
            Bank& bank, int& code) {
  const std::string fileName = BankFileName(request.bank);
  if (rc == 0) {
    if (!wantAccounts || HoldsAccounts(bank, fileName, code)) return true;
    CloseIfOpen(bank);
    return false;
  }
  if (HeldByAnotherNode(rc)) {
    code = Refuse(kAdminBusy, fileName +
                                  " is busy: other nodes held it for 10 seconds - nothing was "
                                  "changed");
  } else if (rc == platform::kFileNotFound && missing == MissingBank::kEmpty) {
    Warn(NoBankFile(fileName) + " - taken as an empty bank");
    bank = Bank{};
    return true;
  } else if (rc == platform::kFileNotFound) {
    code = Refuse(kAdminRefused, NoBankFile(fileName));
  } else if (rc == platform::kPathNotFound) {
    code = Refuse(kAdminRefused, NoDirectory(request.bank));
  } else {
    code = Refuse(kAdminRefused, fileName + " cannot be opened: " + DosErrorText(rc));
  }
  return false;
}

}  // namespace

bool SharedFileMayBeMade(const std::string& name, int& code) {
  platform::SharedFileOwner owner;
  if (platform::OwnerOfSharedFile(name, owner) != 0 || owner.exists ||
      (owner.ownerGiven && owner.groupGiven)) {
    return true;
  }
  code = Refuse(kAdminRefused, name + " would need the owner " + owner.owner + " and the group " +
                                   owner.group + " of " + owner.directory + ", which " +
                                   platform::UserName() + " cannot give it: run vortan-admin as " +
                                   owner.owner + " or as root - nothing was changed");
  return false;
}

bool OpenForCommand(const AdminRequest& request, BankAccess access, MissingBank missing,
                    bool wantAccounts, Bank& bank, int& code) {
  if (access == BankAccess::kChanging && !AdminLogMayBeMade(code)) return false;
  const std::string fileName = BankFileName(request.bank);
  uint16_t rc = OpenBank(request.bank, access, false, bank);
  if (rc == platform::kFileNotFound && missing == MissingBank::kCreated) {
    if (!SharedFileMayBeMade(fileName, code)) return false;
    rc = OpenBank(request.bank, access, true, bank);
  }
  return Opened(rc, request, missing, wantAccounts, bank, code);
}

bool ReadBankWhole(const AdminRequest& request, Bank& bank, int& code) {
  // Closed before anything is made of it: doors that wait to change the
  // bank wait for the read alone.
  return Opened(ReadBank(request.bank, bank), request, MissingBank::kEmpty, true, bank, code);
}

void CloseIfOpen(Bank& bank) {
  if (bank.file.handle != -1) CloseBank(bank);
}

int64_t FindAccount(const Bank& bank, std::string_view name) {
  const std::string key = NameKey(name);
  for (std::size_t k = 0; k < bank.bytes.size(); ++k) {
    const uint8_t* record = bank.bytes[k].data();
    if (!StoredFreeSlot(record) && StoredNameMatches(record, key)) return static_cast<int64_t>(k);
  }
  return -1;
}

bool AccountNamed(const Bank& bank, const std::string& typed, std::string& name, int64_t& index,
                  int& code) {
  std::string error;
  if (!StoredNameFromText(typed, name, error)) {
    code = Refuse(kAdminRefused, error);
    return false;
  }
  index = FindAccount(bank, name);
  if (index < 0) {
    code = Refuse(kAdminRefused, "no account named \"" + typed + "\"");
    return false;
  }
  return true;
}

void BeginChange() { platform::HoldStopSignals(); }

std::string WorkingName() {
  const std::string name(kAccountFileName);
  return name.substr(0, name.rfind('.') + 1) + std::string(kBankWorkingExtension);
}

void WarnNotStored(const Bank& bank, uint16_t rc) {
  Warn("the change stands, but the disk reported that " + bank.file.name +
       " may not be stored (" + DosErrorText(rc) +
       "): run vortan-admin check once the disk is sound");
}

namespace {

// After a replacement of the bank that did not take the name: a failed
// write ends the program (101 for a full disk), anything else is refused.
// Closes the bank, lets the hold on the stop signals go, and gives false
// with `code` set.
bool NotReplaced(Bank& bank, uint16_t rc, const std::string& what, int& code) {
  const std::string owner = platform::FileOwnerName(bank.file.handle);
  CloseBank(bank);
  if (rc != 0) {
    platform::RuntimeErrorExit(rc == platform::kWriteFault ? platform::kDiskWriteError : rc,
                               "ReplaceFile " + bank.file.name);
  }
  code = Refuse(kAdminRefused,
                bank.file.name + " could not be replaced whole: " + what + " is written as a new " +
                    std::string(kAccountFileName) + " beside it and renamed onto it, which "
                    "needs a directory this user may write, nothing of another user's under " +
                    WorkingName() + " there, and the new file given the "
                    "owner and group of the old (run vortan-admin as its owner, " +
                    owner + ", or as root) - nothing was changed");
  platform::ReleaseStopSignals();  // nothing changed: a stop that came meanwhile ends it so
  return false;
}

// The end of a change that stands: what the disk reported, the close, the
// log lines.
void ChangeStands(Bank& bank, uint16_t stored, const std::vector<std::string>& logLines) {
  if (stored != 0) WarnNotStored(bank, stored);
  if (const uint16_t closed = CloseBankAfterChange(bank); closed != 0 && stored == 0) {
    WarnNotStored(bank, closed);
  }
  LogAdminChanges(logLines);
}

}  // namespace

bool CommitChange(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                  uint32_t end, const std::vector<std::string>& logLines, int& code) {
  BeginChange();
  uint16_t stored = 0;
  if (end - first <= 1) {
    WriteBankSpan(bank, records, first, end);
    stored = CommitBank(bank);
  } else {
    bool replaced = false;
    stored = ReplaceBank(bank, records, first, end, replaced);
    if (!replaced) {
      return NotReplaced(bank, stored, "a change of " + std::to_string(end - first) + " records",
                         code);
    }
  }
  ChangeStands(bank, stored, logLines);
  return true;
}

bool CommitWholeBank(Bank& bank, std::string_view content, const std::vector<std::string>& logLines,
                     int& code) {
  BeginChange();
  bool replaced = false;
  const uint16_t stored = ReplaceBankWith(bank, content, replaced);
  if (!replaced) return NotReplaced(bank, stored, "a bank restored whole", code);
  ChangeStands(bank, stored, logLines);
  return true;
}
