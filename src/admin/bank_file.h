// VORTAN.DAT in the bank's directory, as the admin program holds it: opened
// once, in the sharing mode the door uses for the same kind of step, read
// whole, changed in one write, closed. Everything after the open goes
// through the handle, never the name again.
//
// Reading holds the file read deny-write, as the door's lookup does: doors
// may read meanwhile, and wait to change it. Changing holds it with the
// compatibility read-write open of the door's update, which no other node
// can share. A busy open is retried for ten seconds, as the door retries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_record.h"
#include "fileio/shared_record.h"

enum class BankAccess : uint8_t { kReading, kChanging };

struct Bank {
  SharedRecordFile file;              // open once OpenBank gave 0
  std::vector<AccountRecord> records;  // the whole records, in file order
  std::vector<AccountBytes> bytes;     // the same records as stored
  uint32_t size = 0;                   // the file's length in bytes
  uint32_t tailBytes = 0;              // bytes after the last whole record
};

// The DOS name of VORTAN.DAT in directory `dir` (a DOS name or a host
// path), written with the separator `dir` uses; "VORTAN.DAT" for the
// current directory (".").
std::string BankFileName(std::string_view dir);

// Opens VORTAN.DAT in `dir` and reads it whole. 0 when open; otherwise the
// DOS code of the open (the file is not open): platform::kFileNotFound for
// a directory without the file, platform::kPathNotFound for a directory
// that is not there. With `create`, a changing open makes a missing file
// with create-new (opening instead the one another node made meanwhile),
// given the owner, group and mode of its directory
// (platform::CreateNewSharedFile: platform::kAccessDenied, nothing made,
// where they cannot be given).
// Only another node's hold is retried, and HeldByAnotherNode
// (fileio/open_retrying.h), asked right after, tells a result that stayed
// busy for the whole retry period from a plain denial.
uint16_t OpenBank(std::string_view dir, BankAccess access, bool create, Bank& bank);

// Writes records [first, end) of `records` (the bank's records with the
// change made) in one write at record `first`; records past the stored ones
// are appended, over a torn tail. A record in the span that the change left
// alone is written with its stored bytes. The bank then holds `records`.
void WriteBankSpan(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                   uint32_t end);

// Cuts the file after its last whole record.
void CutBankTail(Bank& bank);

void CloseBank(Bank& bank);
