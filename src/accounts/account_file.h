// The account file VORTAN.DAT in the door's current directory, shared by
// every node: finding a caller's record and changing its balance.
//
// Both operations open and close the file within the call and show the
// caller a blank line pair ("\r\n\r\n") whether it opened or not, never
// while the file is open: a caller who holds output back (XOFF, CTS) must
// not keep the file from the other nodes. A failing read, write, seek or
// close after the open ends the program with the run-time error exit
// (platform::kDiskReadError for a short read, platform::kDiskWriteError
// for a short write). A trailing fragment shorter than a record (a torn
// append) is no record: scans stop before it and the next new record is
// written over it.
#pragma once

#include <cstdint>
#include <string_view>

#include "accounts/account_record.h"
#include "fileio/shared_record.h"
#include "platform/dos_codes.h"

constexpr std::string_view kAccountFileName = "VORTAN.DAT";

// The result of a withdrawal that the stored balance no longer allows:
// another node took the minutes since this one looked. Nothing was
// written. Not a DOS or run-time code, so apart from busy and unreachable.
constexpr uint16_t kStoredBalanceTooLow = 1000;
// The result of a deposit that would take the stored balance above the
// ceiling: another node deposited since this one looked. Nothing written.
constexpr uint16_t kStoredBalanceTooHigh = 1001;

// The first record whose name matches `name` (NamesMatch), whole; a
// NewAccountRecord when there is none or the file cannot be opened. The
// scan holds the file read deny-write; busy opens are retried for ten
// seconds. The blank line pair follows the close.
AccountRecord LookupAccount(std::string_view name);

// Adds `change` minutes to the stored balance of the first record whose
// name matches `name`, stamping it with the current date and time; the
// stored name is kept. Without a match the record is made: in the first
// free slot, else after the last whole record, with `name` cut to 30
// characters and `change` as its balance. A missing file is made with
// create-new (logged as ".   Creating a user file"); one that another node
// has made meanwhile is opened instead. The update holds the file with a
// compatibility read-write open, which no other node can share, and the
// blank line pair goes out before that open.
// A withdrawal (a change below 0) is checked against the stored balance
// under that open: one that would take it below 0 (no matching record
// counts as 0) writes nothing and gives kStoredBalanceTooLow, so a
// withdrawal never makes a negative balance or a new record. A deposit is
// checked so against `ceiling` (MaxBalance): one that would take the
// stored balance above it writes nothing and gives kStoredBalanceTooHigh;
// a balance already above it refuses deposits only.
// Returns 0 when the record was written, and committed to stable storage.
// Otherwise nothing was written and
// the result is kStoredBalanceTooLow, kStoredBalanceTooHigh, the open's DOS
// code (a file still
// busy after ten seconds, see AccountFileBusy; a read-only file, a mount
// without locks, ...) or, when the stored balance cannot take the change
// without leaving the signed 32-bit range, platform::kRangeCheckError; the
// file is never created anew or emptied over an existing one. A failed
// create ends the program with the run-time error exit.
// With `storedBalance` given, it gets the balance the file holds for the
// caller after a result of 0, kStoredBalanceTooLow or kStoredBalanceTooHigh
// (0 for no record).
uint16_t AdjustAccount(int16_t change, std::string_view name, int32_t* storedBalance = nullptr,
                       int32_t ceiling = INT32_MAX);

// Takes back a change that AdjustAccount made: the same update without the
// blank line pair and without the withdrawal check, since minutes that
// never left the call must leave the account again even when another node
// has withdrawn them meanwhile.
uint16_t AdjustAccountQuietly(int16_t change, std::string_view name);

// Whether an update could open the account file now: opened as
// AdjustAccount opens it (compatibility read-write, another node's hold
// waited out for ten seconds) and closed again, so that nothing changes; a
// missing file is not made. Gives 0, platform::kFileNotFound when there is none
// yet, or the DOS code of the open.
uint16_t AccountFileOpens();

// A move's update in steps, so that the move can write down what it is
// about to do between working the change out and writing it: the update's
// open held from OpenAccountChange to CloseAccountChange.
struct AccountChange {
  SharedRecordFile file;      // VORTAN.DAT while open
  bool made = false;          // the open made the file
  uint32_t index = 0;         // the record's place
  bool appended = false;      // no whole record stood there: the record is added at the end
  AccountBytes before{};      // what stood there (zeros when appended)
  AccountBytes after{};       // what the change writes
  int32_t storedBalance = 0;  // the caller's stored balance: found, or after the change
};

// Opens VORTAN.DAT for an update, compatibility read-write, busy results
// retried for ten seconds; a missing file is made with create-new (logged
// as ".   Creating a user file", its directory entry committed) unless
// `createMissing` is false, which gives platform::kFileNotFound. The
// open's DOS code otherwise, with nothing open.
uint16_t OpenAccountChange(AccountChange& c, bool createMissing);

// Works out AdjustAccount's change of the open file (`checked`: with its
// checks against 0 and `ceiling`) and writes nothing: 0 with `index`,
// `before` and `after` set, or the refusal AdjustAccount gives.
uint16_t PlanAccountChange(AccountChange& c, int16_t change, std::string_view name, bool checked,
                           int32_t ceiling);

// Writes the planned record, closes the file and then commits it
// (CloseRecordFileCommitted): the file is free for the other nodes while
// the commit waits for the disk, and the record is durable once it
// returns. A failed write, close or commit ends the program with the
// run-time error exit.
void WriteAccountChange(AccountChange& c);

// Closes the file, when open.
void CloseAccountChange(AccountChange& c);

// The whole record at `index` of the open account file, when there is one.
bool ReadAccountAt(SharedRecordFile& f, uint32_t index, AccountBytes& bytes);

// Writes `bytes` as record `index` and commits the file: durable once it
// returns. A failed write or commit ends the program with the run-time
// error exit (a write the host takes only in part is undone first).
void WriteAccountAt(SharedRecordFile& f, uint32_t index, const AccountBytes& bytes);

// True when an AdjustAccount result means that other nodes kept the file
// busy past the retry period: platform::kCriticalGeneralFailure or
// platform::kCriticalSharingViolation (162, 163), but not kAccessDenied (5),
// which IsFileBusy counts too. The update opens the file in compatibility
// mode (or makes it with create-new), and the sharing rules refuse such an
// open only through the critical-error path; kAccessDenied from it is a
// plain denial (a read-only file, a directory) that no wait cures, though
// the retrying open tries it for ten seconds as it does every busy code.
bool AccountFileBusy(uint16_t result);
