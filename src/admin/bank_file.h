// VORTAN.DAT in the bank's directory, as the admin program holds it: opened
// once, in the sharing mode the door uses for the same kind of step, read
// whole, changed, closed. Everything after the open goes through the
// handle, never the name again.
//
// A change of one record is written in place, as the door writes a move.
// A change of more is written whole into a new file beside VORTAN.DAT and
// renamed onto it under the hold (platform::ReplaceHeldFile, in the
// working directory VORTAN.$$$), so that whatever stops the program, a
// kill or a power cut included, the name holds the old bank or the whole
// new one; every open of VORTAN.DAT, the door's and this program's, asks
// after its claim whether the name still holds the file it claimed
// (fileio/shared_record.h), so no change is made to a bank that was
// replaced meanwhile. What is reported as made is on stable storage.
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
  std::string tail;                    // those bytes
  bool created = false;                // the open made the file
  bool clearedCutChange = false;       // the open removed the new file of a change cut short
};

// The extension of the working directory and file beside VORTAN.DAT in
// which a change of many records makes the new bank (VORTAN.$$$).
constexpr std::string_view kBankWorkingExtension = "$$$";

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
// busy for the whole retry period from a plain denial. Once open, the new
// file that a change of this user's cut short left in the working
// directory beside the name (never renamed onto it) is removed, and the
// empty working directory with it (`clearedCutChange`): while any hold on
// the bank is held no change is under way.
uint16_t OpenBank(std::string_view dir, BankAccess access, bool create, Bank& bank);

// For a command that only reads: as OpenBank for reading, but the file is
// closed again once its bytes are read, before they are decoded, so that
// doors that wait to change it wait for the read alone.
uint16_t ReadBank(std::string_view dir, Bank& bank);

// Writes records [first, end) of `records` (the bank's records with the
// change made) in one write at record `first`; records past the stored ones
// are appended, over a torn tail. A record in the span that the change left
// alone is written with its stored bytes. The bank then holds `records`.
void WriteBankSpan(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                   uint32_t end);

// Replaces the bank by a new file holding what WriteBankSpan would leave
// in it: the stored records with [first, end) of `records` written over
// them and after them, and the torn tail where no record was written over
// it (platform::ReplaceHeldFile). 0 with `replaced` true when the new bank
// has the name (the bank then holds `records`); 0 with `replaced` false
// when the new file cannot be made or given VORTAN.DAT's owner, group and
// mode, and the DOS code of a failed write or commit with `replaced`
// false: the bank as it was, nothing left behind. A commit of the
// directory that fails after the rename gives platform::kWriteFault with
// `replaced` true.
uint16_t ReplaceBank(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                     uint32_t end, bool& replaced);

// Replaces the bank by a new file holding `content` whole (a bank of whole
// records), as ReplaceBank does; the bank then holds those records.
uint16_t ReplaceBankWith(Bank& bank, std::string_view content, bool& replaced);

// The records (and torn tail) that `bytes`, the bytes of a VORTAN.DAT,
// hold, as a bank that is not open: for a backup, read from elsewhere.
Bank BankOfBytes(std::string_view bytes);

// The bank's whole records as stored, without a torn tail.
std::string WholeRecordBytes(const Bank& bank);

// Makes what was written through the handle durable, and, for a file the
// open made, its name in the directory: 0, or the DOS code of the commit
// that failed (platform::kWriteFault for data the disk lost).
uint16_t CommitBank(Bank& bank);

// Cuts the file after its last whole record.
void CutBankTail(Bank& bank);

void CloseBank(Bank& bank);

// Closes the bank after a change that stands: 0, or the DOS code of a
// failed close (which does not end the program).
uint16_t CloseBankAfterChange(Bank& bank);
