// What every command of vortan-admin does around its own work: says what
// it did on the standard output and what went wrong on the standard error,
// opens the bank (or says why not), finds an account as the door finds
// it, and makes a change with its log lines in one piece.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/admin_request.h"
#include "admin/bank_file.h"

// Writes `text` to the standard output as it stands.
void Say(std::string_view text);

// Writes "vortan-admin: " + `message` and a line end to the standard error.
void Warn(std::string_view message);

// Warn(`message`), and gives `code`.
int Refuse(int code, std::string_view message);

// Whether a new file `name` (a DOS name or a host path) can be given the
// owner and group of its directory, which every file the program makes
// gets (platform::CreateNewSharedFile); false with the refusal said,
// naming the owner the file would need, and `code` set. True for a name
// that is taken already (nothing is made), and for a directory that cannot
// be looked at, left to the create to find.
bool SharedFileMayBeMade(const std::string& name, int& code);

// What a command makes of a directory without VORTAN.DAT.
enum class MissingBank : uint8_t {
  kEmpty,    // a bank without accounts (the file stays unopened), said on stderr
  kRefused,  // refused
  kCreated,  // made with create-new (changing commands only)
};

// Opens the bank for the command; a changing command is first refused
// where the log is missing and could not be made as SharedFileMayBeMade
// says, and where VORTAN.DAT is missing and is to be made (kCreated) but
// could not be. A bank that must hold account records
// (`wantAccounts`) is refused when a record is none (see bank_faults.h).
// True when the command may go on (`bank.file.handle` is -1 for a missing
// file taken as empty); otherwise false with `code` set and the reason
// said: busy (kAdminBusy), a missing directory, no file, no account file,
// or another DOS error (kAdminRefused). A missing file or directory is said
// with the host path looked for, or the drive that has no mapping.
bool OpenForCommand(const AdminRequest& request, BankAccess access, MissingBank missing,
                    bool wantAccounts, Bank& bank, int& code);

// Reads the bank whole for a command that only reads it, and closes it
// again: a missing VORTAN.DAT is an empty bank. False with `code` and the
// reason said when it cannot be read (see OpenForCommand).
bool ReadBankWhole(const AdminRequest& request, Bank& bank, int& code);

// Closes the bank if it is open.
void CloseIfOpen(Bank& bank);

// The index of the first account whose name matches `name` (code page 437)
// as the door matches names; -1 when there is none. A free slot is no
// account: " ?X", a name, never finds the free slot "?X".
int64_t FindAccount(const Bank& bank, std::string_view name);

// The typed name (UTF-8) as stored, and the index of its account. False,
// with the refusal said and `code` set, for a name that cannot be a name
// or has no account.
bool AccountNamed(const Bank& bank, const std::string& typed, std::string& name, int64_t& index,
                  int& code);

// From here to the end of the program the stop signals (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT) are held: one that comes during a change waits until the
// change stands, its log lines are written and the command has said what it
// did, and the program then ends with the command's code, as it would have
// without the signal.
void BeginChange();

// "VORTAN.$$$": the working directory, and the new file in it, in which a
// change of many records makes the new bank (bank_file.h).
std::string WorkingName();

// Says on the standard error that a change stands but the disk reported
// that it may not be stored (`rc`, a commit or a close that failed); the
// program goes on to end with 0.
void WarnNotStored(const Bank& bank, uint16_t rc);

// Makes the change: BeginChange, then records [first, end) of `records`
// (the bank's records with the change made) go to the bank as
// bank_file.h says: a change of one record written in place and
// committed, a change of more by a new file renamed onto the name
// (ReplaceBank). Then the bank is closed and `logLines` written to the
// activity log (admin_log.h: a line that cannot be written never undoes
// the change nor ends the program). True once the change stands, even
// where the disk reported that it may not be stored (said on the standard
// error). False, with the refusal said, `code` set and the hold on the
// stop signals let go (a stop that came meanwhile ends the program with
// kAdminInterrupted), where the new file could not be made or given the
// bank's owner, group and mode: nothing changed. A write that the disk
// refuses ends the program with the run-time error exit, 101, nothing
// changed. A change of one record always stands. The command says what it
// did after.
bool CommitChange(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                  uint32_t end, const std::vector<std::string>& logLines, int& code);

// CommitChange of a whole new bank holding `content` (whole records), as a
// change of many records is made: a new file renamed onto the name.
bool CommitWholeBank(Bank& bank, std::string_view content, const std::vector<std::string>& logLines,
                     int& code);
